// The editable grid in a real window: the floating edit over a device's
// points, checked on Enter and when the view scrolls.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include "CEditFlexGrid.h"
#include "editor/DevicePointTable.h"
#include "support/WindowTest.h"

namespace {

using windowtest::Flush;

// Each test gets one device with 100000 frequency points, shown through the grid's model in a
// frame that is really on screen, so scrolling and the floating edit behave as they would for a
// user.
class EditGridWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dataSet.SetSParaDeviceNumber(1);
        dataSet.SetSParaFreqNumber(0, 100000);
        // Point p gets 1e6 * (p + 1), so the last point, p = 99999, is 1e11, which the grid is
        // expected to show as "100e9".
        for (int p = 0; p < 100000; ++p) dataSet.SetSParaFreq(0, p, 1e6 * (p + 1));
        frame = new wxFrame(nullptr, wxID_ANY, "grid", wxDefaultPosition, wxSize(900, 500));
        grid = new CEditFlexGrid(frame, 1015);
        ShowDevicePoints(grid->Model(), dataSet, 0, false);
        grid->RefreshFromModel();
        frame->Show();
        Flush();
    }
    void TearDown() override {
        // wxWidgets deletes a destroyed top-level window later, so the Flush lets that happen
        // before the next test builds its frame.
        frame->Destroy();
        Flush();
    }

    CQuorra dataSet;
    wxFrame* frame = nullptr;
    CEditFlexGrid* grid = nullptr;
};

TEST_F(EditGridWindow, ShowsEveryPointAndEditsInPlace) {
    EXPECT_EQ(grid->GetNumberRows(), 100000);
    // GetCellValue and DoubleClick count points from 0, while GetTextMatrix and GetRow count the
    // label row as row 0: point 0 is text row 1.
    EXPECT_EQ(grid->GetCellValue(99999, 1), "100e9");
    EXPECT_EQ(grid->GetColLabelValue(5), "S21-Re");

    grid->DoubleClick(0, 1);
    ASSERT_TRUE(grid->CellEdit().IsShown());
    EXPECT_EQ(grid->CellEdit().GetValue(), "1e6");
    // Spaces around the number and an upper-case exponent are accepted, and the cell gets the
    // normalised "7.5e3".
    grid->CellEdit().ChangeValue(" 7.5E+3 ");
    grid->KeyDown(kKeyEnter, 0);
    EXPECT_EQ(grid->GetTextMatrix(1, 1), "7.5e3");
    ASSERT_TRUE(grid->CellEdit().IsShown());  // on to the next row
    EXPECT_EQ(grid->GetRow(), 2);
    EXPECT_EQ(grid->CellEdit().GetValue(), "2e6");

    // Escape closes the edit without writing, so text row 2 keeps the value of point 1.
    grid->KeyDown(kKeyEscape, 0);
    EXPECT_FALSE(grid->CellEdit().IsShown());
    EXPECT_EQ(grid->GetTextMatrix(2, 1), "2e6");
}

TEST_F(EditGridWindow, ScrollingChecksTheTextLikeEveryOtherWayOut) {
    grid->DoubleClick(3, 2);
    ASSERT_TRUE(grid->CellEdit().IsShown());
    // "abc" is not a number: the scroll leaves the edit open and the cell keeps "0".
    grid->CellEdit().ChangeValue("abc");
    wxScrollWinEvent scroll(wxEVT_SCROLLWIN_LINEDOWN, 0, wxVERTICAL);
    grid->ProcessWindowEvent(scroll);
    Flush();
    EXPECT_TRUE(grid->CellEdit().IsShown());
    EXPECT_EQ(grid->GetTextMatrix(4, 2), "0");

    grid->CellEdit().ChangeValue("0.00005");
    grid->ProcessWindowEvent(scroll);
    Flush();
    EXPECT_FALSE(grid->CellEdit().IsShown());
    EXPECT_EQ(grid->GetTextMatrix(4, 2), "5e-5");
}

TEST_F(EditGridWindow, KeysOfTheEditAndLosingTheFocus) {
    grid->DoubleClick(0, 2);
    ASSERT_TRUE(grid->CellEdit().IsShown());
    grid->CellEdit().ChangeValue("0.25");
    wxKeyEvent enter(wxEVT_KEY_DOWN);
    enter.m_keyCode = WXK_RETURN;
    // The key goes to the edit control itself rather than through KeyDown, and it ends the same
    // way: the value is written and the edit moves on to the next row.
    grid->CellEdit().ProcessWindowEvent(enter);
    Flush();
    EXPECT_EQ(grid->GetTextMatrix(1, 2), "0.25");
    EXPECT_EQ(grid->GetRow(), 2);
    ASSERT_TRUE(grid->CellEdit().IsShown());

    // The focus goes to another window of the program: the number is kept
    // and the edit does not move on to take the focus back.
    grid->CellEdit().ChangeValue("-1e-3");
    wxFocusEvent lost(wxEVT_KILL_FOCUS);
    lost.SetWindow(frame);
    grid->CellEdit().ProcessWindowEvent(lost);
    Flush();
    EXPECT_FALSE(grid->CellEdit().IsShown());
    EXPECT_EQ(grid->GetTextMatrix(2, 2), "-0.001");
    EXPECT_EQ(grid->GetRow(), 2);
}

}  // namespace
