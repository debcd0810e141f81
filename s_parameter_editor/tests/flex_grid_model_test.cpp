// The grid model: rows of own texts and rows shown from a data set, row
// insertion and removal, picture cells, and the device point columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/DevicePointTable.h"
#include "editor/FlexGridModel.h"
#include "editor/GridEditLogic.h"

namespace {

// Device 1 of two gets points at 10 MHz steps while device 0 stays empty, so the tests see that
// the selector picks the device. S21 is set to 0.99999999 and 654321.7 to show rounding to six
// significant digits.
CQuorra DeviceWithPoints(int points) {
    CQuorra set;
    set.SetSParaDeviceNumber(2);
    set.SetSParaFreqNumber(1, points);
    for (int p = 0; p < points; ++p) {
        set.SetSParaFreq(1, p, 1e7 * (p + 1));
        set.SetSParaValue(1, p, &SParaType::S11, CQuorra::Triple(0.1, -0.2, 0.001));
        set.SetSParaValue(1, p, &SParaType::S12, CQuorra::Triple(0.5, 0.0, 0.0));
        set.SetSParaValue(1, p, &SParaType::S21, CQuorra::Triple(0.99999999, 654321.7, 0.0));
        set.SetSParaValue(1, p, &SParaType::S22, CQuorra::Triple(0.00005, 0.0, 0.0));
    }
    return set;
}

// Columns follow Touchstone order S11, S21, S12, S22, so S21 starts at column 5 and S12 at column
// 8. Row 2 shows 0.99999999 as 1, 654321.7 as 6.54322e5, 2e7 as 20e6 and 0.00005 as 5e-5. A last
// argument of true turns every column to text.
TEST(FlexGridModel, DevicePointsAreShownBySelectorInTouchstoneOrder) {
    const CQuorra set = DeviceWithPoints(3);
    FlexGridModel grid;
    ShowDevicePoints(grid, set, 1, false);
    ASSERT_EQ(grid.GetRows(), 4);
    ASSERT_EQ(grid.GetCols(), kDevicePointColumns);
    EXPECT_EQ(grid.GetTextMatrix(0, 5), L"S21-Re");
    EXPECT_EQ(grid.GetTextMatrix(0, 8), L"S12-Re");
    const std::vector<std::wstring> row2 = {L"2", L"20e6", L"0.1", L"-0.2", L"0.001", L"1", L"6.54322e5",
                                            L"0", L"0.5",  L"0",   L"0",    L"5e-5",  L"0", L"0"};
    for (int col = 0; col < kDevicePointColumns; ++col)
        EXPECT_EQ(grid.GetTextMatrix(2, col), row2[col]) << col;
    EXPECT_EQ(grid.GetColumnType(1), kColumnFrequency);
    EXPECT_EQ(grid.GetColumnType(2), kColumnNumber);

    ShowDevicePoints(grid, set, 1, true);
    for (int col = 0; col < kDevicePointColumns; ++col) EXPECT_EQ(grid.GetColumnType(col), kColumnText);
}

TEST(FlexGridModel, EditedSourceRowsKeepTheirTextsWhenRowsMove) {
    const CQuorra set = DeviceWithPoints(3);
    FlexGridModel grid;
    ShowDevicePoints(grid, set, 1, false);
    grid.SetTextMatrix(2, 1, L"5e9");
    // A row built from tab-separated texts goes in at index 1. With only six texts the later
    // columns stay empty, and the edited row moves from 2 to 3.
    grid.AddItem(L"0\t0\t0\t0\t0\t1", 1);
    ASSERT_EQ(grid.GetRows(), 5);
    EXPECT_EQ(grid.GetTextMatrix(1, 5), L"1");
    EXPECT_EQ(grid.GetTextMatrix(1, 6), L"");
    EXPECT_EQ(grid.GetTextMatrix(3, 1), L"5e9");
    EXPECT_EQ(grid.GetTextMatrix(3, 2), L"0.1");
    // Removing the new row and then point 1 brings the edited row to 1 with its 5e9 kept, and
    // point 3 to row 2.
    grid.RemoveItem(1);
    grid.RemoveItem(1);
    EXPECT_EQ(grid.GetTextMatrix(1, 1), L"5e9");
    EXPECT_EQ(grid.GetTextMatrix(2, 1), L"30e6");
    EXPECT_DOUBLE_EQ(ReadCellDouble(grid, 1, 1, -1), 5e9);
    // The header text is no number, so the fallback -1 comes back.
    EXPECT_DOUBLE_EQ(ReadCellDouble(grid, 0, 1, -1), -1);
}

TEST(FlexGridModel, PicturesAndColumnTypes) {
    FlexGridModel grid;
    grid.SetColumns(4, {1, 1, 2, 3}, {L"Dev. #", L"Dev. Mnemonic", L"Default Dev.", L"Write Prot."});
    grid.SetRows(4);
    // Radio marks in column 2: row 2 on and the other data rows off; marking row 0 leaves row 2
    // off.
    grid.SetRadioMarks(2, 2);
    EXPECT_EQ(grid.GetPicture(1, 2), CellPicture::RadioOff);
    EXPECT_EQ(grid.GetPicture(2, 2), CellPicture::RadioOn);
    grid.SetRadioMarks(0, 2);
    EXPECT_EQ(grid.GetPicture(2, 2), CellPicture::RadioOff);
    grid.SetCheckCell(0, 3, true);
    // The header row takes no picture.
    EXPECT_EQ(grid.GetPicture(0, 3), CellPicture::None);
    grid.SetCheckCell(3, 3, true);
    grid.SetGreyCell(1, 3);
    EXPECT_EQ(grid.GetPicture(3, 3), CellPicture::Checked);
    EXPECT_EQ(grid.GetPicture(1, 3), CellPicture::Grey);

    // Column indices outside 0 to 3 are refused.
    EXPECT_FALSE(grid.SetColumnType(4, 0));
    EXPECT_FALSE(grid.SetColumnType(-1, 0));
    EXPECT_TRUE(grid.SetColumnType(1, 4));
    EXPECT_EQ(grid.GetColumnType(1), 4);

    grid.SetRow(3);
    // Shrinking the grid below the current row moves the current row to the last row left.
    grid.SetRows(2);
    EXPECT_EQ(grid.GetRow(), 1);
}

}  // namespace
