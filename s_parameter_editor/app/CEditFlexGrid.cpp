/*
 * Shows a FlexGridModel in a wxGrid and edits it through a separate floating text control. Table
 * and Renderer read the model directly, with grid rows offset by one because model row 0 holds the
 * column labels. CCellEdit sits over the edited cell and sends Enter, Escape and focus loss back
 * to the grid with CallAfter. Grid selection, click, key and scroll events become calls on
 * m_logic, which decides edits, and updates to the model's cursor and selection. SyncCursor pushes
 * the model cursor back into the wxGrid while m_syncing is set, so the select events this raises
 * are not handled as user moves.
 */
#include "CEditFlexGrid.h"

#include <cmath>

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/fontenum.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/renderer.h>
#include <wx/utils.h>

#include "UserPrompts.h"

wxDEFINE_EVENT(EVT_SUNDREL_GRID, wxCommandEvent);

namespace {

// Flex alignment codes 0 to 2 map to left and 3 to 5 to centre; any other value, negative ones
// included, maps to right. For example, 4 gives centre.
int HorizontalAlignment(int flexAlignment) {
    if (flexAlignment >= 0 && flexAlignment <= 2) return wxALIGN_LEFT;
    if (flexAlignment >= 3 && flexAlignment <= 5) return wxALIGN_CENTRE;
    return wxALIGN_RIGHT;
}

// Gives the in-place editor the same horizontal alignment as its column.
long EditAlignmentStyle(int flexAlignment) {
    switch (HorizontalAlignment(flexAlignment)) {
    case wxALIGN_LEFT:
        return wxTE_LEFT;
    case wxALIGN_CENTRE:
        return wxTE_CENTRE;
    default:
        return wxTE_RIGHT;
    }
}

// The grid's font for cells and headers alike: Courier New, or the nearest
// monospace font where it is not installed.
wxFont GridFont() {
    if (wxFontEnumerator::IsValidFacename("Courier New"))
        return wxFont(wxFontInfo(9).FaceName("Courier New"));
    return wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE));
}

}  // namespace

// The wxGrid's view of the model: grid row r is data row r + 1, the model's
// row 0 gives the column labels.
class CEditFlexGrid::Table : public wxGridTableBase {
public:
    explicit Table(FlexGridModel& model) : m_model(model) {}
    // The header row is not a grid row, so a model with 4 rows shows 3 grid rows.
    int GetNumberRows() override { return static_cast<int>(m_model.GetRows() - 1); }
    int GetNumberCols() override { return m_model.GetCols(); }
    wxString GetValue(int row, int col) override { return m_model.GetTextMatrix(row + 1, col); }
    void SetValue(int row, int col, const wxString& value) override {
        m_model.SetTextMatrix(row + 1, col, value.ToStdWstring());
    }
    bool IsEmptyCell(int row, int col) override { return GetValue(row, col).empty(); }
    wxString GetColLabelValue(int col) override { return m_model.GetTextMatrix(0, col); }
    wxString GetRowLabelValue(int row) override { return wxString::Format("%d", row + 1); }

private:
    FlexGridModel& m_model;
};

// Draws a cell's picture (check box, round mark, grey square) centred over
// its background, or its text.
class CEditFlexGrid::Renderer : public wxGridCellStringRenderer {
public:
    explicit Renderer(const FlexGridModel& model) : m_model(model) {}
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        // The picture is looked up at model row row + 1, the same offset the Table uses.
        const CellPicture picture = m_model.GetPicture(row + 1, col);
        if (picture == CellPicture::None) {
            wxGridCellStringRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
            return;
        }
        // The base renderer paints only the background, so the picture is drawn over it.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        // The mark is at most 13 pixels and keeps a 1-pixel margin. In a 20 by 10 cell, side =
        // min(13, 18, 8) = 8, placed 6 pixels in and 1 pixel down.
        const int side = std::min({13, rect.width - 2, rect.height - 2});
        const wxRect mark(rect.x + (rect.width - side) / 2, rect.y + (rect.height - side) / 2, side, side);
        wxRendererNative& native = wxRendererNative::Get();
        switch (picture) {
        case CellPicture::Checked:
            native.DrawCheckBox(&grid, dc, mark, wxCONTROL_CHECKED);
            break;
        case CellPicture::Unchecked:
            native.DrawCheckBox(&grid, dc, mark, 0);
            break;
        case CellPicture::RadioOn:
            native.DrawRadioBitmap(&grid, dc, mark, wxCONTROL_CHECKED);
            break;
        case CellPicture::RadioOff:
            native.DrawRadioBitmap(&grid, dc, mark, 0);
            break;
        // Any other picture that is not None gets the grey square.
        default:
            dc.SetPen(*wxGREY_PEN);
            dc.SetBrush(*wxLIGHT_GREY_BRUSH);
            dc.DrawRectangle(mark);
            break;
        }
    }
    // The clone refers to the same model.
    wxGridCellRenderer* Clone() const override { return new Renderer(m_model); }

