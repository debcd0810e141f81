/*
 * Connects the grid model to an in-place edit box. StartEdit remembers the cell and shows its
 * text. Leaving the cell, scrolling, losing focus or pressing Enter validates the text and commits
 * it to that remembered cell. Invalid text keeps the user in the edit box. Enter moves down the
 * column and, from the last row, on to the next column.
 */
#include "editor/GridEditLogic.h"

#include "sundrel/NumberText.h"

void GridEditLogic::StartEdit() {
    m_editRow = m_model.GetRow();
    m_editCol = m_model.GetCol();
    m_editing = true;
    m_view.ShowEdit(m_model.GetTextMatrix(m_editRow, m_editCol));
}

// The normalized text is written back to the box even when it is invalid. On failure the box beeps
// and takes focus again.
bool GridEditLogic::ValidateEdit(bool frequency) {
    std::wstring text = m_view.GetEditText();
    const bool valid = NormalizeNumberText(text, frequency);
    m_view.SetEditText(text);
    if (!valid) {
        m_view.Beep();
        m_view.RefocusEdit();
    }
    return valid;
}

void GridEditLogic::CommitEdit() {
    // Writes to the cell recorded by StartEdit, not to the current cursor position.
    if (m_editing) m_model.SetTextMatrix(m_editRow, m_editCol, m_view.GetEditText());
    m_editing = false;
    m_view.HideEdit();
}

void GridEditLogic::CancelEdit() {
    m_editing = false;
    m_view.HideEdit();
}

bool GridEditLogic::ValidateAndCommit() {
    if (!ValidateEdit(m_model.GetColumnType(m_editCol) == kColumnFrequency)) return false;
    CommitEdit();
    return true;
}

// When a valid commit happens on the last row, the cursor moves to the next column on that same
// row, wrapping to column 0 after the last column. On any other row it moves one row down. The
// recursive call then starts editing the new cell, or just posts a click if that column is not
// editable.
void GridEditLogic::EditOrAdvance() {
    const long row = m_model.GetRow();
    const int col = m_model.GetCol();
    if (row < 1) return;
    if (!IsEditableColumnType(m_model.GetColumnType(col))) {
        m_view.Post(WM_GRID_CELL_CLICKED);
        return;
    }
    if (!m_editing) {
        StartEdit();
    } else if (ValidateEdit(m_model.GetColumnType(col) == kColumnFrequency)) {
        CommitEdit();
        if (row == m_model.GetRows() - 1) {
            m_model.SetCol((col + 1) % m_model.GetCols());
        } else {
            m_model.SetRow(row + 1);
        }
        EditOrAdvance();
    }
    m_view.Post(WM_GRID_CELL_CLICKED);
}

void GridEditLogic::KeyDown(int key, int shift) {
    const bool ctrl = (shift & kShiftCtrl) != 0;
    switch (key) {
    case kKeyEnter:
        EditOrAdvance();
        break;
    case kKeyEscape:
        CancelEdit();
        break;
    case kKeyInsert:
        m_view.Post(WM_GRID_INSERT);
        break;
    case kKeyDelete:
        m_view.Post(WM_GRID_DELETE);
        break;
    case kKeyA:
        if (ctrl) m_view.Post(WM_GRID_SELECT_ALL);
        break;
    case kKeyC:
        if (ctrl) m_view.Post(WM_GRID_COPY);
        break;
    case kKeyV:
        if (ctrl) m_view.Post(WM_GRID_PASTE);
        break;
    default:
        break;
    }
}

// Returns true when the cursor may leave the cell. It returns false when the pending text is
// invalid.
bool GridEditLogic::LeaveCell() {
    if (!m_editing || !IsEditableColumnType(m_model.GetColumnType(m_editCol))) return true;
    return ValidateAndCommit();
}

bool GridEditLogic::Scroll() { return m_editing ? ValidateAndCommit() : true; }

void GridEditLogic::EditFocusLost() {
    if (m_editing) ValidateAndCommit();
}

double ReadCellDouble(const FlexGridModel& grid, long row, int col, double fallback) {
    return ReadEditDouble(grid.GetTextMatrix(row, col), fallback);
}
