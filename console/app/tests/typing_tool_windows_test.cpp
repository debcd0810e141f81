// The tool windows as a user at the keyboard meets them, opened from the
// console as its buttons and switches open them, keys typed through the
// display's input focus: Enter and Escape as a dialog takes them, F1 in every
// window and side dialog of the tools, and a focus that never rests on a
// disabled control.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ArdenoDlg.h"
#include "CTessalyDlg.h"
#include "ConsoleIds.h"
#include "DebugDlg.h"
#include "ProcessLauncher.h"
#include "TerminalDlg.h"
#include "UpdateSundrelDlg.h"
#include "ZulCalibration.h"
#include "ZulDisplayDlg.h"
#include "support/WindowTest.h"
#include "typing_console_fixture.h"
#include "ui_test_support.h"

namespace {

using windowtest::FocusTo;
using windowtest::Pump;
using windowtest::PumpUntil;

// The window (or the one of its descendants) that holds the keyboard focus.
bool HasFocus(const wxWindow& window) {
    // Walks from the focused window up through GetParent, so the check holds when the focus is on
    // the window itself or on anything whose parent chain reaches it; with no focus anywhere the
    // loop never runs and the answer is false.
    for (const wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
        if (focus == &window) return true;
    return false;
}

// Returns the first top-level window whose label equals the title and that is shown on screen, or
// null when there is none; a hidden window with the same title is passed over. The cast is static
// because the list holds plain windows.
wxTopLevelWindow* ShownWindowTitled(const wxString& title) {
    for (wxWindow* window : wxTopLevelWindows)
        if (window->GetLabel() == title && window->IsShownOnScreen())
            return static_cast<wxTopLevelWindow*>(window);
    return nullptr;
}

// Each case starts with a help file on disk, the settings pointing at it, and a process launcher
// that records every command line in launched instead of starting a viewer. The F1 checks read
// that record.
class ToolWindowKeys : public typingtest::TypingConsole {
protected:
    void SetUp() override {
        // The base setup runs first, because folder is used only after it.
        TypingConsole::SetUp();
        help = (folder / "help.hlp").string();
        uitest::WriteText(help, "help");
        IniWriteString("Ardeno", "HelpFilePath", help);
        // Instead of the desktop's viewer.
        SetProcessLauncher([this](const std::vector<std::string>& argv) {
            // Every launch is kept in order, so the checks below look at the first one.
            launched.push_back(argv);
            return 4242L;
        });
    }
    // F1 typed where the focus is: the console's help file opens.
    bool TypedF1OpensTheHelp() {
        // Cleared first so that a launch left over from an earlier F1 cannot satisfy this check.
        launched.clear();
        // The key goes wherever the keyboard focus is, so callers must place the focus before this
        // runs.
        wxUIActionSimulator().Char(WXK_F1);
        // Passes only if something was launched within the limit and the first launch is xdg-open
        // with the configured help file; any later launches are not checked.
        return PumpUntil([&] { return !launched.empty(); }, 20) &&
               launched[0] == std::vector<std::string>{"xdg-open", help};
    }
    // Fails without typing anything when the focus cannot be moved to the window.
    bool F1OpensTheHelp(wxWindow& window) { return FocusTo(window) && TypedF1OpensTheHelp(); }
    // A control of the window that takes keys has the focus.
    static bool HasLiveFocus(wxWindow& window) {
        // Looks at the focused control itself: a disabled control inside the window fails this,
        // even though HasFocus alone would accept it.
        const wxWindow* focus = wxWindow::FindFocus();
        return focus && focus->IsEnabled() && HasFocus(window);
    }

    std::string help;
    std::vector<std::vector<std::string>> launched;
};

// The combo box is tried before the text control; any other kind of control yields an empty
// string, the same as an empty field.
std::string TextOf(wxWindow* control) {
    if (auto* combo = dynamic_cast<wxComboBox*>(control)) return combo->GetValue().utf8_string();
    if (auto* text = dynamic_cast<wxTextCtrl*>(control)) return text->GetValue().utf8_string();
    return std::string();
}

// Enter in a file field takes the typed name and the window stays; Enter
// on a focused button presses it; Enter elsewhere is OK; Escape is Cancel.
TEST_F(ToolWindowKeys, EnterAndEscapeAsADialogTakesThem) {
    using Check = std::function<bool(CTessalyDlg&, wxWindow&)>;
    // Shorthand for the checks below, which cast the tool to its concrete dialog type.
    const auto tool = [](CTessalyDlg& c, ConsoleTool which) { return c.GetTool(which); };
    // When closes is false, done must be set, because it is called without a null check; when
    // closes is true, done may be null and then only the closing is checked.
    const struct Case {
        const char* what;
        const char* commandLine;
        ConsoleTool tool;
        int control;
        const char* typed;  // into the emptied control first
        int key;
        bool closes;
        Check done;  // holds once the key has had its effect
    } cases[] = {
        {"firmware file field", "", ConsoleTool::FirmwareUpdate, ArdenoId::kFile, "typed.zul", WXK_RETURN,
         false,
         [&](CTessalyDlg& c, wxWindow& w) {
             // The typed name must reach the dialog's path, and the state pane must show it, while
             // the window stays open.
             return static_cast<CArdenoDlg*>(tool(c, ConsoleTool::FirmwareUpdate))->FilePath() ==
                        "typed.zul" &&
                    static_cast<CArdenoWindow&>(w).GetStatePaneText().find("to write 'typed.zul'") !=
                        std::string::npos;
         }},
        {"firmware state pane", "", ConsoleTool::FirmwareUpdate, ArdenoId::kStatePane, "", WXK_RETURN, true,
         nullptr},
        {"firmware file field, Escape", "", ConsoleTool::FirmwareUpdate, ArdenoId::kFile, "", WXK_ESCAPE,
         true, nullptr},
        {"S-parameter file field", "", ConsoleTool::SParameterUpdate, SParameterId::kSParamFile, "typed.s2p",
         WXK_RETURN, false,
         [](CTessalyDlg&, wxWindow& w) {
             return static_cast<CUpdateSundrelWindow&>(w).GetUpdate().Inputs().sParamFile == "typed.s2p";
         }},
        {"S-parameter mnemonic", "", ConsoleTool::SParameterUpdate, SParameterId::kMnemonic, "ATT",
         WXK_RETURN, true,
         [&](CTessalyDlg& c, wxWindow&) {
             // Enter here is OK: the window closes and the typed mnemonic is kept.
             return static_cast<CUpdateSundrelDlg*>(tool(c, ConsoleTool::SParameterUpdate))
                        ->Inputs()
                        .mnemonic == "ATT";
         }},
        {"S-parameter mnemonic, Escape", "", ConsoleTool::SParameterUpdate, SParameterId::kMnemonic, "XYZ",
         WXK_ESCAPE, true,
         [&](CTessalyDlg& c, wxWindow&) {
             // Escape is Cancel: the window closes and the typed mnemonic is dropped.
             return static_cast<CUpdateSundrelDlg*>(tool(c, ConsoleTool::SParameterUpdate))
                        ->Inputs()
                        .mnemonic != "XYZ";
         }},
        {"terminal command file", "", ConsoleTool::Terminal, TerminalId::kCommandFile, "commands.txt",
         WXK_RETURN, false,
         [](CTessalyDlg&, wxWindow& w) {
             return static_cast<CTerminalWindow&>(w).Logic().CommandFileName() == "commands.txt";
         }},
        {"terminal input lines", "", ConsoleTool::Terminal, TerminalId::kInput, "*rst", WXK_RETURN, false,
         [](CTessalyDlg&, wxWindow& w) { return TextOf(w.FindWindow(TerminalId::kInput)) == "*rst\n"; }},
        {"terminal Clear button", "", ConsoleTool::Terminal, TerminalId::kClearOutput, "", WXK_RETURN, false,
         [](CTessalyDlg&, wxWindow& w) { return static_cast<CTerminalWindow&>(w).GetOutputText().empty(); }},
        {"terminal output pane", "", ConsoleTool::Terminal, TerminalId::kOutput, "", WXK_RETURN, true,
         nullptr},
        {"calibration file field", "CALIB=8062", ConsoleTool::Calibration, CalibrationId::kReadFile,
         "cal.bin", WXK_RETURN, false,
         [](CTessalyDlg&, wxWindow& w) {
             return TextOf(w.FindWindow(CalibrationId::kReadFile)) == "cal.bin";
         }},
        {"calibration file field, Escape", "CALIB=8062", ConsoleTool::Calibration, CalibrationId::kReadFile,
         "", WXK_ESCAPE, true, nullptr},
        {"debug log pane", "DEBUG", ConsoleTool::Debug, DebugId::kLogPane, "", WXK_RETURN, true, nullptr},
        {"debug log pane, Escape", "DEBUG", ConsoleTool::Debug, DebugId::kLogPane, "", WXK_ESCAPE, true,
         nullptr},
    };
    // Every case opens a fresh console and destroys it at the end, so no focus, text or window is
    // carried from one case into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenConsole(c.commandLine);
        // With a switch line, the console opens the tool by itself; otherwise OpenTool opens it
        // the way its button does. Either way, window is taken from the tool again below.
        wxTopLevelWindow* window = *c.commandLine ? nullptr : OpenTool(c.tool);
        CConsoleTool* tool = console->GetTool(c.tool);
        ASSERT_TRUE(
            PumpUntil([&] { return tool->HasWindow() && tool->GetToolWindow()->IsShownOnScreen(); }, 20));
        window = static_cast<wxTopLevelWindow*>(tool->GetToolWindow());
        wxWindow* control = window->FindWindow(c.control);
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(FocusTo(*control));
        wxUIActionSimulator keys;
        if (*c.typed) {
            // ChangeValue empties the field without a change event, so only the simulated typing
            // acts as user input.
            if (auto* combo = dynamic_cast<wxComboBox*>(control)) combo->ChangeValue("");
            if (auto* text = dynamic_cast<wxTextCtrl*>(control)) text->ChangeValue("");
            keys.Text(c.typed);
            // Typing must have fully arrived before the key is sent; otherwise the key could act
            // on a half-typed name.
            ASSERT_TRUE(PumpUntil([&] { return TextOf(control) == c.typed; }, 20)) << TextOf(control);
        }
        keys.Char(c.key);
        // For a closing key, done then checks what the close left behind in the tool.
        if (c.closes) {
            EXPECT_TRUE(PumpUntil([&] { return !tool->HasWindow(); }, 20)) << "the window stayed";
            if (c.done) {
                EXPECT_TRUE(c.done(*console, *window));
            }
        } else {
            // Calls done without a null check, so every case that keeps its window open needs one.
            EXPECT_TRUE(PumpUntil([&] { return c.done(*console, *window); }, 20)) << "the key had no effect";
            // A key typed after it reaches the field only while the window stays.
            if (dynamic_cast<wxComboBox*>(control) || dynamic_cast<wxTextCtrl*>(control)) {
                // Proves that the window still takes keys after Enter. For the terminal input,
                // "*rst\n" then gains a trailing 'z'.
                keys.Char('z');
                EXPECT_TRUE(PumpUntil(
                    [&] {
                        return tool->HasWindow() && !TextOf(control).empty() && TextOf(control).back() == 'z';
                    },
                    20));
            }
            EXPECT_TRUE(tool->HasWindow()) << "the window closed";
        }
        // No Enter or Escape in a tool window may end the console itself.
        EXPECT_FALSE(console->IsEnded());
        console.reset();
    }
}

// F1 in a tool window, or in one of the tools' side dialogs (modeless or
// modal), opens the console's help as F1 on the console does.
TEST_F(ToolWindowKeys, F1InEverySideDialogIsTheConsolesF1) {
    const struct Case {
        const char* title;
        const char* commandLine;
        ConsoleTool tool;
        // A modal dialog blocks this call until something ends its loop; here, the queued call
        // below does that.
        std::function<void(CTessalyDlg&, wxWindow&)> open;  // returns once a modal dialog has closed
    } cases[] = {
        {"Calibration", "CALIB=8062", ConsoleTool::Calibration, [](CTessalyDlg&, wxWindow&) {}},
        {"Debug Window", "DEBUG", ConsoleTool::Debug, [](CTessalyDlg&, wxWindow&) {}},
        {"Loop controls", "", ConsoleTool::Terminal,
         [](CTessalyDlg&, wxWindow& w) {
             static_cast<CTerminalWindow&>(w).RunCommand(TerminalId::kLoopWindow);
         }},
        {"Output postfilter", "", ConsoleTool::Terminal,
         [](CTessalyDlg&, wxWindow& w) {
             static_cast<CTerminalWindow&>(w).RunCommand(TerminalId::kPostfilterWindow);
         }},
        {"Response time", "", ConsoleTool::Terminal,
         [](CTessalyDlg&, wxWindow& w) {
             static_cast<CTerminalWindow&>(w).RunCommand(TerminalId::kResponseTimeWindow);
         }},
        {CAdvancedOpts::kTitle, "", ConsoleTool::Terminal,
         [](CTessalyDlg&, wxWindow& w) {
             static_cast<CTerminalWindow&>(w).RunCommand(TerminalId::kAdvanced);
         }},
        {CEditComboList::kTitle, "", ConsoleTool::Terminal,
         [](CTessalyDlg&, wxWindow& w) {
             // Sends the History button's click straight to the window's handlers instead of
             // clicking on screen.
             wxCommandEvent click(wxEVT_BUTTON, TerminalId::kHistory);
             w.ProcessWindowEvent(click);
         }},
        {"Display Refresh Rate", "", ConsoleTool::Display,
         [](CTessalyDlg&, wxWindow& w) {
             wxCommandEvent chosen(wxEVT_MENU, ZulDisplayId::kRefreshRate);
             w.ProcessWindowEvent(chosen);
         }},
        {"Measurement Simulation", "", ConsoleTool::Display,
         [](CTessalyDlg&, wxWindow& w) { static_cast<CZulDisplayWindow&>(w).OpenSimulation(); }},
        {"Sensor status", "", ConsoleTool::Display,
         [](CTessalyDlg&, wxWindow& w) {
             // The error queue, the sensor status and the other panes are opened with the tool
             // window as their owner and with the title that is searched for later.
             static_cast<CZulDisplayWindow&>(w).SensorStatus().Open(&w, "Sensor status");
         }},
        {"Error queue", "", ConsoleTool::Display,
         [](CTessalyDlg&, wxWindow& w) {
             static_cast<CZulDisplayWindow&>(w).ErrorQueue().Open(&w, "Error queue");
         }},
        {"Restore S-Parameters", "", ConsoleTool::SParameterUpdate,
         [](CTessalyDlg&, wxWindow& w) { static_cast<CUpdateSundrelWindow&>(w).Restore(); }},
        {"Select USB device", "", ConsoleTool::None,
         [](CTessalyDlg& c, wxWindow&) { CTessalyDlg::DeviceChooserCallback(&c.GetLink(), &c); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        OpenConsole(c.commandLine);
        // The console owns the chooser when the case belongs to no tool.
        wxWindow* owner = console.get();
        if (c.tool != ConsoleTool::None) {
            // A tool named by the switch line opens by itself, so only the others are opened here.
            if (!*c.commandLine) OpenTool(c.tool);
            CConsoleTool* tool = console->GetTool(c.tool);
            ASSERT_TRUE(PumpUntil([&] { return tool->HasWindow(); }, 20));
            owner = tool->GetToolWindow();
        }
        // Runs in the dialog's own loop when it is modal.
        bool helped = false, done = false;
        // Queued before open is called, so it runs from whichever event loop pumps next, which for
        // a modal dialog is that dialog's own loop. It finds the dialog by title, types F1, and
        // ends a modal dialog with Cancel so that open returns. done is set even when no dialog
        // showed up, so the test fails on helped instead of waiting forever.
        wxTheApp->CallAfter([&] {
            wxTopLevelWindow* dialog = nullptr;
            if (PumpUntil([&] { return (dialog = ShownWindowTitled(c.title)) != nullptr; }, 20)) {
                helped = F1OpensTheHelp(*dialog);
                EXPECT_FALSE(windowtest::SaveScreenshot(*dialog, std::string("f1_in_") + c.title).empty());
                if (auto* modal = dynamic_cast<wxDialog*>(dialog); modal && modal->IsModal())
                    modal->EndModal(wxID_CANCEL);
            }
            done = true;
        });
        c.open(*console, *owner);
        // A longer limit, because a modal dialog's loop and its closing come before done is set.
        ASSERT_TRUE(PumpUntil([&] { return done; }, 60));
        EXPECT_TRUE(helped) << "F1 did not open the help";
        console.reset();
    }
}

// A clicked Start or Read that is disabled while its transfer runs hands
// the focus on: F1 and Escape still work. The firmware window opens with
// the focus in its file field, so typing goes there.
TEST_F(ToolWindowKeys, TheFocusNeverRestsOnADisabledControl) {
    wxUIActionSimulator user;
    // Raises the button's top-level window so the click lands on it, then moves the pointer to the
    // button's centre, for example (140, 215) for a button at (100, 200) that is 80 by 30. It
    // pumps before clicking so the move has arrived first.
    const auto click = [&](wxWindow& button) {
        wxGetTopLevelParent(&button)->Raise();
        user.MouseMove(button.GetScreenRect().GetPosition() + button.GetSize() / 2);
        Pump(50);
        user.MouseClick();
    };
    {
        SCOPED_TRACE("firmware update");
        OpenConsole("");
        wxTopLevelWindow* window = OpenTool(ConsoleTool::FirmwareUpdate);
        ASSERT_NE(window, nullptr);
        wxWindow* file = window->FindWindow(ArdenoId::kFile);
        // The firmware window must open with the focus already in its file field.
        ASSERT_TRUE(PumpUntil([&] { return HasFocus(*file); }, 20)) << "the file field has no focus";
        user.Text("abc");
        EXPECT_TRUE(PumpUntil([&] { return TextOf(file) == "abc"; }, 20)) << TextOf(file);

        auto& update = static_cast<CArdenoWindow&>(*window);
        // The sample file lets Start begin a real transfer to the simulated sensor, which keeps
        // Start disabled while it runs.
        update.ChooseFile(std::string(UPDATE_TEST_DATA_DIR) + "/sample.zul");
        wxWindow* start = window->FindWindow(ArdenoId::kStart);
        click(*start);
        // On failure, the state pane text tells why the transfer did not start.
        ASSERT_TRUE(PumpUntil([&] { return !start->IsEnabled(); }, 20)) << update.GetStatePaneText();
        // Once Start is disabled, the focus must move on to an enabled control inside the same
        // window.
        ASSERT_TRUE(PumpUntil([&] { return HasLiveFocus(*window); }, 20))
            << "the focus stayed on the disabled Start";
        EXPECT_FALSE(windowtest::SaveScreenshot(*window, "firmware_update_focus_after_start").empty());
        EXPECT_TRUE(TypedF1OpensTheHelp()) << "F1 went nowhere";
        // Abort ends the transfer; Start comes back enabled, and the longer limit allows the
        // transfer time to wind down.
        click(*window->FindWindow(ArdenoId::kAbort));
        ASSERT_TRUE(PumpUntil([&] { return start->IsEnabled(); }, 60));
        // With the focus on the re-enabled Start, Escape must still act as Cancel and close the
        // tool.
        ASSERT_TRUE(FocusTo(*start));
        user.Char(WXK_ESCAPE);
        EXPECT_TRUE(
            PumpUntil([&] { return !console->GetTool(ConsoleTool::FirmwareUpdate)->HasWindow(); }, 20));
        console.reset();
    }
    {
        SCOPED_TRACE("calibration");
        // A silenced sensor never answers, so the read keeps running and Read stays disabled for
        // the rest of this block.
        SimFaults silent;
        silent.silence = true;  // the read stays running
        sensor->SetFaults(silent);
        // The calibration switch makes the console open the calibration tool by itself.
        OpenConsole("CALIB=8062");
        CConsoleTool* tool = console->GetTool(ConsoleTool::Calibration);
        ASSERT_TRUE(
            PumpUntil([&] { return tool->HasWindow() && tool->GetToolWindow()->IsShownOnScreen(); }, 20));
        wxWindow* window = tool->GetToolWindow();
        wxWindow* read = window->FindWindow(CalibrationId::kRead);
        click(*read);
        ASSERT_TRUE(PumpUntil([&] { return !read->IsEnabled(); }, 20));
        ASSERT_TRUE(PumpUntil([&] { return HasLiveFocus(*window); }, 20))
            << "the focus stayed on the disabled Read";
        EXPECT_TRUE(TypedF1OpensTheHelp()) << "F1 went nowhere";
        // Even with Read disabled and the read still running, Escape must reach the window and
        // close it.
        user.Char(WXK_ESCAPE);
        EXPECT_TRUE(PumpUntil([&] { return !tool->HasWindow(); }, 20)) << "Escape went nowhere";
        console.reset();
    }
}

}  // namespace