private:
    const FlexGridModel& m_model;
};

// Created hidden at a placeholder size; PlaceEdit sets the real position. The style lets Enter and
// Escape reach OnKeyDown.
CCellEdit::CCellEdit(CEditFlexGrid& grid, wxWindow* parent, wxWindowID id)
    : wxTextCtrl(parent, id, wxEmptyString, wxPoint(0, 0), wxSize(100, 100),
                 wxBORDER_SIMPLE | wxTE_PROCESS_ENTER | wxWANTS_CHARS),
      m_grid(grid) {
    Hide();
    Bind(wxEVT_KEY_DOWN, &CCellEdit::OnKeyDown, this);
    Bind(wxEVT_KILL_FOCUS, &CCellEdit::OnKillFocus, this);
}

void CCellEdit::SetColors(const wxColour& text, const wxColour& back) {
    m_textColor = text;
    m_backColor = back;
    SetForegroundColour(m_textColor);
    SetBackgroundColour(m_backColor);
    Refresh();
}

void CCellEdit::OnKeyDown(wxKeyEvent& event) {
    // Enter and Escape are the grid's keys; the caret keys stay here.
    const int code = event.GetKeyCode();
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == WXK_ESCAPE) {
        const int key = code == WXK_ESCAPE ? kKeyEscape : kKeyEnter;
        CEditFlexGrid* grid = &m_grid;
        // Deferred with CallAfter, so the grid handles the key after this key event has finished.
        grid->CallAfter([grid, key] { grid->KeyDown(key, 0); });
        return;
    }
    event.Skip();
}

// Skip comes first, so default focus handling still runs. Focus that moves to a window without a
// top-level parent is ignored as well.
void CCellEdit::OnKillFocus(wxFocusEvent& event) {
    event.Skip();
    wxWindow* next = event.GetWindow();
    // Focus to no window of ours, or back into the grid: nothing to do here.
    if (!next || next == &m_grid || next->GetParent() == &m_grid) return;
    if (!wxGetTopLevelParent(next)) return;
    CEditFlexGrid* grid = &m_grid;
    grid->CallAfter([grid] { grid->EditFocusLost(); });
}

// The grid owns the Table (SetTable with ownership). wxGrid's own editing is off, so cells change
// only through CCellEdit. Display PPI replaces the stored defaults only when positive and is used
// for twips. The edit is a child of the grid window, so scrolled cell positions apply to it
// directly.
CEditFlexGrid::CEditFlexGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxGrid(parent, id, pos, size, wxWANTS_CHARS | wxBORDER_SUNKEN), m_logic(m_model, *this) {
    m_table = new Table(m_model);
    SetTable(m_table, true);
    SetDefaultRenderer(new Renderer(m_model));
    EnableEditing(false);
    SetRowLabelSize(0);
    SetDefaultCellFont(GridFont());
    SetLabelFont(GetDefaultCellFont());
    const wxSize ppi = wxGetDisplayPPI();
    if (ppi.x > 0) m_logPixelsX = ppi.x;
    if (ppi.y > 0) m_logPixelsY = ppi.y;
    m_edit = new CCellEdit(*this, GetGridWindow(), id);
    m_edit->SetFont(GetDefaultCellFont());

    Bind(wxEVT_GRID_SELECT_CELL, &CEditFlexGrid::OnSelectCell, this);
    Bind(wxEVT_GRID_RANGE_SELECTED, &CEditFlexGrid::OnRangeSelected, this);
    Bind(wxEVT_GRID_CELL_LEFT_CLICK, &CEditFlexGrid::OnCellLeftClick, this);
    Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &CEditFlexGrid::OnLabelLeftClick, this);
    Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &CEditFlexGrid::OnDoubleClick, this);
    Bind(wxEVT_KEY_DOWN, &CEditFlexGrid::OnGridKeyDown, this);
    // Every scrollbar step and the mouse wheel route to OnScroll, so an open edit can follow or
    // end.
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE}) {
        Bind(type, &CEditFlexGrid::OnScroll, this);
    }
    GetGridWindow()->Bind(wxEVT_MOUSEWHEEL, &CEditFlexGrid::OnScroll, this);
}

