// The terminal's real windows on the virtual display, over the simulated
// sensor: typed lines go out and the decoded replies show in the output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>
#include <unistd.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "CUsbLayer.h"
#include "CUserFile.h"
#include "MessageBox.h"
#include "ProcessLauncher.h"
#include "TerminalDlg.h"
#include "gui_terminal_support.h"
#include "support/WindowTest.h"
#include "simsensor/SimUsbBus.h"
#include "ui_test_support.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kIdnDone = "R;Errcde:000 NO ERROR;Cmd:(11/ 3) *idn?;";
constexpr const char* kRstDone = "Cmd:(11/ 1) *rst;";

using windowtest::PumpUntil;

// Painted now, so that the picture shows the text just set.
std::string Screenshot(wxWindow* window, const std::string& name) {
    window->Refresh();
    window->Update();
    PumpUntil([] { return !wxTheApp->HasPendingEvents(); });
    return windowtest::SaveScreenshot(*window, name);
}

void Click(wxWindow* window, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(window->FindWindow(id));
    window->FindWindow(id)->GetEventHandler()->ProcessEvent(event);
}

struct TerminalWindowFixture : ::testing::Test {
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimSensor> sensor = bus->AddSensor();
    std::unique_ptr<CUsbLayer> link;
    std::unique_ptr<CTerminalDlg> tool;
    uitest::RecordingMessageBox boxes;
    // What the link was asked to sleep on the window's thread.
    std::vector<unsigned> sleeps;

    void SetUp() override {
        SetMessageBox(&boxes);
        SetUsbBackend(bus);
        link = std::make_unique<CUsbLayer>();
        link->SetSleeper([this](unsigned ms) { sleeps.push_back(ms); });
        tool = std::make_unique<CTerminalDlg>();
        CToolContext context;
        context.link = link.get();
        tool->Attach(context);
        ASSERT_TRUE(tool->CreateToolWindow(nullptr));
        ASSERT_TRUE(PumpUntil([&] { return tool->GetWindow()->IsShown(); }));
    }
    void TearDown() override {
        if (tool->GetWindow()) tool->GetWindow()->CloseTool();
        PumpUntil([&] { return !tool->HasWindow(); });
        tool.reset();
        link.reset();
        SetUsbBackend(nullptr);
        SetMessageBox(nullptr);
    }
    CTerminalWindow* Window() { return tool->GetWindow(); }
    wxComboBox* FileField() {
        return static_cast<wxComboBox*>(Window()->FindWindow(TerminalId::kCommandFile));
    }
    bool Shows(const std::string& text) { return Window()->GetOutputText().find(text) != std::string::npos; }
    std::vector<std::string> CommandLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : sensor->Transcript().Entries(SimTranscriptEntry::CommandLine))
            lines.push_back(entry.Text());
        return lines;
    }
    // Lines typed into the input edit, as the keyboard changes its text.
    void TypeInput(const std::string& lines) {
        static_cast<wxTextCtrl*>(Window()->FindWindow(TerminalId::kInput))->SetValue(lines);
    }
};

// A command file of the test's own, removed with it.
struct CommandFile {
    explicit CommandFile(const std::string& text)
        : path(std::filesystem::temp_directory_path() /
               ("terminal-window-" + std::to_string(getpid()) + ".txt")) {
        std::ofstream(path, std::ios::binary) << text;
    }
    ~CommandFile() { std::filesystem::remove(path); }
    std::filesystem::path path;
};

TEST_F(TerminalWindowFixture, SendShowsTheDecodedReply) {
    CTerminalWindow* window = Window();
    EXPECT_EQ(window->GetTitle(), "USB terminal");
    EXPECT_FALSE(window->FindWindow(TerminalId::kIeeeRead)->IsShown());
    EXPECT_EQ(window->GetOutputText(), "");  // cleared on start by default

    Click(window, TerminalId::kSend);
    ASSERT_TRUE(PumpUntil([&] { return window->GetOutputText().find(kIdnDone) != std::string::npos; }))
        << window->GetOutputText();
    EXPECT_EQ(window->GetOutputText().find("\r"), std::string::npos);
    EXPECT_FALSE(Screenshot(window, "terminal_window").empty());
}

