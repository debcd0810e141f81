// Keys typed into the device editor's real modal run on a virtual display,
// opened by a double click on the main window's device list: Escape ends the
// cell edit in progress, else it is the editor's Cancel, and the main window
// stays. The cases type and click through the display's input focus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <wx/evtloop.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "CDevice.h"
#include "CSundrelDlg.h"
#include "SundrelIds.h"
#include "quorra/QuorraUtil.h"
#include "support/RecordingPrompts.h"
#include "support/TempDir.h"
#include "support/WindowTest.h"

namespace {

using windowtest::Flush;
using windowtest::FocusTo;
using windowtest::MenuWatch;
using windowtest::PumpUntil;

// What `window` shows now, saved as a PNG into the artifact folder.
bool Screenshot(wxWindow& window, const char* name) {
    window.Raise();
    window.Update();
    Flush();
    return !windowtest::SaveScreenshot(window, name).empty();
}

void Command(wxWindow& window, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    window.ProcessWindowEvent(event);
    Flush();
}

// The editor's own modal run; `script` acts inside it as the user would.
class ModalEditorPrompts : public RecordingPrompts {
public:
    int RunDeviceEditor(CDevice& editor) override {
        if (script) editor.CallAfter([this, &editor] { script(editor); });
        const int result = UserPrompts::RunDeviceEditor(editor);
        ran = true;
        ++runs;
        return result;
    }

