// The S-parameter update window on the virtual display, started by the
// switches: it runs by itself and asks the console to end with status 0
// once the sensor confirmed the new data set. Started by hand, it starts no
// second transfer while one runs and is ready for the next sensor after it.
// Its Help menu is the console's; Escape is its Cancel.
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "AppPaths.h"
#include "CCommandSwitches.h"
#include "UpdateSundrelDlg.h"
#include "gui_calibration_support.h"
#include "gui_sparameter_support.h"
#include "help_menu_test_support.h"

namespace {

using namespace guitransfer;
using transfertest::Bytes;

using guisparameter::Data;
using guisparameter::FillAttenuatorInputs;

// The window over the fixture's sensor, its settings in the test's folder.
CUpdateSundrelWindow* OpenInTestFolder(SimulatedSensorFixture& fixture, CUpdateSundrelDlg& tool,
                                       wxWindow* console = nullptr) {
    AppPaths().Init((fixture.folder / "tessaly"), fixture.folder.path.string() + "/");
    return fixture.OpenWindow(tool, console);
}

TEST_F(SimulatedSensorFixture, SParameterWindowRunsFromTheSwitches) {
    AppPaths().Init((folder / "tessaly"), folder.path.string() + "/");
    const Bytes original = flash->calibrationData;
    CCommandSwitches switches;
    switches.Parse("S-PARAMETER=" + Data("attenuator_10db.s2p") + " MINP=0 MAXP=0.1 MNEMONIC=ATT AUTOCLOSE");
    CUpdateSundrelDlg tool;
    CToolContext context;
    context.console = &console;
    context.link = link.get();
    context.switches = &switches;
    context.autoClose = true;
    // As the program decides it on a display; its end reaches the console.
    context.run = MakeRunContext(RunMode::UnattendedWithWindow, switches);
    context.run.endProgram = [this](int status) { console.PostMessage(WM_TOOL_CLOSED, 1, status); };
    tool.Attach(context);
    ASSERT_TRUE(tool.CreateToolWindow(nullptr));

    std::vector<transfertest::FakeWindow::Message> closed;
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& m : console.Take())
            if (m.id == WM_TOOL_CLOSED) closed.push_back(m);
        return !closed.empty();
    }));
    EXPECT_EQ(closed[0].wParam, 1u);
    EXPECT_EQ(closed[0].lParam, CSParameterUpdate::kExitSuccess);
    EXPECT_EQ(tool.GetWindow()->GetGaugeValue(), 100);
    EXPECT_EQ(transfertest::ReadBytes(tool.GetWindow()->GetUpdate().GetBackupPath()), original);
    SimFlash stored(folder / "flash");
    stored.Load();
    EXPECT_NE(stored.calibrationData, original);
    tool.DestroyToolWindow();
    Pump();
}

TEST_F(SimulatedSensorFixture, SParameterWindowKeepsALimitItDoesNotAccept) {
    AppPaths().Init((folder / "tessaly"), folder.path.string() + "/");
    CUpdateSundrelDlg tool;
    CUpdateSundrelWindow* window = OpenWindow(tool);
    ASSERT_NE(window, nullptr);
    static_cast<wxTextCtrl*>(window->FindWindow(SParameterId::kUpper))->ChangeValue("200000");
    Click(window, wxID_OK);
    Pump();
    EXPECT_TRUE(tool.HasWindow());
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Please enter a number between 0 and 100000."});
    // A number followed by anything else is no number either.
    static_cast<wxTextCtrl*>(window->FindWindow(SParameterId::kUpper))->ChangeValue("0.2W");
    Click(window, wxID_OK);
    Pump();
    EXPECT_TRUE(tool.HasWindow());
    EXPECT_EQ(boxes.Texts().size(), 2u);
    static_cast<wxTextCtrl*>(window->FindWindow(SParameterId::kUpper))->ChangeValue("0.5");
    Click(window, wxID_OK);
    ASSERT_TRUE(PumpUntil([&] { return !tool.HasWindow(); }));
    EXPECT_FLOAT_EQ(tool.Inputs().upperLimit, 0.5f);
}

TEST_F(SimulatedSensorFixture, SParameterWindowIsReadyForTheNextSensorAfterASuccess) {
    AppPaths().Init((folder / "tessaly"), folder.path.string() + "/");
    CUpdateSundrelDlg tool;
    CUpdateSundrelWindow* window = OpenWindow(tool);
    ASSERT_NE(window, nullptr);
    auto enabled = [&](int id) { return window->FindWindow(id)->IsEnabled(); };
    FillAttenuatorInputs(*window);
    ASSERT_TRUE(enabled(SParameterId::kStart));

    Click(window, SParameterId::kStart);
    EXPECT_FALSE(enabled(SParameterId::kStart));
    EXPECT_FALSE(enabled(SParameterId::kRestore));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Operation successful !"});
    Pump();
    EXPECT_TRUE(enabled(SParameterId::kStart));
    EXPECT_TRUE(enabled(SParameterId::kRestore));
    EXPECT_EQ(window->GetGaugeValue(), 0);
    EXPECT_TRUE(tool.HasWindow());
    EXPECT_FALSE(Screenshot(window, "sparameter_window_after_success").empty());
    tool.DestroyToolWindow();
    Pump();
}

