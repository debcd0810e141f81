// The firmware update and USB debug windows on a virtual display over a
// simulated sensor in real time: the progress bar moves, the final log
// shows, the debug window's menu reaches its commands, and a screenshot goes
// into the build folder. The toolkit is started by the console's GUI test
// main.
//
// Other GUI test programs share the display and the processor: nothing here
// waits for focus or a moment in time, every wait is bounded and says what
// it waited for, message boxes are recorded instead of shown, and a
// watchdog ends a test that hangs anyway with the step it hung in.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "ArdenoDlg.h"
#include "CCommandSwitches.h"
#include "CUsbLayer.h"
#include "DebugDlg.h"
#include "help_menu_test_support.h"
#include "MessageBox.h"
#include "simsensor/SimUsbBus.h"
#include "update/DebugCommands.h"

// In gui_firmware_update_wmhints.cpp, apart from the toolkit's headers.
int AsksForCloseBox(const std::string& title);

namespace {

using windowtest::Pump;
using windowtest::PumpUntil;

// Ends the program with the step it is in when a test takes far longer than
// it may: a hang then reads as a failure with a reason, not as a time-out.
class Watchdog {
public:
    explicit Watchdog(int seconds) : m_thread([this, seconds] { Watch(seconds); }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void Step(const char* step) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_step = step;
    }

private:
    void Watch(int seconds) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) return;
        std::fprintf(stderr, "The test hung for %d s while: %s\n", seconds, m_step.c_str());
        std::fflush(stderr);
        std::_Exit(2);
    }
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::string m_step = "setting up";
    std::thread m_thread;
};

// What the window shows once it has drawn itself.
bool Screenshot(wxWindow* window, const std::string& name) {
    window->Raise();
    window->Refresh();
    window->Update();
    Pump(20);
    return !windowtest::SaveScreenshot(*window, name).empty();
}

class ConsoleRecorder : public CMessageWindow {
public:
    bool IsWindow() const override { return true; }
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({message, wParam, lParam});
    }
    void SetTimer(int, unsigned) override {}
    void KillTimer(int) override {}
    struct Message {
        unsigned id;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    std::mutex mutex;
    std::vector<Message> messages;
};

// Message boxes would wait for a click: they are written down instead.
class BoxRecorder : public CMessageBox {
public:
    MbResult Show(const std::string& text, const std::string& caption, MbButtons, MbIcon) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_shown += caption + ": " + text + "\n";
        return MbResult::Ok;
    }
    std::string Shown() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_shown;
    }

private:
    mutable std::mutex m_mutex;
    std::string m_shown;
};

struct UpdateWindows : ::testing::Test {
    Watchdog watchdog{200};
    BoxRecorder boxes;
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>();
    std::shared_ptr<SimSensor> sensor = bus->AddSensor();
    ConsoleRecorder console;
    CCommandSwitches switches;
    std::unique_ptr<CUsbLayer> link;
    wxFrame* frame = nullptr;

    void SetUp() override {
        // The sensor takes seconds to come back after each switch, so the bar
        // stays at 90 long enough to be seen however busy the machine is.
        SimTiming timing;
        timing.reattachMs = 4000;
        sensor->SetTiming(timing);
        SetMessageBox(&boxes);
        SetUsbBackend(bus);
        link = std::make_unique<CUsbLayer>(&console);
        frame = new wxFrame(nullptr, wxID_ANY, "ZUL Control Console", wxPoint(20, 20), wxSize(200, 120));
        frame->Show();
    }
    void TearDown() override {
        watchdog.Step("tearing down");
        frame->Destroy();
        Pump(100);
        link.reset();
        SetUsbBackend(nullptr);
        SetMessageBox(nullptr);
    }
    // The update window over the console stand-in, `file` chosen.
    CArdenoWindow* OpenUpdateWindow(CArdenoDlg& tool, const std::string& file) {
        tool.Attach({&console, link.get(), &switches, false});
        if (!tool.CreateToolWindow(frame)) return nullptr;
        CArdenoWindow* window = tool.GetWindow();
        window->ChooseFile(std::string(UPDATE_TEST_DATA_DIR) + "/" + file);
        window->Move(40, 40);
        return window;
    }
};