    std::function<void(CDevice&)> script;
    bool ran = false;
    int runs = 0;
};

// The centre of a data cell of `grid` on the screen (grid rows: data row - 1).
wxPoint CellCentre(CEditFlexGrid& grid, int row, int col) {
    grid.MakeCellVisible(row, col);
    const wxRect cell = grid.CellToRect(row, col);
    const wxPoint centre =
        grid.CalcScrolledPosition(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
    return grid.GetGridWindow()->ClientToScreen(centre);
}

// The editor's run ends as Cancel (it closes once the script gives control
// back to its modal run); a run that would not end is ended here, so that
// the test fails instead of waiting for ever.
bool EndsAsCancel(const wxWeakRef<wxWindow>& alive) {
    auto* editor = static_cast<CDevice*>(alive.get());
    const bool ended = PumpUntil([&] { return !alive || editor->Ended(); }) && alive;
    if (!alive)
        wxEventLoopBase::GetActive()->Exit();  // no window is left to end the modal run
    else if (!ended)
        editor->EndModal(wxID_ABORT);
    return ended && editor->GetReturnCode() == wxID_CANCEL;
}

// The user types "typed" into the mnemonic of the editor on the screen.
void TypeMnemonic(CDevice& editor, wxUIActionSimulator& user) {
    ASSERT_TRUE(PumpUntil([&] { return editor.IsShownOnScreen(); }));
    ASSERT_TRUE(FocusTo(*editor.MnemonicEdit()));
    user.Text("typed");
    ASSERT_TRUE(PumpUntil([&] { return editor.MnemonicEdit()->GetValue().Contains("typed"); }));
}

// Clicks the first menu of the frame's bar; true once it is open.
bool ClickFirstMenu(wxFrame& frame, const MenuWatch& watch) {
    return windowtest::ClickFirstMenuTitle(frame) && PumpUntil([&] { return watch.IsOpen(); });
}

class EscapeInTheEditor : public ::testing::Test {
protected:
    void SetUp() override {
        main = new CSundrelDlg(nullptr, config);
        main->SetPrompts(prompts);
        mainAlive = main;
        main->Show();
        ASSERT_TRUE(PumpUntil([&] { return main->IsShownOnScreen(); }));
        Command(*main, ID_DEVICE_APPEND);
        ASSERT_EQ(main->Grid().GetTextMatrix(1, 0), "1001");
        before = DataSetBytes();
        statusBefore = main->StatusLine()->GetValue();
    }
    void TearDown() override {
        if (MainWindowStays()) main->Destroy();
        Flush();
    }
    // The main window is there, shown, and not on its way out.
    bool MainWindowStays() const { return mainAlive && main->IsShown() && !main->IsBeingDeleted(); }
    // Double-clicks the device's row in the main window, as the user opens the editor.
    void OpenByDoubleClick() {
        ASSERT_TRUE(FocusTo(main->Grid()));
        wxUIActionSimulator mouse;
        mouse.MouseMove(CellCentre(main->Grid(), 0, 1));
        mouse.MouseDblClick();
        ASSERT_TRUE(PumpUntil([&] { return prompts.ran; }));
    }
    std::string DataSetBytes() {
        std::string now;
        CQuorraUtil::StoreQorToBuffer2(main->Session().DataSet(), now, '3', '1');
        return now;
    }

    TempDir dir;
    const std::string config = dir.Path() + "/Sundrel.cfg";
    ModalEditorPrompts prompts;
    CSundrelDlg* main = nullptr;
    wxWeakRef<wxWindow> mainAlive;
    std::string before;
    wxString statusBefore;
};

TEST_F(EscapeInTheEditor, EndsTheCellEditFirstThenCancelsTheEditorAndTheMainWindowStays) {
    bool editEnded = false, editorStayed = false, editorClosed = false;
    wxString cellAfterEscape;
    prompts.script = [&](CDevice& editor) {
        const wxWeakRef<wxWindow> alive(&editor);
        ASSERT_TRUE(PumpUntil([&] { return editor.IsShownOnScreen(); }));
        CEditFlexGrid& grid = editor.Grid();
        ASSERT_TRUE(FocusTo(grid));
        wxUIActionSimulator user;
        user.MouseMove(CellCentre(grid, 0, 1));
        user.MouseDblClick();
        ASSERT_TRUE(PumpUntil(
            [&] { return grid.CellEdit().IsShown() && wxWindow::FindFocus() == &grid.CellEdit(); }));
        user.Text("5e9");
        ASSERT_TRUE(PumpUntil([&] { return grid.CellEdit().GetValue() == "5e9"; }));
        // Escape while a cell is edited drops the text and ends that edit only.
        user.Char(WXK_ESCAPE);
        editEnded = PumpUntil([&] { return !alive || !grid.CellEdit().IsShown(); }) && alive;
        editorStayed = editEnded && editor.IsShown() && MainWindowStays();
        if (editorStayed) {
            EXPECT_TRUE(Screenshot(editor, "sundrel_device_editor_after_escape"));
        }
        if (!alive) wxEventLoopBase::GetActive()->Exit();  // no window is left to end the modal run
        if (!editorStayed) return;
        cellAfterEscape = grid.GetTextMatrix(1, 1);
        // Escape again, no cell being edited: the editor's Cancel.
        ASSERT_TRUE(FocusTo(grid));
        user.Char(WXK_ESCAPE);
        editorClosed = EndsAsCancel(alive);
    };
    OpenByDoubleClick();
    EXPECT_TRUE(editEnded);
    EXPECT_TRUE(editorStayed) << "the first Escape closed a window";
    EXPECT_EQ(cellAfterEscape, "0");
    EXPECT_TRUE(editorClosed);
    Flush();
    ASSERT_TRUE(MainWindowStays());
    EXPECT_FALSE(std::filesystem::exists(config)) << "the main window ended";
    EXPECT_EQ(DataSetBytes(), before);
    EXPECT_EQ(main->StatusLine()->GetValue(), statusBefore);
}

TEST_F(EscapeInTheEditor, OutsideTheGridCancelsTheEditorAndDropsItsEdits) {
    bool editorClosed = false;
    prompts.script = [&](CDevice& editor) {
        const wxWeakRef<wxWindow> alive(&editor);
        wxUIActionSimulator user;
        ASSERT_NO_FATAL_FAILURE(TypeMnemonic(editor, user));
        user.Char(WXK_ESCAPE);
        editorClosed = EndsAsCancel(alive);
    };
    OpenByDoubleClick();
    EXPECT_TRUE(editorClosed);
    Flush();
    ASSERT_TRUE(MainWindowStays());
    EXPECT_TRUE(Screenshot(*main, "sundrel_main_after_editor_escape"));
    EXPECT_FALSE(std::filesystem::exists(config));
    EXPECT_EQ(DataSetBytes(), before);
}

// Cancelled, the editor hands the keyboard back to the device list with the
// device still selected: Device > Edit, typed, opens it again.
TEST_F(EscapeInTheEditor, AfterCancelTheDeviceStaysSelectedForDeviceEdit) {
    Command(*main, ID_DEVICE_APPEND);  // a second device below the one edited
    const std::string twoDevices = DataSetBytes();
    bool editorClosed = false;
    prompts.script = [&](CDevice& editor) {
        const wxWeakRef<wxWindow> alive(&editor);
        ASSERT_TRUE(PumpUntil([&] { return editor.IsShownOnScreen(); }));
        ASSERT_TRUE(FocusTo(*editor.MnemonicEdit()));
        wxUIActionSimulator user;
        user.Char(WXK_ESCAPE);
        editorClosed = EndsAsCancel(alive);
    };
    OpenByDoubleClick();
    ASSERT_TRUE(editorClosed);
    ASSERT_TRUE(MainWindowStays());
    EXPECT_TRUE(PumpUntil([&] { return main->Grid().HasFocusWithin(); }))
        << "the device list lost the keyboard";
    EXPECT_EQ(main->Grid().GetRow(), 1);
    EXPECT_TRUE(Screenshot(*main, "sundrel_device_selected_after_cancel"));

    long editedRow = 0;
    prompts.script = [&](CDevice& editor) {
        const wxWeakRef<wxWindow> alive(&editor);
        ASSERT_TRUE(PumpUntil([&] { return editor.IsShownOnScreen(); }));
        editedRow = main->Grid().GetRow();
        editor.EndModal(wxID_CANCEL);
    };
    MenuWatch watch(*main);
    wxUIActionSimulator user;
    user.Char('d', wxMOD_ALT);
    ASSERT_TRUE(PumpUntil([&] { return watch.IsOpen(); })) << "the Device menu did not open";
    user.Char('e');
    EXPECT_TRUE(PumpUntil([&] { return prompts.runs == 2 || !prompts.messages.empty(); }));
    EXPECT_EQ(prompts.runs, 2);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front().text;
    EXPECT_EQ(editedRow, 1);
    EXPECT_EQ(DataSetBytes(), twoDevices);
}

// Escape with a menu open closes that menu only: the window stays with its
// edits; with no menu open it is the window's Cancel, as before.
TEST_F(EscapeInTheEditor, WithTheMainWindowsMenuOpenClosesOnlyTheMenu) {
    wxCheckBox* flag = main->FlagBox(0);
    ASSERT_TRUE(FocusTo(*flag));
    wxUIActionSimulator user;
    user.MouseMove(flag->GetScreenRect().GetLeftTop() + wxPoint(8, flag->GetSize().y / 2));
    user.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return flag->GetValue(); }));
    const std::string ticked = DataSetBytes();
    ASSERT_NE(ticked, before);
    MenuWatch watch(*main);
    ASSERT_TRUE(ClickFirstMenu(*main, watch));
    user.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !watch.IsOpen() || !MainWindowStays(); }));
    ASSERT_TRUE(MainWindowStays()) << "Escape ended the program instead of closing its menu";
    EXPECT_FALSE(std::filesystem::exists(config));
    EXPECT_TRUE(flag->GetValue());
    EXPECT_EQ(DataSetBytes(), ticked);
    EXPECT_TRUE(Screenshot(*main, "sundrel_main_after_menu_escape"));

    ASSERT_TRUE(FocusTo(*flag));
    user.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return !MainWindowStays(); }));
}