CEditFlexGrid::~CEditFlexGrid() = default;

// True when the focused window is the grid or any of its descendants, the cell edit included.
bool CEditFlexGrid::HasFocusWithin() const {
    for (const wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent()) {
        if (focus == this) return true;
    }
    return false;
}

// Any edit is cancelled before the model's columns are replaced, and all alignments reset to 0
// (left). Both arrays must hold at least count entries. Always returns true.
bool CEditFlexGrid::SetColumns(int count, const int types[], const wxString headers[]) {
    std::vector<int> typeList(types, types + count);
    std::vector<std::wstring> headerList;
    for (int c = 0; c < count; ++c) headerList.push_back(headers[c].ToStdWstring());
    m_logic.CancelEdit();
    m_model.SetColumns(count, typeList, headerList);
    m_alignments.assign(static_cast<std::size_t>(count), 0);
    RefreshFromModel();
    return true;
}

void CEditFlexGrid::SetColumnType(int col, int type) {
    if (!m_model.SetColumnType(col, type)) {
        wxMessageBox("Error: Column index is not valid", AppName(), wxOK | wxICON_ERROR, this);
    }
}

void CEditFlexGrid::SetRadioMarks(long row, int col) {
    m_model.SetRadioMarks(row, col);
    ForceRefresh();
}

void CEditFlexGrid::SetRadioCell(long row, int col, bool on) {
    m_model.SetRadioCell(row, col, on);
    ForceRefresh();
}

void CEditFlexGrid::SetCheckCell(long row, int col, bool on) {
    m_model.SetCheckCell(row, col, on);
    ForceRefresh();
}

void CEditFlexGrid::SetGreyCell(long row, int col) {
    m_model.SetGreyCell(row, col);
    ForceRefresh();
}

void CEditFlexGrid::SetRows(long rows) {
    m_model.SetRows(rows);
    RefreshFromModel();
}

wxString CEditFlexGrid::GetTextMatrix(long row, int col) const { return m_model.GetTextMatrix(row, col); }

// Row 0 holds a header, so the whole grid is refreshed. A data row refreshes only its cell at grid
// row row - 1. Rows out of range change only the model.
void CEditFlexGrid::SetTextMatrix(long row, int col, const wxString& text) {
    m_model.SetTextMatrix(row, col, text.ToStdWstring());
    if (row == 0) {
        RefreshFromModel();
    } else if (row >= 1 && row < m_model.GetRows()) {
        RefreshBlock(static_cast<int>(row - 1), col, static_cast<int>(row - 1), col);
    }
}

void CEditFlexGrid::SetRow(long row) {
    m_model.SetRow(row);
    SyncCursor();
}

void CEditFlexGrid::SetCol(int col) {
    m_model.SetCol(col);
    SyncCursor();
}

void CEditFlexGrid::SetColWidthTwips(int col, int twips) {
    if (col < 0 || col >= GetNumberCols()) return;
    // 1440 twips make an inch, so 720 twips at 96 PPI give 48 pixels.
    SetColSize(col, static_cast<int>(std::lround(twips * static_cast<double>(m_logPixelsX) / 1440.0)));
}

void CEditFlexGrid::SetColAlignment(int col, int flexAlignment) {
    if (col < 0 || col >= GetNumberCols()) return;
    m_alignments[static_cast<std::size_t>(col)] = flexAlignment;
    ApplyColumnAttributes(col);
}

void CEditFlexGrid::SetFixedCols(int count) {
    // Negative counts clamp to 0. If the cursor sits in a fixed column and at least one column is
    // not fixed, the cursor moves to the first non-fixed column and the selection end is kept at
    // or right of it.
    m_fixedCols = std::max(0, count);
    for (int col = 0; col < GetNumberCols(); ++col) ApplyColumnAttributes(col);
    if (m_model.GetCol() < m_fixedCols && m_fixedCols < m_model.GetCols()) {
        m_model.SetCol(m_fixedCols);
        m_model.SetColSel(std::max(m_model.GetColSel(), m_fixedCols));
        SyncCursor();
    }
    ForceRefresh();
}

