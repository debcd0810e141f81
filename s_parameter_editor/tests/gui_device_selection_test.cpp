// Selections made with the mouse in the device editor's grid, clicked and
// typed through the display as a user does: a click on a row number selects
// the whole point, a click on a column header the whole column, and Ctrl+C
// and Delete then act on exactly the block that is highlighted.
#include <gtest/gtest.h>

#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "CDevice.h"
#include "SampleSets.h"
#include "editor/DevicePointTable.h"
#include "support/RecordingPrompts.h"
#include "support/TempDir.h"
#include "support/WindowTest.h"

namespace {

using windowtest::Flush;
using windowtest::PumpUntil;

// The centre of a grid cell (grid rows: data row - 1) or, for row -1, of
// its column header, on the screen.
wxPoint ScreenPoint(CEditFlexGrid& grid, int row, int col) {
    if (row < 0) {
        const wxRect cell = grid.CellToRect(0, col);
        const int x = grid.CalcScrolledPosition(wxPoint(cell.x + cell.width / 2, 0)).x;
        return grid.GetGridColLabelWindow()->ClientToScreen(wxPoint(x, grid.GetColLabelSize() / 2));
    }
    grid.MakeCellVisible(row, col);
    const wxRect cell = grid.CellToRect(row, col);
    const wxPoint centre =
        grid.CalcScrolledPosition(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
    return grid.GetGridWindow()->ClientToScreen(centre);
}

wxString ClipboardText() {
    wxClipboardLocker locker;
    if (!locker) return "(no clipboard)";
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data)) return "(no text)";
    return data.GetText();
}

bool Screenshot(wxWindow& window, const char* name) {
    window.Update();
    Flush();
    return !windowtest::SaveScreenshot(window, name).empty();
}

class MouseSelection : public ::testing::Test {
protected:
    void SetUp() override {
        editor = new CDevice(2, &set, false);
        editor->SetPrompts(prompts);
        editor->Show();
        editor->Raise();
        ASSERT_TRUE(PumpUntil([&] { return editor->IsShownOnScreen(); }));
        ASSERT_EQ(Grid().GetRows(), 3) << "two frequency points";
        Grid().SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == &Grid(); }));
        before = Texts();
    }
    // The editor shows the fixture's data set: it goes before the set does.
    void TearDown() override {
        const wxWeakRef<wxWindow> alive(editor);
        editor->Destroy();
        EXPECT_TRUE(PumpUntil([&] { return !alive; }));
    }
    CEditFlexGrid& Grid() { return editor->Grid(); }
    std::vector<std::vector<wxString>> Texts() {
        std::vector<std::vector<wxString>> texts;
        for (long r = 1; r < Grid().GetRows(); ++r) {
            texts.emplace_back();
            for (int c = 0; c < Grid().GetCols(); ++c) texts.back().push_back(Grid().GetTextMatrix(r, c));
        }
        return texts;
    }
    // Which data cells the grid shows as selected.
    std::vector<std::pair<long, int>> Highlighted() {
        std::vector<std::pair<long, int>> cells;
        for (int r = 0; r < Grid().GetNumberRows(); ++r)
            for (int c = 0; c < Grid().GetNumberCols(); ++c)
                if (Grid().IsInSelection(r, c)) cells.emplace_back(r + 1, c);
        return cells;
    }
    void Click(int row, int col) {
        user.MouseMove(ScreenPoint(Grid(), row, col));
        user.MouseClick();
        Flush();
    }
    // Ctrl+C through the keyboard: the clipboard changes to what was copied.
    wxString CopyByKeys() {
        {
            wxClipboardLocker locker;
            wxTheClipboard->SetData(new wxTextDataObject("(before)"));
        }
        user.Char('c', wxMOD_CONTROL);
        PumpUntil([&] { return ClipboardText() != "(before)"; });
        return ClipboardText();
    }

    TempDir dir;
    CQuorra set = UserSetWithDevices();
    RecordingPrompts prompts;
    CDevice* editor = nullptr;
    wxUIActionSimulator user;
    std::vector<std::vector<wxString>> before;
};

TEST_F(MouseSelection, ARowNumberSelectsTheWholePointForCopyAndDelete) {
    Click(1, 0);  // the row number of the second point
    ASSERT_TRUE(PumpUntil([&] { return !Highlighted().empty(); }));
    std::vector<std::pair<long, int>> wholeRow;
    for (int c = 1; c < kDevicePointColumns; ++c) wholeRow.emplace_back(2, c);
    EXPECT_EQ(Highlighted(), wholeRow);
    EXPECT_FALSE(Grid().CellEdit().IsShown());
    EXPECT_TRUE(Screenshot(*editor, "sundrel_device_row_selected"));

    const wxString copied = CopyByKeys();
    wxString expected;
    for (int c = 1; c < kDevicePointColumns; ++c) expected << (c > 1 ? "\t" : "") << before[1][c];
    EXPECT_EQ(copied, expected + "\r\n");

    user.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return Grid().GetRows() == 2; })) << "Delete kept the point";
    EXPECT_EQ(Texts()[0], before[0]);
    EXPECT_EQ(Grid().GetTextMatrix(1, 1), before[0][1]);
}

TEST_F(MouseSelection, AColumnHeaderSelectsThatColumnForCopyAndDelete) {
    Click(0, 3);   // the cursor elsewhere first
    Click(-1, 5);  // then the header of the S21 real parts
    ASSERT_TRUE(PumpUntil([&] { return Highlighted().size() == 2; }));
    const std::vector<std::pair<long, int>> column = {{1, 5}, {2, 5}};
    EXPECT_EQ(Highlighted(), column);

    EXPECT_EQ(CopyByKeys(), before[0][5] + "\r\n" + before[1][5] + "\r\n");

    user.Char(WXK_DELETE);
    ASSERT_TRUE(PumpUntil([&] { return Grid().GetTextMatrix(1, 5) == "0"; }));
    auto expected = before;
    expected[0][5] = expected[1][5] = "0";
    EXPECT_EQ(Texts(), expected) << "Delete reached cells outside the highlighted column";
}

}  // namespace
