// The grid's in-place edit driven by key and mouse sequences, each case with
// the texts, the edit state and the messages it must leave behind.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "editor/GridEditLogic.h"

namespace {

// Stands in for the edit box. It records whether the box is shown, its text, any beep and every
// posted message, so each case can check what the logic left behind.
class FakeEditView : public CellEditView {
public:
    void ShowEdit(const std::wstring& text) override {
        shown = true;
        editText = text;
    }
    void HideEdit() override { shown = false; }
    std::wstring GetEditText() const override { return editText; }
    void SetEditText(const std::wstring& text) override { editText = text; }
    void RefocusEdit() override {}
    void Beep() override { beeped = true; }
    void Post(GridMessage message) override { messages.push_back(message); }

    bool shown = false;
    bool beeped = false;
    std::wstring editText;
    std::vector<int> messages;
};

enum class Do { Cursor, DoubleClick, Type, Key, CtrlKey, Leave, Scroll, FocusLost };

// For Key and CtrlKey the key code is carried in row, as Key and Ctrl below build it and the run
// loop casts it back.
struct Step {
    Do action;
    long row = 0;
    int col = 0;
    std::wstring text = {};
};

struct CellText {
    long row;
    int col;
    std::wstring text;
};

// The outcome one sequence must leave: cell texts, whether an edit stays open, the current cell,
// the posted messages in order, and whether it beeped.
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<CellText> cells;  // expected texts afterwards
    bool editing;
    long row;  // current cell afterwards
    int col;
    std::vector<int> messages;
    bool beep;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Short name for the click message that most cases expect.
constexpr int C = WM_GRID_CELL_CLICKED;

Step At(long row, int col) { return {Do::Cursor, row, col}; }
Step Dbl(long row, int col) { return {Do::DoubleClick, row, col}; }
Step Type(const wchar_t* text) { return {Do::Type, 0, 0, text}; }
Step Key(int key) { return {Do::Key, key}; }
Step Ctrl(int key) { return {Do::CtrlKey, key}; }
Step Leave(long row, int col) { return {Do::Leave, row, col}; }

// Each case runs on a grid with a text ID column, a frequency column and a number column over two
// rows. Accepted texts are normalised, so " 7.5E+3 " is stored as 7.5e3, while a text that is no
// number beeps and keeps the edit open. Enter in the last column of the last row wraps to column 0
// of the same row, a text column, so no edit opens there. Command keys post their messages without
// opening an edit.
const Case kCases[] = {
    {"header row does nothing", {Dbl(0, 1)}, {}, false, 0, 1, {}, false},
    {"locked column only notifies", {Dbl(1, 0)}, {{1, 0, L"1"}}, false, 1, 0, {C}, false},
    {"double click opens the edit", {Dbl(1, 1)}, {{1, 1, L"1e9"}}, true, 1, 1, {C}, false},
    {"enter commits and moves down",
     {Dbl(1, 1), Type(L" 7.5E+3 "), Key(kKeyEnter)},
     {{1, 1, L"7.5e3"}, {2, 1, L"2e9"}},
     true,
     2,
     1,
     {C, C, C},
     false},
    {"enter on the last row moves right and wraps to a locked column",
     {Dbl(2, 2), Type(L"654321.7"), Key(kKeyEnter)},
     {{2, 2, L"6.54322e5"}},
     false,
     2,
     0,
     {C, C, C},
     false},
    {"a text that is no number keeps editing",
     {Dbl(1, 2), Type(L"abc"), Key(kKeyEnter)},
     {{1, 2, L"0.5"}},
     true,
     1,
     2,
     {C, C},
     true},
    {"an unfinished exponent is no number",
     {Dbl(1, 1), Type(L"1e+"), Key(kKeyEnter)},
     {{1, 1, L"1e9"}},
     true,
     1,
     1,
     {C, C},
     true},
    {"escape drops the text",
     {Dbl(1, 2), Type(L"9"), Key(kKeyEscape)},
     {{1, 2, L"0.5"}},
     false,
     1,
     2,
     {C},
     false},
    {"leaving the cell commits a number",
     {Dbl(1, 2), Type(L"3"), Leave(2, 2)},
     {{1, 2, L"3"}},
     false,
     2,
     2,
     {C},
     false},
    {"leaving the cell with no number stays",
     {Dbl(1, 2), Type(L"x"), Leave(2, 2)},
     {{1, 2, L"0.5"}},
     true,
     1,
     2,
     {C},
     true},
    {"scrolling commits a number",
     {Dbl(1, 2), Type(L"0.00005"), {Do::Scroll}},
     {{1, 2, L"5e-5"}},
     false,
     1,
     2,
     {C},
     false},
    {"scrolling checks the text too",
     {Dbl(1, 2), Type(L"1..2"), {Do::Scroll}},
     {{1, 2, L"0.5"}},
     true,
     1,
     2,
     {C},
     true},
    {"focus to another window commits without moving",
     {Dbl(1, 2), Type(L"2"), {Do::FocusLost}},
     {{1, 2, L"2"}},
     false,
     1,
     2,
     {C},
     false},
    {"command keys",
     {At(1, 1), Key(kKeyInsert), Key(kKeyDelete), Ctrl(kKeyA), Ctrl(kKeyC), Ctrl(kKeyV)},
     {},
     false,
     1,
     1,
     {WM_GRID_INSERT, WM_GRID_DELETE, WM_GRID_SELECT_ALL, WM_GRID_COPY, WM_GRID_PASTE},
     false},
    {"letters without Ctrl do nothing",
     {At(1, 1), Key(kKeyA), Key(kKeyC), Key(kKeyV)},
     {},
     false,
     1,
     1,
     {},
     false},
};

class GridEditSequence : public ::testing::TestWithParam<Case> {};

TEST_P(GridEditSequence, LeavesTextsStateAndMessages) {
    const Case& c = GetParam();
    FlexGridModel model;
    model.SetColumns(3, {kColumnText, kColumnFrequency, kColumnNumber}, {L"ID", L"Freq./Hz", L"S11-Re"});
    model.SetRows(3);
    const wchar_t* texts[2][3] = {{L"1", L"1e9", L"0.5"}, {L"2", L"2e9", L"0.25"}};
    for (long r = 1; r <= 2; ++r)
        for (int col = 0; col < 3; ++col) model.SetTextMatrix(r, col, texts[r - 1][col]);
    FakeEditView view;
    GridEditLogic logic(model, view);

    // Leave moves the current cell only when LeaveCell returns true, so a refused leave keeps the
    // cursor on the edited cell.
    for (const Step& step : c.steps) {
        switch (step.action) {
        case Do::Cursor:
            model.SetRow(step.row);
            model.SetCol(step.col);
            break;
        case Do::DoubleClick:
            model.SetRow(step.row);
            model.SetCol(step.col);
            logic.EditOrAdvance();
            break;
        case Do::Type:
            // Typing sets the view's text directly, as keystrokes would fill the edit box.
            view.editText = step.text;
            break;
        case Do::Key:
            logic.KeyDown(static_cast<int>(step.row), 0);
            break;
        case Do::CtrlKey:
            // kShiftCtrl marks the key as pressed with Ctrl, which makes A, C and V select-all,
            // copy and paste.
            logic.KeyDown(static_cast<int>(step.row), kShiftCtrl);
            break;
        case Do::Leave:
            if (logic.LeaveCell()) {
                model.SetRow(step.row);
                model.SetCol(step.col);
            }
            break;
        case Do::Scroll:
            logic.Scroll();
            break;
        case Do::FocusLost:
            logic.EditFocusLost();
            break;
        }
    }

    for (const CellText& cell : c.cells) {
        EXPECT_EQ(model.GetTextMatrix(cell.row, cell.col), cell.text)
            << "cell " << cell.row << "," << cell.col;
    }
    EXPECT_EQ(logic.IsEditing(), c.editing);
    // The view must be shown exactly while the logic reports an open edit.
    EXPECT_EQ(view.shown, c.editing);
    EXPECT_EQ(model.GetRow(), c.row);
    EXPECT_EQ(model.GetCol(), c.col);
    // The edit's own cell is checked only while an edit is open.
    if (c.editing) {
        EXPECT_EQ(logic.GetEditRow(), c.row);
        EXPECT_EQ(logic.GetEditCol(), c.col);
    }
    EXPECT_EQ(view.messages, c.messages);
    EXPECT_EQ(view.beeped, c.beep);
}

// Case names become test names, with every character other than a letter or digit replaced by an
// underscore.
INSTANTIATE_TEST_SUITE_P(Sequences, GridEditSequence, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p) {
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             }
                             return name;
                         });

// Text and radio columns both refuse editing. Each EditOrAdvance and each Enter only posts a click
// message, two per column and four in all.
TEST(GridEditLogic, GridOfLockedColumnsOnlyNotifies) {
    FlexGridModel model;
    model.SetColumns(2, {kColumnText, kColumnRadio}, {L"a", L"b"});
    FakeEditView view;
    GridEditLogic logic(model, view);
    for (int col = 0; col < 2; ++col) {
        model.SetCol(col);
        logic.EditOrAdvance();
        logic.KeyDown(kKeyEnter, 0);
    }
    EXPECT_FALSE(view.shown);
    EXPECT_EQ(view.messages, std::vector<int>(4, C));
}

}  // namespace