TEST_F(EscapeInTheEditor, WithTheEditorsMenuOpenClosesOnlyTheMenu) {
    bool editorStayed = false, editorClosed = false;
    prompts.script = [&](CDevice& editor) {
        const wxWeakRef<wxWindow> alive(&editor);
        wxUIActionSimulator user;
        ASSERT_NO_FATAL_FAILURE(TypeMnemonic(editor, user));
        MenuWatch watch(editor);
        ASSERT_TRUE(ClickFirstMenu(editor, watch));
        user.Char(WXK_ESCAPE);
        const bool menuClosed = PumpUntil([&] { return !alive || editor.Ended() || !watch.IsOpen(); });
        editorStayed =
            menuClosed && alive && !editor.Ended() && editor.MnemonicEdit()->GetValue().Contains("typed");
        if (!editorStayed) {
            EndsAsCancel(alive);
            return;
        }
        EXPECT_TRUE(Screenshot(editor, "sundrel_device_editor_after_menu_escape"));
        // With the menu closed, Escape is the editor's Cancel.
        ASSERT_TRUE(FocusTo(*editor.MnemonicEdit()));
        user.Char(WXK_ESCAPE);
        editorClosed = EndsAsCancel(alive);
    };
    OpenByDoubleClick();
    EXPECT_TRUE(editorStayed) << "Escape cancelled the editor instead of closing its menu";
    EXPECT_TRUE(editorClosed);
    Flush();
    ASSERT_TRUE(MainWindowStays());
    EXPECT_EQ(DataSetBytes(), before);
}

}  // namespace
