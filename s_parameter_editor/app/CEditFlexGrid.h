#pragma once
// The editable grid: a wxGrid over a FlexGridModel (the texts are read from
// the model only for the cells on screen), the floating CCellEdit over the
// cell being edited, picture cells, and the grid messages it queues to its
// notify window as EVT_SUNDREL_GRID events (the message in GetInt()).

#include <functional>
#include <vector>

#include <wx/grid.h>
#include <wx/textctrl.h>

#include "editor/FlexGridModel.h"
#include "editor/GridEditLogic.h"

wxDECLARE_EVENT(EVT_SUNDREL_GRID, wxCommandEvent);

class CEditFlexGrid;

// The edit control that floats over the cell being edited.
class CCellEdit : public wxTextCtrl {
public:
    CCellEdit(CEditFlexGrid& grid, wxWindow* parent, wxWindowID id);

    void SetColors(const wxColour& text, const wxColour& back);
    int GetRow() const { return m_row; }
    int GetCol() const { return m_col; }
    void SetRow(int row) { m_row = row; }
    void SetCol(int col) { m_col = col; }

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    CEditFlexGrid& m_grid;
    wxColour m_textColor;
    wxColour m_backColor;
    int m_row = -1;
    int m_col = -1;
};

class CEditFlexGrid : public wxGrid, private CellEditView {
public:
    CEditFlexGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    ~CEditFlexGrid() override;

    // The window that receives the grid's messages (m_hNotifyWnd).
    void SetNotifyWindow(wxWindow* window) { m_hNotifyWnd = window; }
    // Whether the keyboard focus is in the grid or its cell edit, which
    // keeps Escape for itself.
    bool HasFocusWithin() const;

    bool SetColumns(int count, const int types[], const wxString headers[]);
    // A bad column index is shown as "Error: Column index is not valid".
    void SetColumnType(int col, int type);
    void SetRadioMarks(long row, int col);
    void SetRadioCell(long row, int col, bool on);
    void SetCheckCell(long row, int col, bool on);
    void SetGreyCell(long row, int col);

    // The flex grid's own interface: rows and columns with the header as row 0.
    long GetRows() const { return m_model.GetRows(); }
    void SetRows(long rows);
    int GetCols() const { return m_model.GetCols(); }
    wxString GetTextMatrix(long row, int col) const;
    void SetTextMatrix(long row, int col, const wxString& text);
    long GetRow() const { return m_model.GetRow(); }
    int GetCol() const { return m_model.GetCol(); }
    void SetRow(long row);
    void SetCol(int col);
    void SetColWidthTwips(int col, int twips);
    // The first `count` columns are fixed, as the row numbers are: the cursor
    // never enters them, and a click there selects the whole row.
    void SetFixedCols(int count);
    // Alignment codes: 0-2 left, 3-5 centred, others right.
    void SetColAlignment(int col, int flexAlignment);
    int GetLogPixelsX() const { return m_logPixelsX; }

    // For callers that change the model directly (whole tables): show it anew.
    FlexGridModel& Model() { return m_model; }
    void RefreshFromModel();
    // Shows the model's selection (Row, Col to RowSel, ColSel) as the grid's.
    void ShowModelSelection();

    GridEditLogic& EditLogic() { return m_logic; }
    CCellEdit& CellEdit() { return *m_edit; }
    // The grid's KeyDown with the key codes of GridKey (shift state 2 = Ctrl).
    void KeyDown(int key, int shift);
    // Double click on a cell (wx rows: data row = grid row + 1).
    void DoubleClick(long row, int col);
    // The edit lost the focus to another window of the program.
    void EditFocusLost();
    // The view scrolled.
    void Scrolled();

private:
    class Table;
    class Renderer;

    // CellEditView
    void ShowEdit(const std::wstring& text) override;
    void HideEdit() override;
    std::wstring GetEditText() const override;
    void SetEditText(const std::wstring& text) override;
    void RefocusEdit() override;
    void Beep() override;
    void Post(GridMessage message) override;

    void PlaceEdit();
    void SyncCursor();
    void OnSelectCell(wxGridEvent& event);
    void OnRangeSelected(wxGridRangeSelectEvent& event);
    void OnCellLeftClick(wxGridEvent& event);
    void OnLabelLeftClick(wxGridEvent& event);
    void SelectRow(long row);
    void SelectColumn(int col);
    // The current cell (row, col) and the selection's far corner (rowSel, colSel).
    void SetModelSelection(long row, int col, long rowSel, int colSel);
    void ApplyColumnAttributes(int col);
    void OnDoubleClick(wxGridEvent& event);
    void OnGridKeyDown(wxKeyEvent& event);
    void OnScroll(wxEvent& event);

    FlexGridModel m_model;
    GridEditLogic m_logic;
    Table* m_table = nullptr;  // owned by wxGrid
    CCellEdit* m_edit = nullptr;
    wxWindow* m_hNotifyWnd = nullptr;
    int m_logPixelsX = 96;
    int m_logPixelsY = 96;
    std::vector<int> m_alignments;
    int m_fixedCols = 0;
    bool m_syncing = false;
};
