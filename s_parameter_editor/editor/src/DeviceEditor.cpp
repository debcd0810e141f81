/*
 * Provides the editing actions for one device's S-parameter points in the grid: showing the
 * points, inserting, deleting and clearing rows, selecting, and writing the grid back into the
 * data set. Row 0 is the header and column 0 shows row numbers, so every action works on rows from
 * 1 and columns from 1. The actions read the selection through SelectionOf. WriteDeviceBack is the
 * only step that changes the data set. It fills a copy of the data set and assigns it as a whole
 * at the end.
 */
#include "editor/DeviceEditor.h"

#include <algorithm>
#include <memory>
#include <tuple>

#include "editor/GridEditLogic.h"
#include "sundrel/NumberText.h"
#include "sundrel/TextConversion.h"

// Fourteen tab-separated cells starting at column 0, with "1" in columns 5 and 8 (the real parts
// of S21 and S12). These are the same texts that DefaultPointSource returns.
const wchar_t* const kDefaultPointRow = L"0\t0\t0\t0\t0\t1\t0\t0\t1\t0\t0\t0\t0\t0";

namespace {

// Every row of a fresh grid shows the default point, without a copy per row.
class DefaultPointSource : public CellTextSource {
public:
    std::wstring Text(long, int col) const override { return col == 5 || col == 8 ? L"1" : L"0"; }
};

}  // namespace

// Orders cursor and selection end into ascending ranges. For example, cursor row 5 with selection
// row 2 gives rows 2..5. Both column ends are raised to at least 1, so the row-number column is
// never part of a selection.
PointSelection SelectionOf(const FlexGridModel& grid) {
    PointSelection s;
    s.firstRow = std::min(grid.GetRow(), grid.GetRowSel());
    s.lastRow = std::max(grid.GetRow(), grid.GetRowSel());
    s.firstCol = std::max(std::min(grid.GetCol(), grid.GetColSel()), 1);
    s.lastCol = std::max(std::max(grid.GetCol(), grid.GetColSel()), 1);
    return s;
}

// SetRowNumberColumn must come after ShowDevicePoints, because SetColumns resets the number column
// to none. The cursor and a one-cell selection are then put on the first point's frequency cell.
void ShowDevice(FlexGridModel& grid, const CQuorra& dataSet, long deviceIndex, bool writeProtected) {
    ShowDevicePoints(grid, dataSet, deviceIndex, writeProtected);
    grid.SetRowNumberColumn(0);
    grid.SetRow(1);
    grid.SetCol(1);
    grid.SetRowSel(grid.GetRow());
    grid.SetColSel(1);
}

// For example, device index 0 gives 1 when the channel number is non-zero, and 1001 when it is
// zero.
long DeviceTitleNumber(const CQuorra& dataSet, long deviceIndex) {
    return deviceIndex + (dataSet.GetChannelNumber() != 0 ? 1 : 1001);
}

void AppendPoint(FlexGridModel& grid) { grid.AddItem(kDefaultPointRow, grid.GetRows()); }

// Inserts one default row for each selected row. Each one goes at firstRow+k, so they form one
// block and push the selected rows down. A grid with only the header row gets one appended point
// instead.
void InsertPointsBeforeSelection(FlexGridModel& grid) {
    if (grid.GetRows() <= 1) {
        AppendPoint(grid);
        return;
    }
    const PointSelection s = SelectionOf(grid);
    // A selection that reaches the header row inserts nothing.
    if (s.firstRow < 1) return;
    for (long k = 0; k < s.lastRow - s.firstRow + 1; ++k) grid.AddItem(kDefaultPointRow, s.firstRow + k);
}

void DeleteSelectedPoints(FlexGridModel& grid) {
    const PointSelection s = SelectionOf(grid);
    const long count = s.lastRow - s.firstRow + 1;
    if (s.firstRow < 1 || count >= grid.GetRows()) return;
    // A block that ends at the last row is cut off by shrinking the row count; any other block is
    // erased in place.
    if (s.lastRow == grid.GetRows() - 1) {
        grid.SetRows(grid.GetRows() - count);
    } else {
        grid.RemoveItems(s.firstRow, count);
    }
}

