// The console's Lumetra button opens the measurement display on the
// simulated sensor, which shows the sensor's reading; with two sensors the
// display's Select Sensor goes through the console's chooser.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>

#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <wx/app.h>

#include "AppPaths.h"
#include "CFormat.h"
#include "CIniFile.h"
#include "CTessalyDlg.h"
#include "CSelectUsbDevice.h"
#include "ConsoleIds.h"
#include "MachineSettings.h"
#include "ZulDisplayDlg.h"
#include "lumetra/DisplayLayout.h"
#include "console_settings_folder.h"
#include "support/WindowTest.h"
#include "simsensor/SimUsbBus.h"
#include "ui_test_support.h"

namespace {

using windowtest::PumpUntil;

// Each test gets a fresh settings folder from the base fixture and a simulated USB bus holding one
// sensor on a steady clock, installed as the USB backend. A test may also create a console, which
// TearDown destroys.
class LumetraFromConsole : public uitest::ConsoleSettingsFolder {
protected:
    // The base fixture is set up first so the settings folder exists before the bus goes in. The
    // backend set here is what the console and its tools open sensors through.
    void SetUp() override {
        ConsoleSettingsFolder::SetUp();
        bus = std::make_shared<SimUsbBus>(std::make_shared<SteadySimClock>());
        sensor = bus->AddSensor();
        SetUsbBackend(bus);
    }
    // The console is destroyed and the loop pumped before the backend is cleared, so its
    // destruction, which wx carries out later, runs while the simulated bus is still installed.
    void TearDown() override {
        if (console) {
            console->Destroy();
            windowtest::Pump(50);
        }
        SetUsbBackend(nullptr);
        ConsoleSettingsFolder::TearDown();
    }
    std::shared_ptr<SimUsbBus> bus;
    std::shared_ptr<SimSensor> sensor;
    // Left null when a test never opens a console. wx windows are ended with Destroy rather than
    // delete, which is why TearDown calls Destroy.
    CTessalyDlg* console = nullptr;
};

TEST_F(LumetraFromConsole, ButtonOpensTheDisplayWhichShowsTheReading) {
    // 150e-6 W is the 150 µW whose digits 150.00 the test waits for in the value field.
    sensor->SetInputPower(150e-6);
    console = new CTessalyDlg(nullptr, "");
    console->Open();
    windowtest::Pump(100);
    // The click is built as a button event with the button as its source and sent straight to the
    // console's handler, so neither the pointer nor the focus takes part.
    wxCommandEvent click(wxEVT_BUTTON, IDC_LUMETRA);
    click.SetEventObject(console->FindWindow(IDC_LUMETRA));
    console->ProcessWindowEvent(click);
    windowtest::Pump(50);

    // GetTool returns the base tool, and the cast gives null when the Display slot holds no
    // measurement display.
    auto* tool = dynamic_cast<CZulDisplayDlg*>(console->GetTool(ConsoleTool::Display));
    ASSERT_NE(tool, nullptr) << "the console's Lumetra button opens no measurement display";
    CZulDisplayWindow* window = tool->GetWindow();
    ASSERT_NE(window, nullptr);
    // PumpUntil runs the event loop until the simulated sensor's reading shows, or its wait ends.
    ASSERT_TRUE(PumpUntil([&] { return window->GetValueText().find("150.00") != std::string::npos; }))
        << "value field: " << window->GetValueText();
    EXPECT_FALSE(windowtest::SaveScreenshot(*window, "lumetra_from_console").empty());
    EXPECT_TRUE(messages.texts.empty());

    // Exit brings the console back and saves the display's settings.
    window->GetEngine().SetResolution(2);
    wxCommandEvent exit(wxEVT_BUTTON, wxID_OK);
    exit.SetEventObject(window->FindWindow(wxID_OK));
    window->ProcessWindowEvent(exit);
    // Settings are written while the display closes, so the test pumps until the MeasState section
    // appears in the file.
    ASSERT_TRUE(PumpUntil([&] { return IniText().find("[MeasState]") != std::string::npos; }));
    EXPECT_NE(IniText().find("Resolution=2"), std::string::npos);
    EXPECT_FALSE(tool->HasWindow());
}

// Runs `act` on the next chooser, from inside its modal loop.
void AnswerChooser(std::function<void(CSelectUsbDevice&)> act) {
    // CallAfter queues the lambda to run from the event loop, which the chooser's modal loop keeps
    // running, so it finds the chooser once it is shown. act is captured by value because
    // AnswerChooser returns long before it runs.
    wxTheApp->CallAfter([act] {
        CSelectUsbDevice* chooser = nullptr;
        // Scans the top-level windows for a chooser that is shown. The 20 limits the wait in
        // PumpUntil's own unit.
        const bool shown = PumpUntil(
            [&] {
                for (wxWindow* window : wxTopLevelWindows)
                    if ((chooser = dynamic_cast<CSelectUsbDevice*>(window)) && chooser->IsShown())
                        return true;
                return false;
            },
            20);
        if (!shown) {
            ADD_FAILURE() << "no chooser";
            return;
        }
        // The short pump lets the chooser finish showing before act touches it.
        windowtest::Pump(50);
        act(*chooser);
        // Every act must end the modal loop, or the test fails here.
        EXPECT_TRUE(windowtest::EndsModal(*chooser)) << "the chooser stayed open";
    });
}

// Sends the event to the button's own handler chain, so it travels up to the dialog as a real
// click would. The dialog must have a child with that id.
void Press(wxDialog& dialog, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog.FindWindow(id));
    dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(click);
}

