/*
 * Holds a grid in memory, with row 0 as the header. Each data row either points at a row of a
 * shared CellTextSource or owns its own cells. The first write or picture change on a source row
 * copies all of that row's texts into owned cells and detaches it, so rows nobody edits cost no
 * per-row storage. The cursor (m_row, m_col) and the selection end (m_rowSel) are clamped again
 * after each change to the row count. m_changes is incremented by each mutating call.
 */
#include "editor/FlexGridModel.h"

#include <algorithm>

// Starts with the header row plus one data row.
FlexGridModel::FlexGridModel() { m_rows.resize(2); }

FlexGridModel::~FlexGridModel() = default;

// Resets the whole grid: rows, source, number column and cursor. Columns without a given type
// become text. Writing the headers gives row 0 its own cells.
void FlexGridModel::SetColumns(int count, const std::vector<int>& types,
                               const std::vector<std::wstring>& headers) {
    m_cols = std::max(count, 0);
    m_types.assign(static_cast<std::size_t>(m_cols), kColumnText);
    for (int c = 0; c < m_cols && c < static_cast<int>(types.size()); ++c) m_types[c] = types[c];
    m_rows.clear();
    m_rows.resize(2);
    m_source.reset();
    m_numberColumn = -1;
    for (int c = 0; c < m_cols && c < static_cast<int>(headers.size()); ++c) SetTextMatrix(0, c, headers[c]);
    m_row = m_rowSel = 1;
    m_col = m_colSel = 0;
    ++m_changes;
}

bool FlexGridModel::SetColumnType(int col, int type) {
    if (col < 0 || col >= m_cols) return false;
    m_types[col] = type;
    return true;
}

int FlexGridModel::GetColumnType(int col) const {
    return col >= 0 && col < m_cols ? m_types[col] : kColumnText;
}

void FlexGridModel::SetRows(long rows) {
    // At least the header row is always kept.
    m_rows.resize(static_cast<std::size_t>(std::max(rows, 1L)));
    SetRow(m_row);
    m_rowSel = std::min(m_rowSel, GetRows() - 1);
    ++m_changes;
}

void FlexGridModel::ShowSource(std::shared_ptr<const CellTextSource> source, long rowCount) {
    m_source = std::move(source);
    // Shrinking to the header first discards every old data row, so all rows are rebuilt. Data row
    // r then maps to source row r-1.
    m_rows.resize(1);
    m_rows.resize(static_cast<std::size_t>(std::max(rowCount, 0L)) + 1);
    for (long r = 1; r < GetRows(); ++r) m_rows[r].source = r - 1;
    SetRow(m_row);
    m_rowSel = std::min(m_rowSel, GetRows() - 1);
    ++m_changes;
}

bool FlexGridModel::InRange(long row, int col) const {
    return row >= 0 && row < GetRows() && col >= 0 && col < m_cols;
}

std::wstring FlexGridModel::GetTextMatrix(long row, int col) const {
    if (!InRange(row, col)) return {};
    // On data rows the number column always shows the row index, whatever the row holds.
    if (row >= 1 && col == m_numberColumn) return std::to_wstring(row);
    const Row& entry = m_rows[row];
    if (entry.cells) return (*entry.cells)[col].text;
    if (entry.source >= 0 && m_source) return m_source->Text(entry.source, col);
    return {};
}

// Copy-on-write step: fills every column from the source, then sets the source index to -1 so
// later reads come from the owned cells only.
std::vector<FlexGridModel::Cell>& FlexGridModel::OwnCells(long row) {
    Row& entry = m_rows[row];
    if (!entry.cells) {
        entry.cells = std::make_unique<std::vector<Cell>>(static_cast<std::size_t>(m_cols));
        if (entry.source >= 0 && m_source) {
            for (int c = 0; c < m_cols; ++c) (*entry.cells)[c].text = m_source->Text(entry.source, c);
        }
        entry.source = -1;
    }
    return *entry.cells;
}

void FlexGridModel::SetTextMatrix(long row, int col, const std::wstring& text) {
    if (!InRange(row, col)) return;
    OwnCells(row)[col].text = text;
    ++m_changes;
}

CellPicture FlexGridModel::GetPicture(long row, int col) const {
    // Pictures exist only in owned cells, so rows still backed by the source report None.
    if (!InRange(row, col) || !m_rows[row].cells) return CellPicture::None;
    return (*m_rows[row].cells)[col].picture;
}

void FlexGridModel::SetPicture(long row, int col, CellPicture picture) {
    if (!InRange(row, col)) return;
    OwnCells(row)[col].picture = picture;
    ++m_changes;
}

void FlexGridModel::SetRadioCell(long row, int col, bool on) {
    if (row >= 1) SetPicture(row, col, on ? CellPicture::RadioOn : CellPicture::RadioOff);
}

void FlexGridModel::SetCheckCell(long row, int col, bool on) {
    if (row >= 1) SetPicture(row, col, on ? CellPicture::Checked : CellPicture::Unchecked);
}

void FlexGridModel::SetGreyCell(long row, int col) {
    if (row >= 1) SetPicture(row, col, CellPicture::Grey);
}

// Marks exactly one data row as on. A row number outside 1..rows-1 turns every row off.
void FlexGridModel::SetRadioMarks(long row, int col) {
    if (GetRows() < 2) return;
    for (long r = 1; r < GetRows(); ++r) SetRadioCell(r, col, r == row);
}

// index may equal GetRows(), which appends. The tab-separated pieces fill columns from 0. Missing
// pieces leave cells empty, and pieces past the last column are ignored.
void FlexGridModel::AddItem(const std::wstring& tabbedTexts, long index) {
    if (index < 1 || index > GetRows()) return;
    m_rows.insert(m_rows.begin() + index, Row());
    std::vector<Cell>& cells = OwnCells(index);
    std::size_t start = 0;
    for (int c = 0; c < m_cols && start <= tabbedTexts.size(); ++c) {
        const std::size_t tab = tabbedTexts.find(L'\t', start);
        const std::size_t end = tab == std::wstring::npos ? tabbedTexts.size() : tab;
        cells[c].text = tabbedTexts.substr(start, end - start);
        if (tab == std::wstring::npos) break;
        start = tab + 1;
    }
    ++m_changes;
}

void FlexGridModel::RemoveItem(long index) {
    if (index < 1 || index >= GetRows()) return;
    m_rows.erase(m_rows.begin() + index);
    SetRow(m_row);
    m_rowSel = std::min(m_rowSel, GetRows() - 1);
    ++m_changes;
}

void FlexGridModel::RemoveItems(long index, long count) {
    if (index < 1 || index >= GetRows() || count <= 0) return;
    // A count reaching past the end is cut off at the last row.
    const long end = std::min(index + count, GetRows());
    m_rows.erase(m_rows.begin() + index, m_rows.begin() + end);
    SetRow(m_row);
    m_rowSel = std::min(m_rowSel, GetRows() - 1);
    ++m_changes;
}

void FlexGridModel::SetRow(long row) { m_row = std::clamp(row, 0L, GetRows() - 1); }

void FlexGridModel::SetCol(int col) { m_col = std::clamp(col, 0, std::max(m_cols - 1, 0)); }