// Delete removes whole points only when the selection spans every data column (1 to cols-1). Any
// narrower selection keeps the rows and sets the selected cells to "0".
void DeleteKeyOnPoints(FlexGridModel& grid) {
    const PointSelection s = SelectionOf(grid);
    if (s.firstCol == 1 && s.lastCol == grid.GetCols() - 1) {
        DeleteSelectedPoints(grid);
        return;
    }
    for (long r = std::max(s.firstRow, 1L); r <= s.lastRow; ++r) {
        for (int c = s.firstCol; c <= s.lastCol; ++c) grid.SetTextMatrix(r, c, L"0");
    }
}

void SelectAllPoints(FlexGridModel& grid) {
    grid.SetRow(1);
    grid.SetCol(1);
    grid.SetRowSel(grid.GetRows() - 1);
    grid.SetColSel(grid.GetCols() - 1);
}

// Every row reads the default point from one shared source. A row gets its own cells only when it
// is edited. A negative count gives an empty grid.
void SetPointCount(FlexGridModel& grid, long count) {
    grid.ShowSource(std::make_shared<DefaultPointSource>(), std::max(count, 0L));
}

// Switches the three consecutive columns starting at firstColumn: locked makes them text columns,
// unlocked makes them number columns.
void LockColumnBlock(FlexGridModel& grid, int firstColumn, bool locked) {
    for (int c = firstColumn; c < firstColumn + 3; ++c)
        grid.SetColumnType(c, locked ? kColumnText : kColumnNumber);
}

// Unparsable text counts as 0, so two empty limit fields give 0 >= 0 and therefore ask the
// question.
bool PowerLimitsNeedQuestion(const DeviceEdits& edits) {
    return ReadEditDouble(edits.lowerLimit, 0) >= ReadEditDouble(edits.upperLimit, 0);
}

namespace {

CQuorra::Triple ReadTriple(const FlexGridModel& grid, long row, int firstColumn) {
    return {ReadCellDouble(grid, row, firstColumn, 0), ReadCellDouble(grid, row, firstColumn + 1, 0),
            ReadCellDouble(grid, row, firstColumn + 2, 0)};
}

}  // namespace

// Grid row r becomes point r-1. Column 1 is the frequency, and columns 2-4, 5-7, 8-10 and 11-13
// hold S11, S21, S12 and S22. The data set is assigned only after every setter has run on the
// copy, so if one of them throws, dataSet keeps its old contents.
void WriteDeviceBack(CQuorra& dataSet, long deviceIndex, const FlexGridModel& grid,
                     const DeviceEdits& edits) {
    CQuorra edited(dataSet);
    const auto d = static_cast<std::int32_t>(deviceIndex);
    edited.SetSParaMinPower(d, ReadEditDouble(edits.lowerLimit, 0));
    edited.SetSParaMaxPower(d, ReadEditDouble(edits.upperLimit, 0));
    edited.SetSPDMnemonic(d, ToUtf8(edits.mnemonic));
    // The header row is not a point, so a grid with only the header writes zero points.
    const long points = grid.GetRows() - 1;
    edited.SetSParaFreqNumber(d, static_cast<std::int32_t>(points));
    for (long r = 1; r <= points; ++r) {
        const auto p = static_cast<std::int32_t>(r - 1);
        edited.SetSParaFreq(d, p, ReadCellDouble(grid, r, 1, 0));
        edited.SetSParaValue(d, p, &SParaType::S11, ReadTriple(grid, r, 2));
        edited.SetSParaValue(d, p, &SParaType::S21, ReadTriple(grid, r, 5));
        // With useS21ForS12, S12 copies the S21 triple just stored for this point, and grid
        // columns 8-10 are ignored. S22 below mirrors S11 in the same way.
        const CQuorra::Triple s12 =
            edits.useS21ForS12 ? edited.GetSParaValue(d, p, &SParaType::S21) : ReadTriple(grid, r, 8);
        edited.SetSParaValue(d, p, &SParaType::S12, s12);
        const CQuorra::Triple s22 =
            edits.useS11ForS22 ? edited.GetSParaValue(d, p, &SParaType::S11) : ReadTriple(grid, r, 11);
        edited.SetSParaValue(d, p, &SParaType::S22, s22);
    }
    dataSet = edited;
}
