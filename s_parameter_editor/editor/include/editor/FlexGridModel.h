#pragma once
// The texts, pictures, column types and current cell of an editable grid,
// without any window. Row 0 is the header row. Data rows either hold their
// own texts or show a row of a CellTextSource, whose texts are made only
// when a cell is read, so a table of many rows opens without copying them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Pictures a cell may show instead of (or beside) its text.
enum class CellPicture { None, Checked, Unchecked, RadioOn, RadioOff, Grey };

// Column types: 0 an editable number, 4 an editable frequency; every other
// type is not edited in place (the main dialog uses 1 text, 2 round marks,
// 3 check marks).
enum : int { kColumnNumber = 0, kColumnText = 1, kColumnRadio = 2, kColumnCheck = 3, kColumnFrequency = 4 };

inline bool IsEditableColumnType(int type) { return type == kColumnNumber || type == kColumnFrequency; }

class CellTextSource {
public:
    virtual ~CellTextSource() = default;
    // Text of column `col` of the source's row `sourceRow`.
    virtual std::wstring Text(long sourceRow, int col) const = 0;
};

class FlexGridModel {
public:
    FlexGridModel();
    ~FlexGridModel();
    FlexGridModel(const FlexGridModel&) = delete;
    FlexGridModel& operator=(const FlexGridModel&) = delete;

    // Columns with their types and header texts; two rows (header and one
    // empty data row), as a new grid has.
    void SetColumns(int count, const std::vector<int>& types, const std::vector<std::wstring>& headers);
    // False (nothing changed) for a column outside 0 .. Cols - 1.
    bool SetColumnType(int col, int type);
    int GetColumnType(int col) const;

    long GetRows() const { return static_cast<long>(m_rows.size()); }
    int GetCols() const { return m_cols; }
    // New rows are empty; surplus rows go from the end. At least the header row stays.
    void SetRows(long rows);

    // Data rows 1 .. rowCount show the source's rows 0 .. rowCount - 1.
    void ShowSource(std::shared_ptr<const CellTextSource> source, long rowCount);

    std::wstring GetTextMatrix(long row, int col) const;
    void SetTextMatrix(long row, int col, const std::wstring& text);
    CellPicture GetPicture(long row, int col) const;
    void SetPicture(long row, int col, CellPicture picture);

    // Picture cells; row 0 and rows outside the grid are ignored.
    void SetRadioCell(long row, int col, bool on);
    void SetCheckCell(long row, int col, bool on);
    void SetGreyCell(long row, int col);
    // The round mark with the dot in data row `row` of column `col`, the
    // empty one in every other data row (row 0: empty in all).
    void SetRadioMarks(long row, int col);

    // Inserts a row before `index` (1 .. Rows); `tabbedTexts` holds the
    // column texts separated by tabs.
    void AddItem(const std::wstring& tabbedTexts, long index);
    void RemoveItem(long index);
    // Removes `count` rows from `index` on in one step (a large table stays quick).
    void RemoveItems(long index, long count);

    // Data rows show their own row number in column `col` whatever was
    // written there, so inserting or removing rows never rewrites the
    // numbers of a large table (-1: no such column; SetColumns clears it).
    void SetRowNumberColumn(int col) { m_numberColumn = col; }

    // The current cell and the other corner of the selection.
    long GetRow() const { return m_row; }
    int GetCol() const { return m_col; }
    long GetRowSel() const { return m_rowSel; }
    int GetColSel() const { return m_colSel; }
    void SetRow(long row);
    void SetCol(int col);
    void SetRowSel(long row) { m_rowSel = row; }
    void SetColSel(int col) { m_colSel = col; }

    // Bumped by every change of rows, texts or pictures, so a view knows when to repaint.
    std::uint64_t GetChangeCount() const { return m_changes; }

private:
    struct Cell {
        std::wstring text;
        CellPicture picture = CellPicture::None;
    };
    struct Row {
        long source = -1;                          // row of m_source, or -1
        std::unique_ptr<std::vector<Cell>> cells;  // own texts, made on the first write
    };

    bool InRange(long row, int col) const;
    std::vector<Cell>& OwnCells(long row);

    int m_cols = 0;
    std::vector<int> m_types;
    std::vector<Row> m_rows;
    std::shared_ptr<const CellTextSource> m_source;
    int m_numberColumn = -1;
    long m_row = 1;
    int m_col = 0;
    long m_rowSel = 1;
    int m_colSel = 0;
    std::uint64_t m_changes = 0;
};
