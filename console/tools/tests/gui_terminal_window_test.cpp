// The terminal's real windows on the virtual display, over the simulated
// sensor: typed lines go out and the decoded replies show in the output.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>

#include "CUsbLayer.h"
#include "ProcessLauncher.h"
#include "TerminalDlg.h"
#include "gui_test_support.h"
#include "simsensor/SimUsbBus.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kIdnDone = "R;Errcde:000 NO ERROR;Cmd:(11/ 3) *idn?;";

using guitest::PumpUntil;

// Painted now, so that the picture shows the text just set.
std::string Screenshot(wxWindow* window, const std::string& name) {
    window->Refresh();
    window->Update();
    PumpUntil([] { return !wxTheApp->HasPendingEvents(); });
    return guitest::SaveScreenshot(window, name);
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

    void SetUp() override {
        SetUsbBackend(bus);
        link = std::make_unique<CUsbLayer>();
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
    }
    CTerminalWindow* Window() { return tool->GetWindow(); }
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
