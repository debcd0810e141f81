// The console opens the calibration data transfer (CALIB with the machine's
// service code) and the S-parameter update (its button) over a simulated
// sensor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <wx/button.h>
#include <wx/combobox.h>

#include "AppPaths.h"
#include "CTessalyDlg.h"
#include "ConsoleDispatch.h"
#include "ConsoleIds.h"
#include "MachineSettings.h"
#include "UpdateSundrelDlg.h"
#include "ZulCalibration.h"
#include "support/WindowTest.h"
#include "simsensor/SimUsbBus.h"
#include "ui_test_support.h"

namespace {

class ConsoleTransferTools : public uitest::SettingsFolder {
protected:
    void SetUp() override {
        SettingsFolder::SetUp();
        // The install path and a data folder inside the test folder are set first, and the data
        // folder is created before any console asks for it.
        AppPaths().Init("/opt/tessaly-test/tessaly", (folder / "Tessaly/").string());
        CAppPaths::CreateFolderPath(AppPaths().GetDataDir());
        machineFile = folder / "tessaly.conf";
        // The last argument 1 overwrites any value already set, so every console in these tests
        // reads the file that OpenConsole writes.
        setenv(CMachineSettings::kPathVariable, machineFile.c_str(), 1);
        flash = std::make_shared<SimFlash>((folder / "sensor").string());
        // The sensor joins the bus before the bus becomes the USB backend, so a console sees it
        // from its first scan.
        bus->AddSensor(SimIdentity(), flash);
        SetUsbBackend(bus);
    }
    void TearDown() override {
        // Console is null when a test never built one; the pump lets deferred deletion finish
        // before the backend and settings path are removed.
        if (console) {
            console->Destroy();
            windowtest::Pump(50);
        }
        SetUsbBackend(nullptr);
        unsetenv(CMachineSettings::kPathVariable);
        SettingsFolder::TearDown();
    }
    // The settings file is written before the console is built, since the console takes the
    // machine settings at construction (see the test below).
    void OpenConsole(const std::string& machineSettings, const std::string& commandLine) {
        uitest::WriteText(machineFile, machineSettings);
        console = new CTessalyDlg(nullptr, commandLine);
        console->Open();
        windowtest::Pump(100);
    }
    // The event is handled synchronously by the window's own handler, so the click needs no
    // pumping; its source is the child found by id.
    static void Click(wxWindow* window, int id) {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(window->FindWindow(id));
        window->GetEventHandler()->ProcessEvent(click);
    }

    std::filesystem::path machineFile;
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimFlash> flash;
    CTessalyDlg* console = nullptr;
};

TEST_F(ConsoleTransferTools, CalibOpensWithTheMachineServiceCodeAndReadsTheSensor) {
    // The code 8062 differs from the machine's 4711, so the tool exists but opens no window.
    OpenConsole("ServiceCode=4711\n", "CALIB 8062");
    ASSERT_NE(console->GetTool(ConsoleTool::Calibration), nullptr);
    EXPECT_FALSE(console->GetTool(ConsoleTool::Calibration)->HasWindow());
    // Destroying and pumping here frees the first console before OpenConsole replaces the pointer;
    // TearDown then frees the second one.
    console->Destroy();
    windowtest::Pump(50);

    OpenConsole("ServiceCode=4711\n", "CALIB 4711");
    auto* tool = dynamic_cast<CZulCalibration*>(console->GetTool(ConsoleTool::Calibration));
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->HasWindow());
    CZulCalibrationWindow* window = tool->GetWindow();
    const std::string target = (folder / "read.bin").string();
    static_cast<wxComboBox*>(window->FindWindow(CalibrationId::kReadFile))
        ->SetValue(wxString::FromUTF8(target));
    Click(window, CalibrationId::kRead);
    // Reading runs asynchronously, so events are pumped until the success message is seen.
    ASSERT_TRUE(windowtest::PumpUntil([&] { return messages.Saw("Operation successful !"); }));
    EXPECT_EQ(uitest::ReadText(target),
              std::string(flash->calibrationData.begin(), flash->calibrationData.end()));
}

TEST_F(ConsoleTransferTools, MachineSettingsAreReadOnceWhenTheConsoleStarts) {
    uitest::WriteText(machineFile, "ServiceCode=4711\nConfig=C\n");
    console = new CTessalyDlg(nullptr, "CALIB 4711");
    // A later change of the file does not reach this run.
    uitest::WriteText(machineFile, "ServiceCode=1234\nConfig=T\n");
    console->Open();
    windowtest::Pump(100);
    EXPECT_FALSE(console->FindWindow(IDC_TERMINAL)->IsShown());
    auto* tool = dynamic_cast<CZulCalibration*>(console->GetTool(ConsoleTool::Calibration));
    ASSERT_NE(tool, nullptr);
    ASSERT_TRUE(tool->HasWindow());
    EXPECT_EQ(tool->GetWindow()->GetTransfer().GetServiceCode(), "4711");
}

TEST_F(ConsoleTransferTools, SParameterButtonOpensTheUpdateReadyToStart) {
    // An empty command line opens no tool at start, so the S-parameter tool exists only after the
    // click.
    OpenConsole("", "");
    Click(console, IDC_SPARAM_UPDATE);
    auto* tool = dynamic_cast<CUpdateSundrelDlg*>(console->GetTool(ConsoleTool::SParameterUpdate));
    ASSERT_NE(tool, nullptr);
    // The window appears only after later events, so events are pumped until it does.
    ASSERT_TRUE(windowtest::PumpUntil([&] { return tool->HasWindow(); }));
    EXPECT_TRUE(tool->GetWindow()->FindWindow(SParameterId::kStart)->IsEnabled());
    Click(tool->GetWindow(), wxID_CANCEL);
    // Cancel closes the window, again only after pumping.
    ASSERT_TRUE(windowtest::PumpUntil([&] { return !tool->HasWindow(); }));
}

}  // namespace