void CEditFlexGrid::ApplyColumnAttributes(int col) {
    // A new attribute on each call replaces the column's old one. Columns without a stored
    // alignment get left alignment, and cells are always centred vertically.
    auto* attr = new wxGridCellAttr;
    const int alignment = col < static_cast<int>(m_alignments.size()) ? m_alignments[col] : 0;
    attr->SetAlignment(HorizontalAlignment(alignment), wxALIGN_CENTRE);
    // A fixed column looks like the header, so that it reads as one.
    if (col < m_fixedCols) attr->SetBackgroundColour(GetLabelBackgroundColour());
    SetColAttr(col, attr);
}

// The Table reads the model live, so only size changes must be announced to wxGrid. Rows and
// columns are deleted from the end: with 5 grid rows shown and 3 data rows in the model, 2 rows go
// from position 3. New columns get left alignment.
void CEditFlexGrid::RefreshFromModel() {
    const int wantRows = static_cast<int>(m_model.GetRows() - 1);
    const int haveRows = GetNumberRows();
    const int wantCols = m_model.GetCols();
    const int haveCols = GetNumberCols();
    BeginBatch();
    if (wantCols > haveCols) {
        wxGridTableMessage message(m_table, wxGRIDTABLE_NOTIFY_COLS_APPENDED, wantCols - haveCols);
        ProcessTableMessage(message);
    } else if (wantCols < haveCols) {
        wxGridTableMessage message(m_table, wxGRIDTABLE_NOTIFY_COLS_DELETED, wantCols, haveCols - wantCols);
        ProcessTableMessage(message);
    }
    if (wantRows > haveRows) {
        wxGridTableMessage message(m_table, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, wantRows - haveRows);
        ProcessTableMessage(message);
    } else if (wantRows < haveRows) {
        wxGridTableMessage message(m_table, wxGRIDTABLE_NOTIFY_ROWS_DELETED, wantRows, haveRows - wantRows);
        ProcessTableMessage(message);
    }
    EndBatch();
    if (m_alignments.size() != static_cast<std::size_t>(wantCols)) m_alignments.resize(wantCols, 0);
    SyncCursor();
    ForceRefresh();
}

void CEditFlexGrid::SyncCursor() {
    const long row = m_model.GetRow();
    const int col = m_model.GetCol();
    // A cursor on the header row or outside the grid is not pushed.
    if (row < 1 || row > GetNumberRows() || col < 0 || col >= GetNumberCols()) return;
    m_syncing = true;
    SetGridCursor(static_cast<int>(row - 1), col);
    MakeCellVisible(static_cast<int>(row - 1), col);
    m_syncing = false;
}

void CEditFlexGrid::OnSelectCell(wxGridEvent& event) {
    // Moves caused by SyncCursor or ShowModelSelection pass through unchanged.
    if (m_syncing) {
        event.Skip();
        return;
    }
    // The cursor stays out of the fixed columns (the keyboard's way in).
    if (event.GetCol() < m_fixedCols) {
        event.Veto();
        return;
    }
    // A text that is no number keeps its cell.
    if (!m_logic.LeaveCell()) {
        event.Veto();
        return;
    }
    // An accepted move collapses the model's selection to the new cell, in model row numbering.
    m_model.SetRow(event.GetRow() + 1);
    m_model.SetCol(event.GetCol());
    m_model.SetRowSel(m_model.GetRow());
    m_model.SetColSel(m_model.GetCol());
    event.Skip();
}

void CEditFlexGrid::OnRangeSelected(wxGridRangeSelectEvent& event) {
    event.Skip();
    // Skip comes first. The grid's own SelectBlock calls and deselections are ignored.
    if (m_syncing || !event.Selecting()) return;
    const long row = m_model.GetRow() - 1;
    const int col = m_model.GetCol();
    const bool cursorInside = row >= event.GetTopRow() && row <= event.GetBottomRow() &&
                              col >= event.GetLeftCol() && col <= event.GetRightCol();
    if (!cursorInside) {
        // A block that does not hold the cursor (a whole column from its
        // header, say): the selection is exactly that block.
        SetModelSelection(event.GetTopRow() + 1, event.GetLeftCol(), event.GetBottomRow() + 1,
                          event.GetRightCol());
        return;
    }
    // The current cell is one corner of the block; the selection's end is the opposite one.
    m_model.SetRowSel((row == event.GetTopRow() ? event.GetBottomRow() : event.GetTopRow()) + 1);
    m_model.SetColSel(col == event.GetLeftCol() ? event.GetRightCol() : event.GetLeftCol());
}