TEST_F(TerminalWindowFixture, MenuTogglesAndLoopButtons) {
    CTerminalWindow* window = Window();
    EXPECT_TRUE(window->IsMenuChecked(TerminalId::kAutoScroll));
    window->RunCommand(TerminalId::kHexMode);
    EXPECT_TRUE(window->IsMenuChecked(TerminalId::kHexMode));
    EXPECT_TRUE(tool->Logic().Options().hexMode);
    window->RunCommand(TerminalId::kHexMode);

    Click(window, TerminalId::kLoopInput);
    EXPECT_EQ(window->GetButtonLabel(TerminalId::kLoopInput), "Stop");
    ASSERT_TRUE(tool->LoopWindow().HasWindow());  // the loop opens its window
    Click(window, TerminalId::kLoopFile);
    EXPECT_EQ(window->GetButtonLabel(TerminalId::kLoopInput), "&Loop");
    EXPECT_EQ(window->GetButtonLabel(TerminalId::kLoopFile), "L&oop");
    EXPECT_FALSE(tool->Logic().Loop().running);
}

TEST_F(TerminalWindowFixture, PostfilterKeepsMatchingLines) {
    CTerminalWindow* window = Window();
    Click(window, TerminalId::kSend);
    ASSERT_TRUE(PumpUntil([&] { return window->GetOutputText().find(kIdnDone) != std::string::npos; }));

    window->RunCommand(TerminalId::kPostfilterWindow);
    wxDialog* filter = tool->PostfilterWindow().GetWindow();
    ASSERT_NE(filter, nullptr);
    static_cast<wxTextCtrl*>(filter->FindWindow(SideId::kFilterText))->ChangeValue("R;");
    Click(filter, SideId::kApply);
    EXPECT_EQ(window->GetOutputText(), std::string(kIdnDone) + "\n");
    EXPECT_EQ(static_cast<wxTextCtrl*>(filter->FindWindow(SideId::kLineCounter))->GetValue(), "1");
    EXPECT_FALSE(Screenshot(filter, "terminal_postfilter").empty());
}

TEST_F(TerminalWindowFixture, ComboListEditorPutsTheLastLineOnTop) {
    CTerminalWindow* window = Window();
    auto* combo = static_cast<wxComboBox*>(window->FindWindow(TerminalId::kCommandFile));
    combo->Clear();
    combo->Append("b");
    combo->Append("a");
    CEditComboList editor(window, tool->FileCombo());
    editor.Accept();
    ASSERT_EQ(combo->GetCount(), 2u);
    EXPECT_EQ(combo->GetString(0), "a");
    EXPECT_EQ(combo->GetValue(), "b");
    EXPECT_EQ(tool->Logic().CommandFileName(), "b");
}

TEST_F(TerminalWindowFixture, EditStartsTheEditorWithAnArgumentVector) {
    std::vector<std::vector<std::string>> launched;
    SetProcessLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return 4242L;
    });
    const char* visual = std::getenv("VISUAL");
    const std::string savedVisual = visual ? visual : "";
    setenv("VISUAL", "vi", 1);
    const std::string name = "/tmp/commands; touch $(whoami).txt";
    static_cast<wxComboBox*>(Window()->FindWindow(TerminalId::kCommandFile))->SetValue(name);
    Click(Window(), TerminalId::kEdit);
    if (visual)
        setenv("VISUAL", savedVisual.c_str(), 1);
    else
        unsetenv("VISUAL");
    SetProcessLauncher(nullptr);
    // The name is one argument, never read by a shell.
    EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"vi", name}}));
}

