#pragma once
// Who watches a run of the program, as the command line and the display
// decide it once at the start: the mode, the exit status and where the
// texts go. console_program_tests runs the rows without a display,
// console_program_window_tests those with one.

#include <ostream>
#include <string>
#include <vector>

#include "program_support.h"

namespace programtest {

enum class Mode { Interactive, UnattendedWithWindow, UnattendedWithoutWindow };

// What the test does while the program runs on the display.
enum class Watch {
    Nothing,               // the program ends by itself
    CloseTheWindow,        // Escape in the tool window ends it
    AnswerTheBoxThenClose  // Enter in the failure's box, then Escape in the window
};

struct RunModeRow {
    const char* name;
    std::vector<std::string> arguments;
    bool display;
    Mode mode;
    int status;
    std::vector<std::string> windows;  // shown on the display
    std::string outHas;                // standard output holds it ("": nothing at all)
    std::string errHas;
    Watch watch;
    bool flashed;  // the sensor holds the sample's payload afterwards
};

inline std::vector<std::string> SParameterArguments() {
    const std::string data = SPARAMETER_TEST_DATA;
    return {"S-PARAMETER=" + data + "/attenuator_10db.s2p",
            "S-UNCERTAINTIES=" + data + "/attenuator_10db.txt", "MINP=1e-6", "MAXP=0.2", "AUTOCLOSE"};
}

inline std::vector<RunModeRow> RunModeTable() {
    const std::string sample = "UPDATE=" + FirmwareSample("sample.zul");
    const std::string wrong = "UPDATE=" + FirmwareSample("wrong_product.zul");
    const char* pane = "Programming finished!";
    const char* noDisplay = "Tessaly needs a display for its windows";
    const char* reason = "USB product strings do not match !";
    return {
        // Unattended: AUTOCLOSE with the update's file; the window's texts
        // on standard output, the failures on standard error.
        {"Update",
         {sample, "AUTOCLOSE"},
         false,
         Mode::UnattendedWithoutWindow,
         0,
         {},
         pane,
         "",
         Watch::Nothing,
         true},
        {"UpdateOnTheDisplay",
         {sample, "AUTOCLOSE"},
         true,
         Mode::UnattendedWithWindow,
         0,
         {"Firmware Update"},
         pane,
         "",
         Watch::Nothing,
         true},
        {"FailedUpdate",
         {wrong, "AUTOCLOSE"},
         false,
         Mode::UnattendedWithoutWindow,
         1,
         {},
         "Header check failed",
         reason,
         Watch::Nothing,
         false},
        // With a window the failure also shows in a box over it, and the
        // window stays until the user closes it.
        {"FailedUpdateOnTheDisplay",
         {wrong, "AUTOCLOSE"},
         true,
         Mode::UnattendedWithWindow,
         1,
         {"Firmware Update", "Error"},
         "Header check failed",
         reason,
         Watch::AnswerTheBoxThenClose,
         false},
        {"SParameterUpdate",
         SParameterArguments(),
         false,
         Mode::UnattendedWithoutWindow,
         0,
         {},
         "Operation successful !",
         "",
         Watch::Nothing,
         false},
        {"SParameterUpdateOnTheDisplay",
         SParameterArguments(),
         true,
         Mode::UnattendedWithWindow,
         0,
         {"Update S-Parameters"},
         "Operation successful !",
         "",
         Watch::Nothing,
         false},
        // QUERY leaves the start to the user and DEBUG shows the link to
        // one: someone is at the screen, so the run is interactive and
        // needs a display. Its texts go to boxes and windows; AUTOCLOSE
        // still ends the program after a successful update or when the
        // window closes, with the update's status.
        {"Query",
         {sample, "AUTOCLOSE", "QUERY"},
         false,
         Mode::Interactive,
         1,
         {},
         "",
         noDisplay,
         Watch::Nothing,
         false},
        {"QueryOnTheDisplay",
         {sample, "AUTOCLOSE", "QUERY"},
         true,
         Mode::Interactive,
         1,
         {"Firmware Update"},
         "",
         "",
         Watch::CloseTheWindow,
         false},
        {"Debug",
         {sample, "AUTOCLOSE", "DEBUG"},
         false,
         Mode::Interactive,
         1,
         {},
         "",
         noDisplay,
         Watch::Nothing,
         false},
        {"DebugOnTheDisplay",
         {sample, "AUTOCLOSE", "DEBUG"},
         true,
         Mode::Interactive,
         0,
         {"Firmware Update", "Debug Window"},
         "",
         "",
         Watch::Nothing,
         true},
        // Without AUTOCLOSE, or with a tool that comes first, nothing runs
        // by itself.
        {"UpdateWithoutAutoclose",
         {sample},
         false,
         Mode::Interactive,
         1,
         {},
         "",
         noDisplay,
         Watch::Nothing,
         false},
        {"TerminalFirst",
         {"TERMINAL", sample, "AUTOCLOSE"},
         false,
         Mode::Interactive,
         1,
         {},
         "",
         noDisplay,
         Watch::Nothing,
         false},
    };
}

inline void PrintTo(const RunModeRow& row, std::ostream* os) { *os << row.name; }

// Standard output holds the row's text (or nothing at all), standard error
// its text.
inline void ExpectTexts(const RunModeRow& row, const std::string& out, const std::string& err) {
    if (row.outHas.empty()) {
        EXPECT_EQ(out, "");
    } else {
        EXPECT_NE(out.find(row.outHas), std::string::npos) << out;
    }
    EXPECT_NE(err.find(row.errHas), std::string::npos) << err;
}

// The rows with a display, or those without one.
inline std::vector<RunModeRow> RunModeRows(bool display) {
    std::vector<RunModeRow> rows;
    for (const RunModeRow& row : RunModeTable())
        if (row.display == display) rows.push_back(row);
    return rows;
}

inline std::string RowName(const ::testing::TestParamInfo<RunModeRow>& info) { return info.param.name; }

}  // namespace programtest