void CEditFlexGrid::OnCellLeftClick(wxGridEvent& event) {
    // Clicks on editable columns go on to wxGrid. A click on a fixed column is not passed on and
    // instead selects the row's editable part.
    if (event.GetCol() >= m_fixedCols) {
        event.Skip();
        return;
    }
    SetFocus();
    SelectRow(event.GetRow() + 1);
}

void CEditFlexGrid::OnLabelLeftClick(wxGridEvent& event) {
    // Only column headers are shown; a fixed column's header selects nothing.
    if (event.GetCol() < 0) {
        event.Skip();
        return;
    }
    SetFocus();
    if (event.GetCol() >= m_fixedCols) SelectColumn(event.GetCol());
}

void CEditFlexGrid::SelectRow(long row) {
    // The selection runs from the first non-fixed column to the last column. Nothing happens if
    // the row is out of range, no column is editable, or LeaveCell refuses.
    if (row < 1 || row >= m_model.GetRows() || m_fixedCols >= m_model.GetCols()) return;
    if (!m_logic.LeaveCell()) return;
    SetModelSelection(row, m_fixedCols, row, m_model.GetCols() - 1);
    ShowModelSelection();
}

void CEditFlexGrid::SelectColumn(int col) {
    // Needs at least one data row; selects data rows 1 to the last.
    if (m_model.GetRows() < 2 || col >= m_model.GetCols()) return;
    if (!m_logic.LeaveCell()) return;
    SetModelSelection(1, col, m_model.GetRows() - 1, col);
    ShowModelSelection();
}

void CEditFlexGrid::SetModelSelection(long row, int col, long rowSel, int colSel) {
    m_model.SetRow(row);
    m_model.SetCol(col);
    m_model.SetRowSel(rowSel);
    m_model.SetColSel(colSel);
}

void CEditFlexGrid::ShowModelSelection() {
    // The corners are normalised because the cursor may sit at either end of the selection.
    const long top = std::min(m_model.GetRow(), m_model.GetRowSel());
    const long bottom = std::max(m_model.GetRow(), m_model.GetRowSel());
    const int left = std::min(m_model.GetCol(), m_model.GetColSel());
    const int right = std::max(m_model.GetCol(), m_model.GetColSel());
    SyncCursor();
    // SyncCursor has placed the cursor; a selection that reaches the header row is not shown as a
    // block.
    if (top < 1) return;
    m_syncing = true;
    SelectBlock(static_cast<int>(top - 1), left, static_cast<int>(bottom - 1), right);
    m_syncing = false;
}

void CEditFlexGrid::DoubleClick(long row, int col) {
    // row comes from the grid (0-based). An edit in a different cell must be left first, and a
    // refusal keeps that cell.
    if (m_logic.IsEditing() && (row + 1 != m_logic.GetEditRow() || col != m_logic.GetEditCol())) {
        if (!m_logic.LeaveCell()) return;
    }
    m_model.SetRow(row + 1);
    m_model.SetCol(col);
    m_logic.EditOrAdvance();
    SyncCursor();
}

void CEditFlexGrid::OnDoubleClick(wxGridEvent& event) { DoubleClick(event.GetRow(), event.GetCol()); }

void CEditFlexGrid::KeyDown(int key, int shift) {
    m_logic.KeyDown(key, shift);
    // The logic may move the model cursor, so it is pushed to the grid after each key.
    SyncCursor();
}

