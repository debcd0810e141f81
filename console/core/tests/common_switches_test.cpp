/*
 * Checks how CCommandSwitches reads a console command line: which switches it recognises, the
 * value each one takes, and which text is left over as unknown. Each table case runs through a
 * fresh parser, and ValueOrAbsent folds each flag and value into one string for comparison.
 * Further tests cover the calibration code, whether read straight from the line or compared with
 * the code from a machine settings file named by an environment variable. The last tests cover
 * JoinArguments, which turns an argument vector into one line that Parse must read back to the
 * same values.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CCommandSwitches.h"
#include "MachineSettings.h"

namespace {

// Holds the expected outcome of one line. The table fills these fields by position, so {"x", "-",
// "", true} sets debug and leaves autoClose and terminal false.
struct Expected {
    std::string update;      // "-" = UPDATE not given
    std::string sParameter;  // "-" = S-PARAMETER not given
    std::string rest;
    bool debug = false;
    bool autoClose = false;
    bool terminal = false;
};

struct SwitchCase {
    const char* line;
    Expected expected;
};

// Lets a table entry tell a switch given with an empty value ("") apart from a switch not given at
// all ("-").
std::string ValueOrAbsent(bool given, const std::string& value) { return given ? value : "-"; }

TEST(CommandSwitches, LinesGiveTheirValuesAndLeftovers) {
    // Unquoted values end at the first blank, so "UPDATE=C:\\My Files\\a.zul" keeps "C:\\My" and
    // leaves "Files\\a.zul" unknown. A quoted value keeps its blanks, and an unclosed quote runs
    // to the end of the line. A switch without '=' takes the next word as its value, even a
    // keyword such as DEBUG. A keyword is recognised after a dash ("-terminal" leaves "-") or
    // before more letters ("debugger" leaves "ger"), but not after a letter or slash ("xdebug",
    // "/TERMINAL"). Leftover pieces are joined without blanks, as in "unknownwords".
    const SwitchCase cases[] = {
        {"update=c:\\fw\\new.zul autoclose", {"c:\\fw\\new.zul", "-", "", false, true}},
        {"UPDATE=\"C:\\My Files\\a.zul\"", {"C:\\My Files\\a.zul", "-", ""}},
        {"UPDATE=C:\\My Files\\a.zul", {"C:\\My", "-", "Files\\a.zul"}},
        {"UPDATE DEBUG", {"DEBUG", "-", ""}},
        {"Update = /opt/FW/Sensor.zul Debug", {"/opt/FW/Sensor.zul", "-", "", true}},
        {"update", {"", "-", ""}},
        {"update=\"/open quote", {"/open quote", "-", ""}},
        {"S-PARAMETER=C:\\UPDATES\\x.s2p", {"-", "C:\\UPDATES\\x.s2p", ""}},
        {"s-parameter /data/update/x.s2p", {"-", "/data/update/x.s2p", ""}},
        {"s-parameter=\"/my update files/x.s2p\" debug", {"-", "/my update files/x.s2p", "", true}},
        {"/TERMINAL", {"-", "-", "/TERMINAL"}},
        {"-terminal", {"-", "-", "-", false, false, true}},
        {"--debug autoclose", {"-", "-", "--", true, true}},
        {"xdebug", {"-", "-", "xdebug"}},
        {"debugger", {"-", "-", "ger", true}},
        {"  terminal   unknown  words ", {"-", "-", "unknownwords", false, false, true}},
        {"", {"-", "-", ""}},
    };
    for (const SwitchCase& c : cases) {
        // A new parser for each case, so flags from an earlier line cannot carry into the next
        // one.
        CCommandSwitches switches;
        switches.Parse(c.line);
        EXPECT_EQ(ValueOrAbsent(switches.IsUpdate(), switches.GetUpdateFile()), c.expected.update) << c.line;
        EXPECT_EQ(ValueOrAbsent(switches.IsSParameter(), switches.GetSParamFile()), c.expected.sParameter)
            << c.line;
        EXPECT_EQ(switches.GetUnknownText(), c.expected.rest) << c.line;
        // HasUnknownSwitch is expected to be true exactly when the leftover text is non-empty.
        EXPECT_EQ(switches.HasUnknownSwitch(), !c.expected.rest.empty()) << c.line;
        EXPECT_EQ(switches.IsDebug(), c.expected.debug) << c.line;
        EXPECT_EQ(switches.IsAutoClose(), c.expected.autoClose) << c.line;
        EXPECT_EQ(switches.IsTerminal(), c.expected.terminal) << c.line;
    }
}

TEST(CommandSwitches, SParameterUpdateTakesAllItsValues) {
    CCommandSwitches switches;
    // Every switch of an S-parameter update appears in one line. Values keep a leading sign (-30,
    // +20.5), a quoted file name keeps its blank, and "s-on" is a separate switch from
    // "s-parameter". No word may be left over.
    switches.Parse(
        "S-PARAMETER=/cal/Dev1.s2p s-uncertainties \"/cal/unc 1.txt\" MINP=-30 maxp=+20.5 "
        "mnemonic=AttX10 s-on QUERY smu vzul");
    EXPECT_TRUE(switches.HasSParamFile());
    EXPECT_EQ(switches.GetSParamFile(), "/cal/Dev1.s2p");
    EXPECT_TRUE(switches.IsSUncertainties());
    EXPECT_EQ(switches.GetSUncertaintiesFile(), "/cal/unc 1.txt");
    EXPECT_EQ(switches.GetMinP(), "-30");
    EXPECT_EQ(switches.GetMaxP(), "+20.5");
    EXPECT_TRUE(switches.IsMnemonic());
    EXPECT_EQ(switches.GetMnemonicValue(), "AttX10");
    EXPECT_TRUE(switches.IsSOn());
    EXPECT_TRUE(switches.IsQuery());
    EXPECT_TRUE(switches.IsSmu());
    EXPECT_TRUE(switches.IsVZul());
    EXPECT_FALSE(switches.IsUpdate());
    EXPECT_FALSE(switches.HasUnknownSwitch()) << switches.GetUnknownText();
}

TEST(CommandSwitches, EmptyValuesSetTheFlagOnly) {
    CCommandSwitches switches;
    // A switch with an empty value counts as given while its Has*File stays false. Here "update="
    // is read as a switch of its own, not as the value of the s-parameter before it.
    switches.Parse("s-parameter update=");
    EXPECT_TRUE(switches.IsUpdate());
    EXPECT_FALSE(switches.HasUpdateFile());
    EXPECT_TRUE(switches.IsSParameter());
    EXPECT_FALSE(switches.HasSParamFile());
}

TEST(CommandSwitches, CalibrationCodeMustMatchExactly) {
    struct Case {
        const char* line;
        const char* code;
        bool valid;
    };
    // The code must equal the calib value exactly. A longer value ("80621") fails, and so does a
    // different letter case. An empty value never matches, not even an empty code, and a line
    // without calib fails too.
    const Case cases[] = {
        {"calib 8062", "8062", true},  {"CALIB=8062 terminal", "8062", true}, {"calib=80621", "8062", false},
        {"calib=1234", "8062", false}, {"calib=Ab12", "ab12", false},         {"calib=Ab12", "Ab12", true},
        {"calib=", "", false},         {"terminal", "8062", false},
    };
    for (const Case& c : cases) {
        CCommandSwitches switches;
        switches.Parse(c.line);
        EXPECT_EQ(switches.IsCalibrationCodeValid(c.code), c.valid) << c.line << " / " << c.code;
    }
}

TEST(CommandSwitches, CalibrationCodeComesFromMachineSettings) {
    const auto path = std::filesystem::temp_directory_path() / "switches-machine.conf";
    {
        std::ofstream file(path);
        file << "ServiceCode = 4711\n";
    }
    // Points CMachineSettings::Load at the temporary file; the last argument 1 overwrites any
    // value already set.
    setenv(CMachineSettings::kPathVariable, path.c_str(), 1);
    CCommandSwitches switches;
    switches.Parse("calib=4711");
    EXPECT_TRUE(switches.IsCalibrationCodeValid(CMachineSettings::Load().GetServiceCode()));
    // Parsing again on the same object replaces the earlier calib value, so 8062 is now compared
    // with 4711 and fails.
    switches.Parse("calib=8062");
    EXPECT_FALSE(switches.IsCalibrationCodeValid(CMachineSettings::Load().GetServiceCode()));

    // Once the file is gone, Load falls back to its default code.
    std::filesystem::remove(path);
    switches.Parse("calib=8062");
    EXPECT_TRUE(
        switches.IsCalibrationCodeValid(CMachineSettings::Load().GetServiceCode()));  // the default code
    // Removes the variable so it does not reach later tests in the same process.
    unsetenv(CMachineSettings::kPathVariable);
}

TEST(CommandSwitches, ArgumentVectorJoinsSoBlankValuesSurvive) {
    struct Case {
        std::vector<std::string> arguments;
        const char* joined;
        const char* update;
    };
    // An argument that holds a blank is quoted when joined. A whole argument is wrapped in quotes,
    // while for "keyword=value" only the value is quoted. "/odd=name x.zul" does not start with a
    // keyword, so it is quoted whole. An empty argument becomes "", so "update" still gets an
    // empty value instead of taking the next word.
    const Case cases[] = {
        {{"update=/my files/a.zul", "autoclose"}, "update=\"/my files/a.zul\" autoclose", "/my files/a.zul"},
        {{"UPDATE", "/my files/a.zul"}, "UPDATE \"/my files/a.zul\"", "/my files/a.zul"},
        {{"update", ""}, "update \"\"", ""},
        {{"update=/plain.zul"}, "update=/plain.zul", "/plain.zul"},
        {{"update", "/odd=name x.zul"}, "update \"/odd=name x.zul\"", "/odd=name x.zul"},
    };
    for (const Case& c : cases) {
        const std::string line = CCommandSwitches::JoinArguments(c.arguments);
        EXPECT_EQ(line, c.joined);
        CCommandSwitches switches;
        switches.Parse(line);
        EXPECT_EQ(switches.GetUpdateFile(), c.update) << line;
        EXPECT_FALSE(switches.HasUnknownSwitch()) << line << " left " << switches.GetUnknownText();
    }
}

TEST(CommandSwitches, EveryArgumentVectorJoinsIntoALineThatGivesBackItsValues) {
    struct Case {
        std::vector<std::string> arguments;
        const char* update;
        const char* mnemonic;
        bool autoClose;
    };
    // These round trips use values full of quotes, '=' and tabs. A quote inside a value or at only
    // one end stays literal, "UPDATE==x" keeps "=x", and a leading blank or tab survives. A value
    // that is or contains a keyword stays a value and sets no switch, as with "update" after
    // MNEMONIC or "autoclose ..." after UPDATE.
    const Case cases[] = {
        {{"UPDATE=/fw/my \"new\" image.zul", "AUTOCLOSE"}, "/fw/my \"new\" image.zul", "-", true},
        {{"update=a\"b.zul", "autoclose"}, "a\"b.zul", "-", true},
        {{"UPDATE=\"", "AUTOCLOSE"}, "\"", "-", true},
        {{"UPDATE=\"a\"b\"", "AUTOCLOSE"}, "\"a\"b\"", "-", true},
        {{"UPDATE=\"x", "AUTOCLOSE"}, "\"x", "-", true},
        {{"UPDATE=x\"", "AUTOCLOSE"}, "x\"", "-", true},
        {{"UPDATE", "=x \" y.zul", "AUTOCLOSE"}, "=x \" y.zul", "-", true},
        {{"UPDATE==x", "AUTOCLOSE"}, "=x", "-", true},
        {{"UPDATE=", "AUTOCLOSE"}, "", "-", true},
        {{"UPDATE", "autoclose \"debug.zul"}, "autoclose \"debug.zul", "-", false},
        {{"MNEMONIC", "update"}, "-", "update", false},
        {{"MNEMONIC=a b=c", "UPDATE=\tx\t", "AUTOCLOSE"}, "\tx\t", "a b=c", true},
        {{"mnemonic= lead", "update=\"", "autoclose"}, "\"", " lead", true},
        // A value in the quoted form, as one argument or after its keyword,
        // means the text between the quotes.
        {{"UPDATE=\"my file.zul\"", "AUTOCLOSE"}, "my file.zul", "-", true},
        {{"update=\"/fw/a.zul\""}, "/fw/a.zul", "-", false},
        {{"UPDATE", "\"my autoclose file.zul\""}, "my autoclose file.zul", "-", false},
        {{"UPDATE=\"\"", "AUTOCLOSE"}, "", "-", true},
        {{"MNEMONIC=\"two words\"", "UPDATE=\"x y.zul\""}, "x y.zul", "two words", false},
    };
    for (const Case& c : cases) {
        const std::string line = CCommandSwitches::JoinArguments(c.arguments);
        CCommandSwitches switches;
        switches.Parse(line);
        EXPECT_EQ(ValueOrAbsent(switches.IsUpdate(), switches.GetUpdateFile()), c.update) << line;
        EXPECT_EQ(ValueOrAbsent(switches.IsMnemonic(), switches.GetMnemonicValue()), c.mnemonic) << line;
        EXPECT_EQ(switches.IsAutoClose(), c.autoClose) << line;
        // No part may be left unknown, which shows each argument was consumed as a switch or as
        // its value.
        EXPECT_FALSE(switches.HasUnknownSwitch()) << line << " left " << switches.GetUnknownText();
    }
}

}  // namespace