TEST_F(UpdateWindows, FirmwareUpdateShowsProgressAndTheFinalLog) {
    CArdenoDlg tool;
    CArdenoWindow* window = OpenUpdateWindow(tool, "sample.zul");
    ASSERT_NE(window, nullptr);
    Pump(50);
    EXPECT_EQ(window->GetStatePaneText(), "Click 'Start' to write 'sample.zul'\n");

    watchdog.Step("updating");
    window->Start();
    EXPECT_FALSE(frame->IsEnabled()) << "the console is disabled while the update runs";
    // The bar runs up to 90 with the image manifested and the sensor reset;
    // the sensor's return then brings it back to 0.
    const auto shows = [&](const char* text) {
        return window->GetStatePaneText().find(text) != std::string::npos;
    };
    ASSERT_TRUE(PumpUntil([&] {
        return window->GetGaugeValue() == 90 && shows("*** Do not unplug the device ***");
    })) << "bar at "
        << window->GetGaugeValue() << ", boxes: " << boxes.Shown() << "pane:\n"
        << window->GetStatePaneText();
    watchdog.Step("taking the screenshot");
    EXPECT_TRUE(Screenshot(window, "gui_update_progress"));
    watchdog.Step("waiting for the sensor's return");
    ASSERT_TRUE(PumpUntil([&] { return shows("It is now safe to unplug the device"); }))
        << "boxes: " << boxes.Shown() << "pane:\n"
        << window->GetStatePaneText();
    EXPECT_EQ(window->GetGaugeValue(), 0);
    EXPECT_EQ(window->GetUpdate().GetOutcome(), CFirmwareUpdate::Outcome::Success);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_EQ(
        window->GetStatePaneText(),
        "sample.zul...\nActivating bootloader ...\nWriting file ...\nWriting finished\nChecksum OK\n"
        "Erasing ...\nErasing finished\nProgramming ...\nResetting device...\nWaiting for device reset...\n"
        "\n*** Do not unplug the device ***\n\nDevice <ZUL> serial <100001> is active\n"
        "Programming finished!\nIt is now safe to unplug the device\n");
    EXPECT_EQ(boxes.Shown(), "");

    watchdog.Step("closing");
    window->CloseTool();
    Pump(100);
    EXPECT_FALSE(tool.HasWindow());
}

// A click as the user makes it: the pointer to the button's middle, the
// button pressed and released through XTEST.
void Click(wxWindow* button) {
    wxUIActionSimulator mouse;
    const wxRect rect = button->GetScreenRect();
    mouse.MouseMove(rect.GetPosition() + wxPoint(rect.width / 2, rect.height / 2));
    Pump(50);
    mouse.MouseClick();
}

// Abort while the sensor programs, then Start again: the pane says the
// update was aborted, the bar is back at 0, and the next update finds the
// sensor in its boot loader and succeeds. While an update runs the window
// refuses to close.
TEST_F(UpdateWindows, StartAfterAbortSucceeds) {
    SimTiming timing;
    timing.reattachMs = 1000;
    timing.programMs = 5000;
    sensor->SetTiming(timing);
    CArdenoDlg tool;
    CArdenoWindow* window = OpenUpdateWindow(tool, "sample.zul");
    ASSERT_NE(window, nullptr);
    window->Raise();
    ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
    Pump(100);
    const auto shows = [&](const char* text) {
        return window->GetStatePaneText().find(text) != std::string::npos;
    };
    const CFirmwareUpdate& update = window->GetUpdate();

    watchdog.Step("programming");
    Click(window->FindWindow(ArdenoId::kStart));
    ASSERT_TRUE(PumpUntil([&] { return shows("Programming ..."); }))
        << "boxes: " << boxes.Shown() << "pane:\n"
        << window->GetStatePaneText();
    // The sensor stays busy programming while its percent climbs.
    SimFaults busy;
    busy.busyUntilMs = ~std::uint64_t{0};
    sensor->SetFaults(busy);
    ASSERT_TRUE(PumpUntil([&] { return window->GetGaugeValue() >= 45; })) << window->GetGaugeValue();
    EXPECT_TRUE(PumpUntil([&] { return AsksForCloseBox(CArdenoDlg::kTitle) == 0; }, 10))
        << "a close box while the update runs";
    // Where a window manager shows one all the same, closing is refused.
    EXPECT_FALSE(window->Close()) << "closed while the update runs";
    EXPECT_TRUE(tool.HasWindow());

    watchdog.Step("aborting");
    Click(window->FindWindow(ArdenoId::kAbort));
    ASSERT_TRUE(PumpUntil([&] { return shows("Update aborted !"); })) << window->GetStatePaneText();
    EXPECT_EQ(window->GetGaugeValue(), 0);
    EXPECT_EQ(update.GetOutcome(), CFirmwareUpdate::Outcome::Failed);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(PumpUntil([&] { return AsksForCloseBox(CArdenoDlg::kTitle) == 1; }, 10));
    EXPECT_TRUE(Screenshot(window, "gui_update_aborted"));

    watchdog.Step("starting again");
    sensor->SetFaults(SimFaults());
    Click(window->FindWindow(ArdenoId::kStart));
    ASSERT_TRUE(PumpUntil([&] { return !shows("Update aborted !"); })) << "Start was not taken";
    ASSERT_TRUE(PumpUntil(
        [&] { return update.GetOutcome() != CFirmwareUpdate::Outcome::None && !update.IsRunning(); }));
    EXPECT_EQ(update.GetOutcome(), CFirmwareUpdate::Outcome::Success)
        << "boxes: " << boxes.Shown() << "pane:\n"
        << window->GetStatePaneText();
    ASSERT_TRUE(PumpUntil([&] { return shows("It is now safe to unplug the device"); }))
        << window->GetStatePaneText();
    EXPECT_EQ(window->GetGaugeValue(), 0);
    EXPECT_EQ(boxes.Shown(), "");
    window->CloseTool();
    Pump(100);
}

