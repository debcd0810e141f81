#pragma once
// Who watches a run of the program, as the command line and the display
// decide it once at the start: the mode, the exit status and where the
// texts go. console_program_tests runs the rows without a display,
// console_program_window_tests those with one.

#include <algorithm>
#include <ostream>
#include <sstream>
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
    // Blank-separated; @update, @wrong and @missing stand for UPDATE= with
    // the sample image, UPDATE= with an image of another product and
    // S-PARAMETER= with a file that is not there, @sparameter for a whole
    // S-parameter update's switches.
    const char* switches;
    bool display;
    Mode mode;
    int status;
    const char* windows;  // the titles shown on the display, separated by "; "
    const char* outHas;   // standard output holds it ("": nothing at all)
    const char* errHas;   // standard error holds it
    Watch watch;
    bool flashed;  // the sensor holds the sample's payload afterwards
};

constexpr const char* kPane = "Programming finished!";
constexpr const char* kNoDisplay = "Tessaly needs a display for its windows";
constexpr const char* kWrongProduct = "USB product strings do not match !";
constexpr const char* kUnread = "The Touchstone file could not be read";

inline const std::vector<RunModeRow>& RunModeTable() {
    static const std::vector<RunModeRow> table = {
        // Unattended: AUTOCLOSE with the update's file, and neither QUERY nor
        // DEBUG. The window's texts go to standard output, the failures to
        // standard error; with a window a failure also shows in a box over
        // it, and the window stays until the user closes it.
        {"Update", "@update AUTOCLOSE", false, Mode::UnattendedWithoutWindow, 0, "", kPane, "",
         Watch::Nothing, true},
        {"UpdateOnTheDisplay", "@update AUTOCLOSE", true, Mode::UnattendedWithWindow, 0, "Firmware Update",
         kPane, "", Watch::Nothing, true},
        {"FailedUpdate", "@wrong AUTOCLOSE", false, Mode::UnattendedWithoutWindow, 1, "",
         "Header check failed", kWrongProduct, Watch::Nothing, false},
        {"FailedUpdateOnTheDisplay", "@wrong AUTOCLOSE", true, Mode::UnattendedWithWindow, 1,
         "Firmware Update; Error", "Header check failed", kWrongProduct, Watch::AnswerTheBoxThenClose, false},
        {"SParameterUpdate", "@sparameter AUTOCLOSE", false, Mode::UnattendedWithoutWindow, 0, "",
         "Operation successful !", "", Watch::Nothing, false},
        {"SParameterUpdateOnTheDisplay", "@sparameter AUTOCLOSE", true, Mode::UnattendedWithWindow, 0,
         "Update S-Parameters", "Operation successful !", "", Watch::Nothing, false},
        {"FailedSParameterUpdate", "@missing MINP=0 MAXP=0.1 AUTOCLOSE", false, Mode::UnattendedWithoutWindow,
         1, "", "", kUnread, Watch::Nothing, false},
        {"FailedSParameterUpdateOnTheDisplay", "@missing MINP=0 MAXP=0.1 AUTOCLOSE", true,
         Mode::UnattendedWithWindow, 1, "Update S-Parameters; Error", "", kUnread,
         Watch::AnswerTheBoxThenClose, false},
        // QUERY leaves the start to the user and DEBUG shows the link to one:
        // someone is at the screen, so the run is interactive and needs a
        // display. Its texts go to windows and boxes; AUTOCLOSE still ends
        // the program after a successful update or when the window closes,
        // with the update's status.
        {"Query", "@update AUTOCLOSE QUERY", false, Mode::Interactive, 1, "", "", kNoDisplay, Watch::Nothing,
         false},
        {"QueryOnTheDisplay", "@update AUTOCLOSE QUERY", true, Mode::Interactive, 1, "Firmware Update", "",
         "", Watch::CloseTheWindow, false},
        {"Debug", "@update AUTOCLOSE DEBUG", false, Mode::Interactive, 1, "", "", kNoDisplay, Watch::Nothing,
         false},
        {"DebugOnTheDisplay", "@update AUTOCLOSE DEBUG", true, Mode::Interactive, 0,
         "Firmware Update; Debug Window", "", "", Watch::Nothing, true},
        // Without AUTOCLOSE, or with a tool that comes first, nothing runs by
        // itself.
        {"UpdateWithoutAutoclose", "@update", false, Mode::Interactive, 1, "", "", kNoDisplay, Watch::Nothing,
         false},
        {"TerminalFirst", "TERMINAL @update AUTOCLOSE", false, Mode::Interactive, 1, "", "", kNoDisplay,
         Watch::Nothing, false},
    };
    return table;
}

// The row's switches as the program's arguments.
inline std::vector<std::string> Arguments(const RunModeRow& row) {
    const std::string data = SPARAMETER_TEST_DATA;
    std::vector<std::string> arguments;
    std::istringstream words(row.switches);
    for (std::string word; words >> word;) {
        if (word == "@update") {
            arguments.push_back("UPDATE=" + FirmwareSample("sample.zul"));
        } else if (word == "@wrong") {
            arguments.push_back("UPDATE=" + FirmwareSample("wrong_product.zul"));
        } else if (word == "@missing") {
            arguments.push_back("S-PARAMETER=" + FirmwareSample("missing.s2p"));
        } else if (word == "@sparameter") {
            for (const std::string& s : {"S-PARAMETER=" + data + "/attenuator_10db.s2p",
                                         "S-UNCERTAINTIES=" + data + "/attenuator_10db.txt",
                                         std::string("MINP=1e-6"), std::string("MAXP=0.2")})
                arguments.push_back(s);
        } else {
            arguments.push_back(word);
        }
    }
    return arguments;
}

inline std::vector<std::string> Windows(const RunModeRow& row) {
    std::vector<std::string> titles;
    const std::string all = row.windows;
    for (std::size_t at = 0; at < all.size();) {
        const std::size_t end = std::min(all.find("; ", at), all.size());
        titles.push_back(all.substr(at, end - at));
        at = end + 2;
    }
    return titles;
}

inline void PrintTo(const RunModeRow& row, std::ostream* os) { *os << row.name; }

// Standard output holds the row's text (or nothing at all), standard error
// its text.
inline void ExpectTexts(const RunModeRow& row, const std::string& out, const std::string& err) {
    if (*row.outHas == '\0') {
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
