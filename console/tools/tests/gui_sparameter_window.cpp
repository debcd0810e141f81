// The S-parameter update window on the virtual display, started by the
// switches: it runs by itself and asks the console to end with status 0
// once the sensor confirmed the new data set. Started by hand, it starts no
// second transfer while one runs and is ready for the next sensor after it.
#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "AppPaths.h"
#include "CCommandSwitches.h"
#include "UpdateSundrelDlg.h"
#include "gui_calibration_support.h"

namespace {

using namespace guitransfer;
using transfertest::Bytes;

std::string Data(const std::string& name) { return std::string(SPARAMETER_TEST_DATA) + "/" + name; }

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
    static_cast<wxComboBox*>(window->FindWindow(SParameterId::kSParamFile))
        ->SetValue(wxString::FromUTF8(Data("attenuator_10db.s2p")));
    static_cast<wxComboBox*>(window->FindWindow(SParameterId::kUncertaintyFile))
        ->SetValue(wxString::FromUTF8(Data("attenuator_10db.txt")));
    static_cast<wxTextCtrl*>(window->FindWindow(SParameterId::kLower))->ChangeValue("0");
    static_cast<wxTextCtrl*>(window->FindWindow(SParameterId::kUpper))->ChangeValue("0.1");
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

}  // namespace
