// The terminal as the console opens it: by its button and by the TERMINAL
// switch, over the simulated sensor, and back to the console on O&K.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>

#include "AppPaths.h"
#include "CIniFile.h"
#include "CTessalyDlg.h"
#include "ConsoleIds.h"
#include "MachineSettings.h"
#include "TerminalDlg.h"
#include "console_settings_folder.h"
#include "gui_terminal_support.h"
#include "support/WindowTest.h"
#include "simsensor/SimUsbBus.h"
#include "ui_test_support.h"

namespace {

using namespace std::chrono_literals;

using windowtest::PumpUntil;

// Sends a button event for the child with this id through that child's own handler, as a press
// would, without moving the mouse or needing the window on screen.
void Click(wxWindow* window, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(window->FindWindow(id));
    window->FindWindow(id)->GetEventHandler()->ProcessEvent(event);
}

// Each test gets a settings folder, a machine file holding an empty Config entry, and the
// simulated bus as USB backend; a test opens the console itself and TearDown destroys it.
class TerminalFromConsole : public uitest::ConsoleSettingsFolder {
protected:
    void SetUp() override {
        ConsoleSettingsFolder::SetUp();
        uitest::WriteText(machineFile, "Config=\n");
        SetUsbBackend(bus);
    }
    void TearDown() override {
        // Pumping until no events remain lets the destroyed console finish going before the USB
        // backend is removed and the folder torn down.
        if (console) {
            console->Destroy();
            PumpUntil([] { return !wxTheApp->HasPendingEvents(); });
        }
        SetUsbBackend(nullptr);
        ConsoleSettingsFolder::TearDown();
    }
    void OpenConsole(const std::string& commandLine) {
        console = new CTessalyDlg(nullptr, commandLine);
        ASSERT_TRUE(console->Open());
    }
    CTerminalDlg* Terminal() const {
        // Null while the console holds no terminal tool, or when the tool it returns is not a
        // CTerminalDlg.
        return dynamic_cast<CTerminalDlg*>(console->GetTool(ConsoleTool::Terminal));
    }

    // Members start in declaration order, so the clock exists before the bus that uses it, and the
    // bus before the sensor added to it.
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimSensor> sensor = bus->AddSensor();
    CTessalyDlg* console = nullptr;
};

TEST_F(TerminalFromConsole, ButtonOpensTheTerminalAndOkBringsTheConsoleBack) {
    OpenConsole("");
    Click(console, IDC_TERMINAL);
    ASSERT_NE(Terminal(), nullptr);
    // The tool can have a window before it is shown, so both are awaited.
    ASSERT_TRUE(PumpUntil([&] { return Terminal()->HasWindow() && Terminal()->GetWindow()->IsShown(); }));
    CTerminalWindow* window = Terminal()->GetWindow();
    EXPECT_EQ(window->GetTitle(), "USB terminal");
    // A fresh installation: the output keeps its own colours.
    EXPECT_EQ(window->FindWindow(TerminalId::kOutput)->GetBackgroundColour(), wxColour(0xDF, 0xF4, 0xFF));

    Click(window, TerminalId::kSend);
    // Send is clicked with nothing typed; the reply line expected shows the sensor answered *idn?
    // without error.
    ASSERT_TRUE(PumpUntil([&] {
        return window->GetOutputText().find("R;Errcde:000 NO ERROR;Cmd:(11/ 3) *idn?;") != std::string::npos;
    })) << window->GetOutputText();
    // Refresh and Update repaint the window now, so the screenshot shows the reply just received.
    window->Refresh();
    window->Update();
    EXPECT_FALSE(windowtest::SaveScreenshot(*window, "terminal_from_console").empty());

    Click(window, TerminalId::kOk);
    // The console only reappears after the terminal's window is gone, and it comes back at the
    // size of its own console rectangle.
    ASSERT_TRUE(PumpUntil([&] { return !Terminal()->HasWindow() && console->IsShown(); }));
    EXPECT_EQ(console->GetSize(), console->GetConsoleRect().GetSize());
    // Closing a tool saves the settings, the terminal's among them.
    EXPECT_NE(IniText().find("[Terminal]"), std::string::npos);
}

TEST_F(TerminalFromConsole, TerminalSwitchOpensItAtStart) {
    OpenConsole("TERMINAL");
    ASSERT_NE(Terminal(), nullptr);
    EXPECT_TRUE(PumpUntil([&] { return Terminal()->HasWindow(); }));
}

// The typed lines are as readable as the replies, fresh and after a save:
// both at the 10 points they ask for.
TEST_F(TerminalFromConsole, InputFontIsAsLargeAsTheOutputFont) {
    // The second pass uses the console opened at the end of the first, which reads the settings
    // the first pass saved on closing.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "fresh settings" : "settings saved by the first run");
        if (run == 0) {
            OpenConsole("");
        }
        Click(console, IDC_TERMINAL);
        ASSERT_TRUE(PumpUntil([&] { return Terminal()->HasWindow() && Terminal()->GetWindow()->IsShown(); }));
        CTerminalWindow* window = Terminal()->GetWindow();
        const wxFont input = window->FindWindow(TerminalId::kInput)->GetFont();
        const wxFont output = window->FindWindow(TerminalId::kOutput)->GetFont();
        // Equal pixel heights show both fields are drawn alike, and 14 pixels is the least
        // accepted for 10 points.
        EXPECT_EQ(input.GetPixelSize().y, output.GetPixelSize().y);
        EXPECT_GE(input.GetPixelSize().y, 14);
        EXPECT_EQ(input.GetPointSize(), 10);
        EXPECT_EQ(output.GetPointSize(), 10);
        if (run == 0) {
            window->Refresh();
            window->Update();
            EXPECT_FALSE(windowtest::SaveScreenshot(*window, "terminal_fonts").empty());
        }
        Click(window, TerminalId::kOk);
        ASSERT_TRUE(PumpUntil([&] { return !Terminal()->HasWindow(); }));
        if (run == 0) {
            // A new console reads the settings the first one wrote.
            console->Destroy();
            PumpUntil([] { return !wxTheApp->HasPendingEvents(); });
            SaveAndReopen();
            OpenConsole("");
        }
    }
}

// Help > Contents of the terminal is the console's help: a viewer that
// starts and gives up is reported as one that cannot start.
TEST_F(TerminalFromConsole, HelpContentsReportsAViewerThatGivesUp) {
    // A help file that exists, named in the settings, so the failure can only come from the
    // viewer.
    const std::string help = (folder / "help.hlp").string();
    uitest::WriteText(help, "help");
    IniWriteString("Ardeno", "HelpFilePath", help);
    OpenConsole("");
    Click(console, IDC_TERMINAL);
    ASSERT_TRUE(PumpUntil([&] { return Terminal()->HasWindow() && Terminal()->GetWindow()->IsShown(); }));
    bool reported = false;
    {
        // While tools is in scope, its environment is in force; the 4 given here is the status the
        // expected message reports for xdg-open.
        const termtest::EditorEnvironment tools(4);
        Terminal()->GetWindow()->RunCommand(TerminalId::kHelpContents);
        // The wait stays inside the block so the environment still holds when the viewer runs.
        reported = PumpUntil([&] { return !messages.texts.empty(); }, 10);
    }
    ASSERT_TRUE(reported);
    EXPECT_EQ(messages.texts[0],
              "The help file '" + help + "' could not be opened.\nxdg-open ended with status 4.");
    EXPECT_EQ(messages.captions[0], "Error");
}

}  // namespace
