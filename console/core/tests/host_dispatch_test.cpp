/*
 * Checks the console's start-up decisions on parsed command lines: which tools the configuration
 * letters permit, which one tool opens at start, which runs go unattended and whether they show a
 * window, the message for leftover switch text, and how menu commands map into the toolkit's id
 * range. Each table case parses into a fresh CCommandSwitches and builds its own CToolPermissions,
 * so no state passes between cases.
 */
#include <gtest/gtest.h>

#include "CCommandSwitches.h"
#include "ConsoleDispatch.h"
#include "MenuIds.h"

namespace {

// An empty letter string permits every tool, a non-empty one only the tools whose letters it
// holds; None is refused even by the empty string.
TEST(ConsoleDispatch, ConfigLettersAllowTools) {
    const CToolPermissions all("");
    const CToolPermissions pt("PT");
    const CToolPermissions lower("pt");
    for (ConsoleTool tool : {ConsoleTool::Display, ConsoleTool::Terminal, ConsoleTool::FirmwareUpdate,
                             ConsoleTool::SParameterUpdate, ConsoleTool::Calibration}) {
        EXPECT_TRUE(all.Allows(tool));
        EXPECT_EQ(pt.Allows(tool), tool == ConsoleTool::Display || tool == ConsoleTool::Terminal);
        EXPECT_FALSE(lower.Allows(tool));  // the letters are upper case
    }
    EXPECT_FALSE(all.Allows(ConsoleTool::None));
}

TEST(ConsoleDispatch, AtMostOneToolOpensAtStart) {
    // One tool results even when several are asked for, Terminal before VZUL and VZUL before
    // UPDATE; a tool whose letter is missing yields None rather than the next one (PT with
    // UPDATE); switches match in any case.
    const struct {
        const char* config;
        const char* commandLine;
        ConsoleTool expected;
    } cases[] = {
        {"PT", "TERMINAL UPDATE", ConsoleTool::Terminal},
        {"PT", "UPDATE", ConsoleTool::None},
        {"", "TERMINAL VZUL", ConsoleTool::Terminal},
        {"", "vzul update=a.zul", ConsoleTool::Display},
        {"F", "update=c:\\fw\\new.zul autoclose", ConsoleTool::FirmwareUpdate},
        {"FS", "UPDATE S-PARAMETER=x.s2p", ConsoleTool::FirmwareUpdate},
        {"S", "S-PARAMETER=x.s2p QUERY", ConsoleTool::SParameterUpdate},
        {"C", "CALIB 8062", ConsoleTool::Calibration},
        {"", "CALIB=8062", ConsoleTool::Calibration},
        {"", "CALIB 1234", ConsoleTool::None},
        {"PTFS", "CALIB 8062", ConsoleTool::None},
        {"", "DEBUG", ConsoleTool::None},
        {"", "", ConsoleTool::None},
    };
    for (const auto& c : cases) {
        CCommandSwitches switches;
        switches.Parse(c.commandLine);
        // The third argument is the code CALIB is compared with, given after a space or an equals
        // sign; CALIB 1234 opens nothing.
        EXPECT_EQ(ChooseStartupTool(switches, CToolPermissions(c.config), "8062"), c.expected)
            << c.config << " / " << c.commandLine;
    }
}

// The runs that nobody watches: an update with its file and AUTOCLOSE, as
// the start-up choice has it; QUERY and DEBUG ask for someone at the screen.
TEST(ConsoleDispatch, OnlyUpdatesWithTheirFileAndAutocloseRunWithoutWindows) {
    // An update needs both its file name and AUTOCLOSE; QUERY, DEBUG, TERMINAL, a missing
    // permission letter or CALIB make the run interactive, and with both files the firmware update
    // wins.
    const struct {
        const char* config;
        const char* commandLine;
        ConsoleTool expected;
    } cases[] = {
        {"", "UPDATE=a.zul AUTOCLOSE", ConsoleTool::FirmwareUpdate},
        {"", "S-PARAMETER=x.s2p MINP=0 MAXP=1 AUTOCLOSE", ConsoleTool::SParameterUpdate},
        {"", "UPDATE=a.zul S-PARAMETER=x.s2p AUTOCLOSE", ConsoleTool::FirmwareUpdate},
        {"", "UPDATE=a.zul", ConsoleTool::None},
        {"", "UPDATE AUTOCLOSE", ConsoleTool::None},
        {"", "UPDATE=a.zul AUTOCLOSE QUERY", ConsoleTool::None},
        {"", "S-PARAMETER=x.s2p AUTOCLOSE DEBUG", ConsoleTool::None},
        {"", "TERMINAL UPDATE=a.zul AUTOCLOSE", ConsoleTool::None},
        {"PTS", "UPDATE=a.zul AUTOCLOSE", ConsoleTool::None},
        {"F", "S-PARAMETER=x.s2p AUTOCLOSE", ConsoleTool::None},
        {"", "CALIB 8062 AUTOCLOSE", ConsoleTool::None},
        {"", "AUTOCLOSE", ConsoleTool::None},
    };
    for (const auto& c : cases) {
        CCommandSwitches switches;
        switches.Parse(c.commandLine);
        EXPECT_EQ(ChooseUnattendedTool(switches, CToolPermissions(c.config), "8062"), c.expected)
            << c.config << " / " << c.commandLine;
        // Unattended runs show their window where there is a display.
        const bool unattended = c.expected != ConsoleTool::None;
        EXPECT_EQ(DecideRunMode(switches, CToolPermissions(c.config), "8062", true),
                  unattended ? RunMode::UnattendedWithWindow : RunMode::Interactive);
        // The display flag only splits the unattended mode; interactive runs stay Interactive
        // either way.
        EXPECT_EQ(DecideRunMode(switches, CToolPermissions(c.config), "8062", false),
                  unattended ? RunMode::UnattendedWithoutWindow : RunMode::Interactive);
    }
}

// Text no switch takes follows the fixed heading after a CRLF; a line of known switches gives an
// empty message.
TEST(ConsoleDispatch, LeftoverTextIsReportedWithTheSwitchMessage) {
    CCommandSwitches switches;
    switches.Parse("TERMINAL bogus");
    EXPECT_EQ(UnknownSwitchMessage(switches), "Unknown command line switch:\r\nbogus");
    CCommandSwitches clean;
    clean.Parse("TERMINAL DEBUG");
    EXPECT_EQ(UnknownSwitchMessage(clean), "");
}

// Commands from 0x7FFF upward move down by 12768, so 0x7FFF becomes 19999 and 32843 becomes 20075;
// every result is below 0x7FFF, so mapping it again leaves it as is.
TEST(MenuIds, CommandsFromTheToolkitsLimitOnMoveBelowItAndOtherIdsStay) {
    const struct {
        int command;
        int id;
    } cases[] = {{1026, 1026},   {0x7FFE, 0x7FFE}, {0x7FFF, 19999}, {0x8000, 20000},
                 {32780, 20012}, {32786, 20018},   {32843, 20075}};
    for (const auto& c : cases) {
        EXPECT_EQ(WxMenuId(c.command), c.id) << c.command;
        EXPECT_EQ(WxMenuId(WxMenuId(c.command)), c.id) << c.command;  // mapping twice changes nothing
    }
}

}  // namespace