// The restore dialog as a user meets it: Restore..., the backup's path typed
// into its field, Enter. A backup whose body is damaged is refused by name
// and reason, and the sensor keeps its data set.
TEST_F(SimulatedSensorFixture, SParameterWindowRefusesToRestoreADamagedBackup) {
    AppPaths().Init((folder / "tessaly"), folder.path.string() + "/");
    CUpdateSundrelDlg tool;
    CUpdateSundrelWindow* window = OpenWindow(tool);
    ASSERT_NE(window, nullptr);
    const Bytes original = flash->calibrationData;
    Bytes damaged = original;
    damaged[damaged.size() / 2] ^= 0x01;
    const std::string backup = folder / "ZUL 6G Power Sensor_100001_20260101_120000.bak";
    transfertest::WriteBytes(backup, damaged);

    // The dialog runs modally: a timer inside its loop types into it.
    wxTimer typist;
    int step = 0, ticks = 0;
    wxComboBox* field = nullptr;
    typist.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // A dialog that never takes the keys must not hold the test for ever.
        if (++ticks == 400 && field) static_cast<wxDialog*>(field->GetParent())->EndModal(wxID_CANCEL);
        if (step == 0) {
            for (wxWindow* top : wxTopLevelWindows)
                if (top->IsShown() && top->GetLabel() == "Restore S-Parameters")
                    field = dynamic_cast<wxComboBox*>(top->FindWindow(1035));
            if (!field) return;
            field->GetParent()->Raise();
            field->SetFocus();
            field->SelectAll();
            step = 1;
        } else if (step == 1 && wxWindow::FindFocus() == field) {
            step = 2;
            wxUIActionSimulator keys;
            keys.Text(backup.c_str());
            keys.Char(WXK_RETURN);
        }
    });
    typist.Start(50);
    Click(window, SParameterId::kRestore);
    typist.Stop();
    ASSERT_EQ(step, 2);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.shown.empty(); }, 20));
    const std::string text = boxes.Texts().front();
    EXPECT_EQ(text.rfind("'" + backup + "': The backup does not load", 0), 0u) << text;
    EXPECT_NE(text.find("Restore cancelled"), std::string::npos) << text;
    Pump(200);
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(flash->calibrationData, original);
    EXPECT_TRUE(window->FindWindow(SParameterId::kRestore)->IsEnabled());
    tool.DestroyToolWindow();
    Pump();
}

// Contents and About, chosen in the window's Help menu, reach the console
// through the tool's context, as the console's own menu items reach its
// window.
TEST_F(SimulatedSensorFixture, SParameterWindowHelpMenuReachesTheConsole) {
    auto* consoleWindow = new wxFrame(nullptr, wxID_ANY, "Tessaly");
    CUpdateSundrelDlg tool;
    AppPaths().Init((folder / "tessaly"), folder.path.string() + "/");
    CToolContext context;
    context.console = &console;
    context.link = link.get();
    context.helpCommand = [consoleWindow](int command) {
        wxCommandEvent chosen(wxEVT_MENU, WxMenuId(command));
        consoleWindow->ProcessWindowEvent(chosen);
    };
    tool.Attach(context);
    ASSERT_TRUE(tool.CreateToolWindow(consoleWindow));
    CUpdateSundrelWindow* window = tool.GetWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(windowtest::MenuLabels(*window), std::vector<std::string>{"&Help: &Contents, &About"});
    EXPECT_EQ(windowtest::HelpCommandsReachingTheConsole(*window),
              (std::vector<int>{ConsoleHelp::kContents, ConsoleHelp::kAbout}));
    EXPECT_TRUE(tool.HasWindow());
    EXPECT_FALSE(Screenshot(window, "sparameter_window_help_menu").empty());
    tool.DestroyToolWindow();
    consoleWindow->Destroy();
    Pump();
}

// Escape typed into the window is its Cancel: the window closes and tells
// the console, which goes on.
TEST_F(SimulatedSensorFixture, SParameterWindowClosesOnEscape) {
    CUpdateSundrelDlg tool;
    CUpdateSundrelWindow* window = OpenInTestFolder(*this, tool);
    ASSERT_NE(window, nullptr);
    window->Move(40, 40);
    window->Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }, 20));
    wxWindow* mnemonic = window->FindWindow(SParameterId::kMnemonic);
    mnemonic->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == mnemonic; }, 20));
    wxUIActionSimulator keys;
    keys.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !tool.HasWindow(); }, 20));
    std::vector<transfertest::FakeWindow::Message> closed;
    for (const auto& m : console.Take())
        if (m.id == WM_TOOL_CLOSED) closed.push_back(m);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].wParam, 0u);
}

}  // namespace
