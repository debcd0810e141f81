#pragma once
// The in-place edit of an editable grid as a state machine without windows:
// Idle (edit hidden) and Editing (edit shown over one cell). The view shows
// the edit and delivers the grid's messages to its owner.

#include <string>

#include "editor/FlexGridModel.h"

// Messages the grid posts to its owner (values as the owners know them).
enum GridMessage : int {
    WM_GRID_CELL_CLICKED = 0x7E8,
    WM_GRID_INSERT = 0x7E9,
    WM_GRID_DELETE = 0x7EA,
    WM_GRID_SELECT_ALL = 0x7EB,
    WM_GRID_COPY = 0x7EC,
    WM_GRID_PASTE = 0x7ED,
};

// Key codes and the Ctrl state of KeyDown.
enum GridKey : int {
    kKeyEnter = 13,
    kKeyEscape = 27,
    kKeyInsert = 45,
    kKeyDelete = 46,
    kKeyA = 65,
    kKeyC = 67,
    kKeyV = 86,
};
constexpr int kShiftCtrl = 2;

class CellEditView {
public:
    virtual ~CellEditView() = default;
    // Shows the edit over the model's current cell with `text`, all selected, focused.
    virtual void ShowEdit(const std::wstring& text) = 0;
    virtual void HideEdit() = 0;
    virtual std::wstring GetEditText() const = 0;
    virtual void SetEditText(const std::wstring& text) = 0;
    // Focus back to the edit, whole text selected, caret in view.
    virtual void RefocusEdit() = 0;
    virtual void Beep() = 0;
    virtual void Post(GridMessage message) = 0;
};

class GridEditLogic {
public:
    GridEditLogic(FlexGridModel& model, CellEditView& view) : m_model(model), m_view(view) {}

    bool IsEditing() const { return m_editing; }
    long GetEditRow() const { return m_editRow; }
    int GetEditCol() const { return m_editCol; }

    // Double click and Enter: open the edit, or commit it and move on.
    void EditOrAdvance();
    void KeyDown(int key, int shift);
    // The current cell is about to change; false when the text is not a
    // number, so the cell must not be left.
    bool LeaveCell();
    // The grid scrolls; the text is checked as on every other way out.
    // False when it is not a number (the edit stays open).
    bool Scroll();
    // The edit lost the focus to another window of the program: a number is
    // committed; the cursor stays, so the focus is not pulled back.
    void EditFocusLost();

    bool ValidateEdit(bool frequency);
    void CommitEdit();
    // Escape: the edit's text is dropped.
    void CancelEdit();

private:
    void StartEdit();
    bool ValidateAndCommit();

    FlexGridModel& m_model;
    CellEditView& m_view;
    bool m_editing = false;
    long m_editRow = -1;
    int m_editCol = -1;
};

// The number in a grid cell's text, or `fallback` when it is none.
double ReadCellDouble(const FlexGridModel& grid, long row, int col, double fallback);