// Gives the row indices selected in the chooser's list, empty when none is.
std::vector<int> Chosen(CSelectUsbDevice& chooser) {
    wxArrayInt rows;
    chooser.GetList()->GetSelections(rows);
    return std::vector<int>(rows.begin(), rows.end());
}

TEST_F(LumetraFromConsole, SelectSensorChangesNothingUntilAnotherSensorIsChosen) {
    // The serial 100002 lets the sensor field tell the second sensor apart from the first, which
    // is expected as 100001.
    SimIdentity secondIdentity;
    secondIdentity.serial = "100002";
    auto second = bus->AddSensor(secondIdentity);
    sensor->SetInputPower(150e-6);
    second->SetInputPower(7e-3);
    console = new CTessalyDlg(nullptr, "");
    console->Open();
    windowtest::Pump(100);
    // The display asks at its start: the first sensor.
    AnswerChooser([](CSelectUsbDevice& chooser) {
        chooser.GetList()->SetSelection(0);
        Press(chooser, CSelectUsbDevice::IDOK_BUTTON);
    });
    wxCommandEvent click(wxEVT_BUTTON, IDC_LUMETRA);
    click.SetEventObject(console->FindWindow(IDC_LUMETRA));
    console->ProcessWindowEvent(click);
    auto* tool = dynamic_cast<CZulDisplayDlg*>(console->GetTool(ConsoleTool::Display));
    ASSERT_NE(tool, nullptr);
    CZulDisplayWindow* window = tool->GetWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return window->GetValueText().find("150.00") != std::string::npos; }))
        << "value field: " << window->GetValueText();
    // Select Sensor is enabled only after the display has started, so the test waits for it before
    // using it.
    ASSERT_TRUE(PumpUntil([&] { return window->GetMenuBar()->IsEnabled(ZulDisplayId::kSelectSensor); }, 20));
    // Counts each kRestart the engine reports. It must stay 0 for as long as the same sensor is
    // kept.
    std::atomic<int> restarts{0};
    window->GetEngine().SetStateObserver([&](int state) {
        if (state == CZulDisplayEngine::kRestart) ++restarts;
    });
    auto selectSensor = [&] {
        wxCommandEvent item(wxEVT_MENU, ZulDisplayId::kSelectSensor);
        window->ProcessWindowEvent(item);
    };

    // Each way of leaving the chooser that must keep the current sensor: dismissing it in three
    // ways, and OK either with no row or with the row already in use.
    const struct {
        const char* how;
        std::function<void(CSelectUsbDevice&)> end;
    } keep[] = {
        {"Escape",
         [](CSelectUsbDevice& chooser) {
             // Without a window manager the keys go to the window under the pointer.
             wxUIActionSimulator keys;
             const wxRect list = chooser.GetList()->GetScreenRect();
             keys.MouseMove(list.GetLeft() + list.GetWidth() / 2, list.GetTop() + list.GetHeight() / 2);
             // The pointer sits on the list and the chooser is raised, so the Escape typed after
             // the pump reaches the chooser.
             chooser.Raise();
             windowtest::Pump(50);
             keys.Char(WXK_ESCAPE);
         }},
        {"Cancel", [](CSelectUsbDevice& chooser) { Press(chooser, wxID_CANCEL); }},
        {"close box", [](CSelectUsbDevice& chooser) { chooser.Close(); }},
        {"OK with no row, then Cancel",
         [](CSelectUsbDevice& chooser) {
             // OK with no row selected raises the No item selected message and leaves the chooser
             // open, so Cancel then has to end it.
             chooser.GetList()->DeselectAll();
             Press(chooser, CSelectUsbDevice::IDOK_BUTTON);
             Press(chooser, wxID_CANCEL);
         }},
        {"OK on the sensor in use",
         [](CSelectUsbDevice& chooser) { Press(chooser, CSelectUsbDevice::IDOK_BUTTON); }},
    };
    for (const auto& c : keep) {
        SCOPED_TRACE(c.how);
        std::vector<int> preselected;
        bool answered = false;
        // answered is set inside the modal loop. selectSensor returns only after the chooser ends,
        // so the assert holds whenever the chooser appeared.
        AnswerChooser([&](CSelectUsbDevice& chooser) {
            preselected = Chosen(chooser);
            c.end(chooser);
            answered = true;
        });
        selectSensor();
        ASSERT_TRUE(answered);
        // The chooser opens with the sensor in use, row 0, already selected.
        EXPECT_EQ(preselected, std::vector<int>{0}) << "the sensor in use comes chosen";
        // The readings go on from the same sensor.
        const std::uint32_t readings = window->GetEngine().GetReadingCount();
        // Over two new readings after the chooser closes show the measurement went on without a
        // restart.
        ASSERT_TRUE(PumpUntil([&] { return window->GetEngine().GetReadingCount() > readings + 2; }, 20));
        EXPECT_EQ(restarts.load(), 0);
        EXPECT_NE(window->GetValueText().find("150.00"), std::string::npos) << window->GetValueText();
        EXPECT_NE(window->Field(DisplayField::kSensor).GetText().find("100001"), std::string::npos);
    }
    // Only the OK-with-no-row case gives this message.
    EXPECT_TRUE(messages.Saw("No item selected !"));
    EXPECT_FALSE(windowtest::SaveScreenshot(*window, "lumetra_sensor_kept").empty());

    // Another sensor: the dialogue starts again on it.
    AnswerChooser([](CSelectUsbDevice& chooser) {
        // Row 0 comes preselected, so it is cleared before row 1 is chosen, leaving only the
        // second sensor selected.
        chooser.GetList()->DeselectAll();
        chooser.GetList()->SetSelection(1);
        Press(chooser, CSelectUsbDevice::IDOK_BUTTON);
    });
    selectSensor();
    // Choosing the other sensor restarts the dialogue exactly once.
    EXPECT_EQ(restarts.load(), 1);
    // The second sensor's 7e-3 W shows as 7.000.
    ASSERT_TRUE(PumpUntil([&] { return window->GetValueText().find("7.000") != std::string::npos; }))
        << window->GetValueText();
    EXPECT_TRUE(PumpUntil(
        [&] { return window->Field(DisplayField::kSensor).GetText().find("100002") != std::string::npos; }));
}