// The window's Help menu is the console's: its items, chosen in the window,
// reach the console through the tool's context, as the console's own menu
// items reach its window.
TEST_F(UpdateWindows, HelpMenuReachesTheConsole) {
    CArdenoDlg tool;
    CToolContext context{&console, link.get(), &switches, false};
    context.helpCommand = [this](int command) {
        wxCommandEvent chosen(wxEVT_MENU, WxMenuId(command));
        frame->ProcessWindowEvent(chosen);
    };
    tool.Attach(context);
    ASSERT_TRUE(tool.CreateToolWindow(frame));
    CArdenoWindow* window = tool.GetWindow();
    EXPECT_EQ(windowtest::MenuLabels(*window), std::vector<std::string>{"&Help: &Contents, &About"});
    EXPECT_EQ(windowtest::HelpCommandsReachingTheConsole(*window),
              (std::vector<int>{ConsoleHelp::kContents, ConsoleHelp::kAbout}));
    window->CloseTool();
    Pump(100);
}

// The menu as the user sees it, each item reaching its command.
TEST_F(UpdateWindows, DebugWindowShowsTheLinksLog) {
    ASSERT_EQ(link->Initialize(nullptr, false), 1);
    CDebugDlg tool;
    tool.Attach({&console, link.get(), &switches, false});
    ASSERT_TRUE(tool.CreateToolWindow(frame));
    CDebugWindow* window = tool.GetWindow();
    ASSERT_NE(window, nullptr);

    wxMenuBar* bar = window->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 2u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&USB functions");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Options");
    std::vector<std::string> labels;
    for (const wxMenuItem* item : bar->GetMenu(0)->GetMenuItems())
        labels.push_back(item->GetItemLabel().utf8_string());
    for (const wxMenuItem* item : bar->GetMenu(1)->GetMenuItems())
        labels.push_back(item->GetItemLabel().utf8_string());
    EXPECT_EQ(labels, (std::vector<std::string>{"&Scan",
                                                "&Read Driver Info",
                                                "&Device Descriptor",
                                                "&Configuration Descriptor",
                                                "Rese&t Device",
                                                "&Pipe Infos",
                                                "&Open Device",
                                                "Close Device",
                                                "Reset All Re&quest",
                                                "Set Device Clear",
                                                "&Get Download Status DL OK",
                                                "G&et Download Status CS OK",
                                                "Get &Manifestation Status Era.",
                                                "Get Manifestation Status Prg.",
                                                "Get Manifestation Status Man.",
                                                "Get Manifestation Status Pro.",
                                                "Try Undefined String Desc.",
                                                "Get HW Version",
                                                "Start &Bootloader",
                                                "Start &Application",
                                                "&Clear Window",
                                                "&Font",
                                                "&Backgr.Color"}));

    // Chosen from the menu, as a click sends it.
    const auto choose = [&](int menu, const char* label) {
        const int id = bar->GetMenu(menu)->FindItem(label);
        ASSERT_NE(id, wxNOT_FOUND) << label;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(window);
        window->ProcessWindowEvent(event);
    };
    watchdog.Step("running menu commands");
    choose(0, "Configuration Descriptor");
    choose(0, "Get HW Version");
    ASSERT_TRUE(PumpUntil([&] {
        return window->GetLogText().find("Endpoint Descriptor:") != std::string::npos;
    })) << "boxes: "
        << boxes.Shown() << "log:\n"
        << window->GetLogText();
    const std::string log = window->GetLogText();
    EXPECT_NE(log.find("Configuration Descriptor:\nbLength            :   09\n"), std::string::npos) << log;
    EXPECT_NE(log.find("HW version    : 1.02\n"), std::string::npos) << log;
    choose(1, "Clear Window");
    EXPECT_EQ(window->GetLogText(), "");
    EXPECT_EQ(boxes.Shown(), "");
    window->Destroy();
    Pump(100);
}

}  // namespace