// Typed into the field or chosen with "...": S&end runs that file.
TEST_F(TerminalWindowFixture, CommandFileTypedOrChosenIsSent) {
    const CommandFile file("*rst\n*idn?\n");
    for (const bool chosen : {false, true}) {
        SCOPED_TRACE(chosen ? "chosen with ..." : "typed");
        Click(Window(), TerminalId::kClearOutput);
        if (chosen) {
            SetFileChoiceAnswer([&](const std::string&) { return std::optional<std::string>(file.path); });
            Click(Window(), TerminalId::kBrowse);
            SetFileChoiceAnswer(nullptr);
        } else {
            FileField()->SetValue(file.path.string());  // each key changes the text
        }
        EXPECT_EQ(FileField()->GetValue(), file.path.string());

        Click(Window(), TerminalId::kSendFile);
        ASSERT_TRUE(PumpUntil([&] { return Shows(kIdnDone); }))
            << Window()->GetOutputText() << "\nboxes: " << ::testing::PrintToString(boxes.texts);
        EXPECT_TRUE(Shows(kRstDone));
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
        // The field and the history keep the file.
        EXPECT_EQ(FileField()->GetValue(), file.path.string());
        EXPECT_EQ(tool->Logic().CommandFileName(), file.path.string());
        ASSERT_GE(FileField()->GetCount(), 1u);
        EXPECT_EQ(FileField()->GetString(0), file.path.string());
        EXPECT_EQ(Window()->GetButtonLabel(TerminalId::kLoopFile), "L&oop");
    }
    EXPECT_FALSE(Screenshot(Window(), "terminal_command_file").empty());
}

// A "@DEL" wait runs on a timer: the lines before it go out at once, the
// window goes on working, and the lines after it follow when it ends.
TEST_F(TerminalWindowFixture, ShortDelayResumesTheLines) {
    TypeInput("*rst\n@DEL 50\n*idn?");
    Click(Window(), TerminalId::kSend);
    ASSERT_TRUE(PumpUntil([&] { return Shows(kIdnDone); })) << Window()->GetOutputText();
    EXPECT_EQ(CommandLines(), (std::vector<std::string>{"*rst", "*idn?"}));
    EXPECT_LT(Window()->GetOutputText().find(kRstDone), Window()->GetOutputText().find(kIdnDone));
    EXPECT_TRUE(sleeps.empty()) << "the window's thread slept " << sleeps.front() << " ms";
    EXPECT_TRUE(Window()->FindWindow(TerminalId::kSend)->IsEnabled());
}

