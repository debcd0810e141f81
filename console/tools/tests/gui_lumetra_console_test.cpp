// The console's Lumetra button opens the measurement display on the
// simulated sensor, which shows the sensor's reading.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "AppPaths.h"
#include "CTessalyDlg.h"
#include "ConsoleIds.h"
#include "MachineSettings.h"
#include "ZulDisplayDlg.h"
#include "console_settings_folder.h"
#include "gui_test_support.h"
#include "simsensor/SimUsbBus.h"
#include "ui_test_support.h"

namespace {

using guitest::PumpUntil;

class LumetraFromConsole : public uitest::ConsoleSettingsFolder {
protected:
    void SetUp() override {
        ConsoleSettingsFolder::SetUp();
        bus = std::make_shared<SimUsbBus>(std::make_shared<SteadySimClock>());
        sensor = bus->AddSensor();
        SetUsbBackend(bus);
    }
    void TearDown() override {
        if (console) {
            console->Destroy();
            guitest::Pump(50);
        }
        SetUsbBackend(nullptr);
        ConsoleSettingsFolder::TearDown();
    }
    std::shared_ptr<SimUsbBus> bus;
    std::shared_ptr<SimSensor> sensor;
    CTessalyDlg* console = nullptr;
};

TEST_F(LumetraFromConsole, ButtonOpensTheDisplayWhichShowsTheReading) {
    sensor->SetInputPower(150e-6);
    console = new CTessalyDlg(nullptr, "");
    console->Open();
    guitest::Pump(100);
    wxCommandEvent click(wxEVT_BUTTON, IDC_LUMETRA);
    click.SetEventObject(console->FindWindow(IDC_LUMETRA));
    console->ProcessWindowEvent(click);
    guitest::Pump(50);

    auto* tool = dynamic_cast<CZulDisplayDlg*>(console->GetTool(ConsoleTool::Display));
    ASSERT_NE(tool, nullptr) << "the console's Lumetra button opens no measurement display";
    CZulDisplayWindow* window = tool->GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return window->GetValueText().find("150.00") != std::string::npos; }))
        << "value field: " << window->GetValueText();
    EXPECT_FALSE(guitest::SaveScreenshot(window, "lumetra_from_console").empty());
    EXPECT_TRUE(messages.texts.empty());

    // Exit brings the console back and saves the display's settings.
    window->GetEngine().SetResolution(2);
    wxCommandEvent exit(wxEVT_BUTTON, wxID_OK);
    exit.SetEventObject(window->FindWindow(wxID_OK));
    window->ProcessWindowEvent(exit);
    ASSERT_TRUE(PumpUntil([&] { return IniText().find("[MeasState]") != std::string::npos; }));
    EXPECT_NE(IniText().find("Resolution=2"), std::string::npos);
    EXPECT_FALSE(tool->HasWindow());
}

TEST_F(LumetraFromConsole, VzulSwitchOpensTheDisplay) {
    console = new CTessalyDlg(nullptr, "VZUL");
    console->Open();
    guitest::Pump(100);
    auto* tool = dynamic_cast<CZulDisplayDlg*>(console->GetTool(ConsoleTool::Display));
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->HasWindow());
}

}  // namespace