void CEditFlexGrid::OnGridKeyDown(wxKeyEvent& event) {
    int key = 0;
    // Only Enter, Escape, Insert, Delete and Ctrl+A, C or V go to the logic, Ctrl letters as their
    // key code. Other keys, arrows included, are skipped to wxGrid's default handling. The shift
    // argument carries only Ctrl.
    switch (event.GetKeyCode()) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        key = kKeyEnter;
        break;
    case WXK_ESCAPE:
        key = kKeyEscape;
        break;
    case WXK_INSERT:
        key = kKeyInsert;
        break;
    case WXK_DELETE:
        key = kKeyDelete;
        break;
    case 'A':
    case 'C':
    case 'V':
        if (event.ControlDown()) key = event.GetKeyCode();
        break;
    default:
        break;
    }
    if (key == 0) {
        event.Skip();
        return;
    }
    KeyDown(key, event.ControlDown() ? kShiftCtrl : 0);
}

void CEditFlexGrid::EditFocusLost() { m_logic.EditFocusLost(); }

void CEditFlexGrid::OnScroll(wxEvent& event) {
    // Skip lets the scroll happen. While an edit is open, Scrolled runs after the grid has moved.
    event.Skip();
    if (m_logic.IsEditing()) CallAfter([this] { Scrolled(); });
}

void CEditFlexGrid::Scrolled() {
    // When m_logic.Scroll returns false, the edited cell is brought back into view and the edit is
    // placed over it again.
    if (m_logic.Scroll()) return;
    // The text is no number: keep editing its cell in view.
    MakeCellVisible(static_cast<int>(m_logic.GetEditRow() - 1), m_logic.GetEditCol());
    PlaceEdit();
}

void CEditFlexGrid::PlaceEdit() {
    // The edit holds a model row. The cell's rectangle is converted to scrolled window
    // coordinates, so the edit covers the cell wherever it now sits. Nothing happens if the cell
    // is out of range.
    const int row = static_cast<int>(m_edit->GetRow() - 1);
    const int col = m_edit->GetCol();
    if (row < 0 || row >= GetNumberRows() || col < 0 || col >= GetNumberCols()) return;
    const wxRect cell = CellToRect(row, col);
    const wxPoint origin = CalcScrolledPosition(cell.GetTopLeft());
    m_edit->SetSize(origin.x, origin.y, cell.width, cell.height);
}

void CEditFlexGrid::ShowEdit(const std::wstring& text) {
    const long row = m_model.GetRow();
    const int col = m_model.GetCol();
    m_edit->SetRow(static_cast<int>(row));
    m_edit->SetCol(col);
    const int alignment = col < static_cast<int>(m_alignments.size()) ? m_alignments[col] : 0;
    // The three alignment style bits are cleared before the column's alignment is set.
    m_edit->SetWindowStyleFlag((m_edit->GetWindowStyleFlag() & ~(wxTE_LEFT | wxTE_CENTRE | wxTE_RIGHT)) |
                               EditAlignmentStyle(alignment));
    PlaceEdit();
    const int gridRow = static_cast<int>(row - 1);
    wxColour text_ = GetCellTextColour(gridRow, col);
    wxColour back = GetCellBackgroundColour(gridRow, col);
    // Invalid cell colours fall back to black text on white.
    m_edit->SetColors(text_.IsOk() ? text_ : *wxBLACK, back.IsOk() ? back : *wxWHITE);
    m_edit->Show();
    m_edit->ChangeValue(text);
    m_edit->SetFocus();
    m_edit->SelectAll();
    m_edit->SetInsertionPointEnd();
    m_edit->SelectAll();
}

void CEditFlexGrid::HideEdit() {
    // Focus goes back to the grid only if the edit held it, so focus that already went elsewhere
    // stays there.
    const bool hadFocus = wxWindow::FindFocus() == m_edit;
    m_edit->Hide();
    if (hadFocus) SetFocus();
    ForceRefresh();
}

std::wstring CEditFlexGrid::GetEditText() const { return m_edit->GetValue().ToStdWstring(); }

void CEditFlexGrid::SetEditText(const std::wstring& text) { m_edit->ChangeValue(text); }

void CEditFlexGrid::RefocusEdit() {
    m_edit->SetFocus();
    m_edit->SelectAll();
}

void CEditFlexGrid::Beep() { wxBell(); }

void CEditFlexGrid::Post(GridMessage message) {
    // Without a notify window the message is dropped. wxQueueEvent takes the heap event, which
    // carries the message as its int and the grid's ID, and delivers it later through the notify
    // window's event handling.
    if (!m_hNotifyWnd) return;
    auto* event = new wxCommandEvent(EVT_SUNDREL_GRID, GetId());
    event->SetInt(message);
    wxQueueEvent(m_hNotifyWnd, event);
}
