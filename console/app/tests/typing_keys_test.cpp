// Keys typed into the console and its tool windows through the display's
// input focus, the menus opened by a mouse click, as the user does it:
// Escape with a menu open closes only that menu, Escape without one is the
// window's Cancel, and F1 in a tool window is the console's F1.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "CTessalyDlg.h"
#include "ConsoleIds.h"
#include "MenuIds.h"
#include "ProcessLauncher.h"
#include "support/WindowTest.h"
#include "typing_console_fixture.h"
#include "ui_test_support.h"

namespace {

using windowtest::FocusTo;
using windowtest::MenuWatch;
using windowtest::PumpUntil;

class ConsoleKeys : public typingtest::TypingConsole {
protected:
    void OpenConsole(const std::string& commandLine) {
        TypingConsole::OpenConsole(commandLine);
        ASSERT_TRUE(PumpUntil([&] { return console->IsShownOnScreen(); }));
        // Bound last, so it runs before the console's own handler: the about box is only counted.
        console->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { ++abouts; }, WxMenuId(ID_APP_ABOUT));
    }
    // Clicks the first menu of the frame's bar; true once it is open.
    bool ClickFirstMenu(wxFrame& frame, MenuWatch& watch) {
        if (!FocusTo(frame) || !windowtest::ClickFirstMenuTitle(frame)) return false;
        return PumpUntil([&] { return watch.IsOpen(); }, 20);
    }

    int abouts = 0;
};

TEST_F(ConsoleKeys, EscapeWithTheMenuOpenClosesTheMenuAndTheConsoleStays) {
    OpenConsole("");
    MenuWatch watch(*console);
    ASSERT_TRUE(ClickFirstMenu(*console, watch));
    wxUIActionSimulator keys;
    keys.Char(WXK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return !watch.IsOpen() || console->IsEnded(); }, 20));
    EXPECT_FALSE(console->IsEnded()) << "Escape closed the console instead of its menu";
    EXPECT_FALSE(watch.IsOpen()) << "the menu is still open";
    EXPECT_FALSE(windowtest::SaveScreenshot(*console, "console_after_menu_escape").empty());

    // With no menu open, Escape is the console's Cancel.
    ASSERT_TRUE(FocusTo(*console));
    keys.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([&] { return console->IsEnded(); }, 20));
    EXPECT_EQ(console->GetReturnCode(), CTessalyDlg::IDCANCEL);
}

TEST_F(ConsoleKeys, EscapeWithAToolsMenuOpenClosesTheMenuAndTheToolStays) {
    for (ConsoleTool which : {ConsoleTool::Terminal, ConsoleTool::Display, ConsoleTool::FirmwareUpdate,
                              ConsoleTool::SParameterUpdate}) {
        OpenConsole("");
        SCOPED_TRACE(console->GetTool(which)->GetToolName());
        wxFrame* window = OpenTool(which);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
        CConsoleTool* tool = console->GetTool(which);
        MenuWatch watch(*window);
        ASSERT_TRUE(ClickFirstMenu(*window, watch));
        wxUIActionSimulator keys;
        keys.Char(WXK_ESCAPE);
        ASSERT_TRUE(PumpUntil([&] { return !watch.IsOpen() || !tool->HasWindow(); }, 20))
            << watch.Opened() << " menus opened, " << watch.Closed() << " closed";
        ASSERT_TRUE(tool->HasWindow()) << "Escape closed the tool instead of its menu";
        EXPECT_FALSE(console->IsEnded()) << "Escape in the tool's menu ended the console";
        EXPECT_FALSE(
            windowtest::SaveScreenshot(*window, std::string("tool_after_menu_escape_") + tool->GetToolName())
                .empty());

        // With no menu open, Escape closes the tool as its Cancel does.
        ASSERT_TRUE(FocusTo(*window));
        keys.Char(WXK_ESCAPE);
        EXPECT_TRUE(PumpUntil([&] { return !tool->HasWindow(); }, 20));
        EXPECT_FALSE(console->IsEnded());
        console.reset();
    }
}

TEST_F(ConsoleKeys, F1InAToolWindowIsTheConsolesF1) {
    const std::string help = (folder / "help.hlp").string();
    uitest::WriteText(help, "help");
    IniWriteString("Ardeno", "HelpFilePath", help);
    std::vector<std::vector<std::string>> launched;  // instead of the desktop's viewer
    SetProcessLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return 4242L;
    });
    for (ConsoleTool which : {ConsoleTool::Terminal, ConsoleTool::Display, ConsoleTool::FirmwareUpdate,
                              ConsoleTool::SParameterUpdate}) {
        for (const char* commandLine : {"SMU", ""}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(which)) + " " + commandLine);
            abouts = 0;
            launched.clear();
            OpenConsole(commandLine);
            OpenTool(which);
            CConsoleTool* tool = console->GetTool(which);
            ASSERT_TRUE(tool->HasWindow());
            wxWindow* window = tool->GetToolWindow();
            ASSERT_TRUE(PumpUntil([&] { return window->IsShownOnScreen(); }));
            ASSERT_TRUE(FocusTo(*window));
            wxUIActionSimulator keys;
            keys.Char(WXK_F1);
            if (*commandLine) {
                EXPECT_TRUE(PumpUntil([&] { return abouts == 1; }, 20)) << "no about box";
                EXPECT_TRUE(launched.empty());
            } else {
                ASSERT_TRUE(PumpUntil([&] { return !launched.empty(); }, 20)) << "no help file";
                EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", help}));
                EXPECT_EQ(abouts, 0);
            }
            EXPECT_TRUE(tool->HasWindow());
            console.reset();
        }
    }
}

}  // namespace