// "@DEL 2147483647" would take 24 days: Stop, or Escape wherever the focus
// is (after a click on Send it was on that button, which the wait disables),
// ends it at once, and the window answers meanwhile. Escape with no wait
// closes the terminal.
TEST_F(TerminalWindowFixture, LongDelayEndsWithStopOrEscape) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Stop");
        const std::size_t sentBefore = CommandLines().size();
        TypeInput("*rst\n@DEL 2147483647\n*idn?");
        wxUIActionSimulator user;
        if (escape) {
            // Clicked with the mouse, as the user does.
            ASSERT_TRUE(windowtest::FocusTo(*Window()->FindWindow(TerminalId::kInput)));
            const wxRect send = Window()->FindWindow(TerminalId::kSend)->GetScreenRect();
            user.MouseMove(send.GetPosition() + wxPoint(send.width / 2, send.height / 2));
            user.MouseClick();
        } else {
            Click(Window(), TerminalId::kSend);
        }
        // The reply to the line before the wait shows: the window's timers run.
        ASSERT_TRUE(PumpUntil([&] { return Shows(kRstDone); })) << Window()->GetOutputText();
        EXPECT_TRUE(sleeps.empty()) << "the window's thread slept " << sleeps.front() << " ms";
        EXPECT_EQ(Window()->GetButtonLabel(TerminalId::kLoopInput), "Stop");
        EXPECT_FALSE(Window()->FindWindow(TerminalId::kSend)->IsEnabled());
        // The keys go to "Stop", not to the disabled button the click focused.
        if (escape) {
            EXPECT_EQ(wxWindow::FindFocus(), Window()->FindWindow(TerminalId::kLoopInput));
        }
        // A control answers while the wait runs.
        Click(Window(), TerminalId::kClearOutput);
        EXPECT_TRUE(PumpUntil([&] { return Window()->GetOutputText().empty(); }));
        if (!escape) {
            EXPECT_FALSE(Screenshot(Window(), "terminal_delay_running").empty());
        }

        if (escape) {
            user.Char(WXK_ESCAPE);
            EXPECT_TRUE(PumpUntil([&] { return !tool->Logic().IsWaiting(); }, 10));
        } else {
            Click(Window(), TerminalId::kLoopInput);
        }
        ASSERT_TRUE(tool->HasWindow());
        EXPECT_FALSE(tool->Logic().IsWaiting());
        EXPECT_EQ(Window()->GetButtonLabel(TerminalId::kLoopInput), "&Loop");
        EXPECT_TRUE(Window()->FindWindow(TerminalId::kSend)->IsEnabled());
        // Nothing after the wait goes out.
        EXPECT_EQ(CommandLines().size(), sentBefore + 1);
        EXPECT_EQ(CommandLines().back(), "*rst");
        if (escape) {
            EXPECT_FALSE(Screenshot(Window(), "terminal_delay_ended_by_escape").empty());
            ASSERT_TRUE(windowtest::FocusTo(*Window()->FindWindow(TerminalId::kInput)));
            user.Char(WXK_ESCAPE);
            EXPECT_TRUE(PumpUntil([&] { return !tool->HasWindow(); }, 10));
        }
    }
}

// Without $VISUAL, $EDITOR and a working desktop opener, E&dit says why
// nothing opens: when no opener is there, and when the one there gives up
// (as xdg-open does with status 4 where it finds no terminal emulator).
TEST_F(TerminalWindowFixture, EditWithoutAWorkingEditorSaysSoInThePane) {
    const struct {
        std::optional<int> openerStatus;
        const char* said;
    } cases[] = {
        {std::nullopt,
         "No text editor found for '/tmp/commands.txt'.\nSet $VISUAL or $EDITOR, or install xdg-open."},
        {4,
         "No text editor opened '/tmp/commands.txt'.\nxdg-open ended with status 4; set $VISUAL or $EDITOR."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        Click(Window(), TerminalId::kClearOutput);
        bool said = false;
        {
            const termtest::EditorEnvironment tools(c.openerStatus);
            FileField()->SetValue("/tmp/commands.txt");
            Click(Window(), TerminalId::kEdit);
            said = PumpUntil([&] { return Shows(c.said); }, 10);
        }
        EXPECT_TRUE(said) << Window()->GetOutputText();
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    }
    EXPECT_FALSE(Screenshot(Window(), "terminal_edit_without_editor").empty());
}

TEST_F(TerminalWindowFixture, ToolMayGoWhileItsWindowIsOpen) {
    // As when the console ends with the terminal open.
    wxWeakRef<wxWindow> window(Window());
    tool.reset();
    EXPECT_TRUE(PumpUntil([&] {
        wxTheApp->ProcessIdle();
        return window.get() == nullptr;
    }));
    tool = std::make_unique<CTerminalDlg>();
}

TEST_F(TerminalWindowFixture, AdvancedOptionsEnableTheLimitOnlyWithoutNoLimitation) {
    COutputLimit limit;
    CAdvancedOpts dialog(Window(), limit);
    EXPECT_FALSE(dialog.FindWindow(SideId::kMaxBytes)->IsEnabled());
    EXPECT_EQ(dialog.GetLimit(), -1);
}

}  // namespace
