/*
 * Tests that a CTerminal's options and its postfilter, response-time and loop parts survive a
 * round trip through the ini store. Each test gets a fresh temporary folder, and
 * SetIniPathProvider points the store at an ini file inside it. Save writes all four parts with
 * Serialize(true) and then calls DeleteIniStore, which must succeed before the file text is read.
 * Load reads the same four parts back with Serialize(false). TearDown releases the store, clears
 * the provider and removes the folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "CIniFile.h"
#include "terminal/Terminal.h"

namespace fs = std::filesystem;

namespace {

class TerminalSettings : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so pattern is passed through its writable
        // data() and is copied into m_folder only after the call succeeded.
        std::string pattern = (fs::temp_directory_path() / "terminal-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        const std::string path = (m_folder / "Tessaly.ini").string();
        // The lambda captures the path by value, so the provider still works after SetUp's locals
        // are gone; every ini read and write of the test goes to this file.
        SetIniPathProvider([path] { return path; });
    }
    void TearDown() override {
        // The store is released before the provider is cleared and the folder removed. Resetting
        // the provider means a later test cannot reach a deleted path.
        DeleteIniStore();
        SetIniPathProvider(nullptr);
        fs::remove_all(m_folder);
    }
    std::string FileText() const {
        std::ifstream in(m_folder / "Tessaly.ini");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The file text is read only after DeleteIniStore reports success.
    void Save(CTerminal& terminal) {
        terminal.SerializeOptions(true);
        terminal.Postfilter().Serialize(true);
        terminal.ResponseTime().Serialize(true);
        terminal.Loop().Serialize(true);
        ASSERT_TRUE(DeleteIniStore());
    }
    // The same four parts as Save, in the same order, read back.
    void Load(CTerminal& terminal) {
        terminal.SerializeOptions(false);
        terminal.Postfilter().Serialize(false);
        terminal.ResponseTime().Serialize(false);
        terminal.Loop().Serialize(false);
    }
    fs::path m_folder;
};

}  // namespace

TEST_F(TerminalSettings, DefaultsOfAFreshInstallation) {
    CTerminal terminal;
    Load(terminal);
    const CTerminalOptions& o = terminal.Options();
    EXPECT_EQ(o.inputText, "*idn?\r\n");
    EXPECT_TRUE(o.autoScroll && o.deleteOnStartup && o.limit.noLimitation);
    EXPECT_FALSE(o.autoDelete || o.hexMode || o.lfAtEot || o.protocolMode || o.sendAsHex);
    EXPECT_EQ(o.limit.maxBytes, 200000u);
    // With noLimitation set, GetLimit answers -1 instead of maxBytes.
    EXPECT_EQ(o.limit.GetLimit(), -1);
    EXPECT_EQ(terminal.Loop().loopDelay, 1000);
    EXPECT_EQ(terminal.ResponseTime().limitMs, 200);
    EXPECT_EQ(terminal.Postfilter().Rule().sense, CPostfilterRule::kOnly);
    EXPECT_EQ(terminal.Postfilter().Rule().position, CPostfilterRule::kStartingWith);
    EXPECT_EQ(terminal.Output().GetText(), "initialized\r\n");
}

TEST_F(TerminalSettings, ValuesSurviveASaveInTheirSectionsAndOrder) {
    {
        CTerminal terminal;
        terminal.Options().inputText = "syst:info?\r\n*rst";
        terminal.Options().hexMode = true;
        terminal.Options().limit = {5000, false};
        terminal.Postfilter().Rule() = {CPostfilterRule::kContaining, CPostfilterRule::kNot, "T;"};
        terminal.ResponseTime().limitMs = 50;
        terminal.ResponseTime().trigger = CResponseTimeLog::kFilteredResponse;
        terminal.Loop().loopDelay = 250;
        terminal.Loop().openOnStart = true;
        Save(terminal);
    }
    const std::string text = FileText();
    const char* keys[] = {
        "EditIn=",       "AutoScroll=",      "AutoDelete=",    "HexMode=",       "LfAtEot=",
        "ProtocolMode=", "DeleteOnStartup=", "SendAsHex=",     "NoLimitation=0", "MaxOutputBytes=5000",
        "[TermPF]",      "Only=1",           "StartingWith=1", "Start=T;",       "[TermRT]",
        "RtLimit=50",    "TrigOnFirst=1",    "[TermLC]",       "OpenOnStart=1",  "LoopDelay=250"};
    // at holds the start of the last match, so each key must be found at or after the previous
    // key's start. A key that is missing or out of order fails, and the whole text is shown.
    std::size_t at = text.find("[Terminal]");
    ASSERT_NE(at, std::string::npos) << text;
    for (const char* key : keys) {
        const std::size_t next = text.find(key, at);
        ASSERT_NE(next, std::string::npos) << key << " after " << at << " in\n" << text;
        at = next;
    }

    CTerminal terminal;
    Load(terminal);
    EXPECT_EQ(terminal.Options().inputText, "syst:info?\r\n*rst");
    EXPECT_TRUE(terminal.Options().hexMode);
    EXPECT_EQ(terminal.Options().limit.GetLimit(), 5000);
    EXPECT_EQ(terminal.Postfilter().Rule().text, "T;");
    EXPECT_EQ(terminal.ResponseTime().trigger, CResponseTimeLog::kFilteredResponse);
    EXPECT_EQ(terminal.Loop().loopDelay, 250);
}

TEST_F(TerminalSettings, NegativeByteLimitInTheFileKeepsTheDefault) {
    // Writes the file directly, with the limit switched on and an impossible byte count.
    IniWriteInt("Terminal", "NoLimitation", 0);
    IniWriteInt("Terminal", "MaxOutputBytes", -5);
    CTerminal terminal;
    // Only the options are read. The -5 is not taken, and GetLimit answers the default 200000.
    terminal.SerializeOptions(false);
    EXPECT_EQ(terminal.Options().limit.GetLimit(), 200000);
}