TEST_F(LumetraFromConsole, VzulSwitchOpensTheDisplay) {
    // With the VZUL switch text the display opens as soon as the console does, without any click.
    console = new CTessalyDlg(nullptr, "VZUL");
    console->Open();
    windowtest::Pump(100);
    auto* tool = dynamic_cast<CZulDisplayDlg*>(console->GetTool(ConsoleTool::Display));
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(tool->HasWindow());
}

// The console's settings file numbers the placement and font sections in
// the order the tools store them: the display stores its settings, its
// simulation with that window's placement, its field colours and refresh
// period and nothing else, so the windows after it take the next numbers.
TEST_F(LumetraFromConsole, TheDisplayStoresItsSettingsAndTheNextWindowsNumbersFollow) {
    console = new CTessalyDlg(nullptr, "");
    console->Open();
    windowtest::Pump(100);
    ASSERT_TRUE(console->SaveSettings());

    CIniSections file;
    // Reads back the file just saved, from the settings path the fixture provides.
    ASSERT_TRUE(file.Read(iniPath.string()));
    std::vector<std::string> names;
    for (std::size_t i = 0; i < file.GetSize(); ++i) names.push_back(file[i].name);
    const auto display = std::find(names.begin(), names.end(), "MeasState");
    ASSERT_NE(display, names.end());
    // Counts the sections before MeasState whose names start with prefix. rfind(prefix, 0) == 0 is
    // a starts-with test.
    const auto numbered = [&](const char* prefix) {
        return std::count_if(names.begin(), display,
                             [&](const std::string& name) { return name.rfind(prefix, 0) == 0; });
    };
    // Numbered sections carry a five-digit zero-padded number, for example Resize and 3 give
    // Resize00003.
    const auto section = [](const char* prefix, long number) { return FormatC("%s%05ld", prefix, number); };
    // If two Resize sections come before the display, the display's placement must be Resize00003
    // and the next window's Resize00004.
    const long resize = numbered("Resize"), font = numbered("Font");
    // The display, then the USB debug window's pane font and placement.
    const std::vector<std::string> expected{"MeasState",
                                            "Simulation",
                                            section("Resize", resize + 1),
                                            "Display",
                                            section("Font", font + 1),
                                            section("Resize", resize + 2)};
    // Keeps the slice below from reaching past the end of names.
    ASSERT_GE(names.end() - display, static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(std::vector<std::string>(display, display + static_cast<std::ptrdiff_t>(expected.size())),
              expected);

    std::vector<std::string> keys;
    for (const KEY_STRUCT& key : file.Find("Display")->keys) keys.push_back(key.key);
    std::vector<std::string> expectedKeys;
    // FontColor000 through FontColor013, fourteen colour keys, then RefreshRate, in this order and
    // with no other key.
    for (int i = 0; i <= 13; ++i) expectedKeys.push_back(FormatC("FontColor%03d", i));
    expectedKeys.push_back("RefreshRate");
    EXPECT_EQ(keys, expectedKeys);
}

}  // namespace
