// The options file: its exact written form, reading back, defaults, and the
// silent handling of faulty, missing and unwritable files.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "sundrel/OptionsFile.h"

namespace {

// All six fields are checked, so each test pins every option, not just the one it changes.
void ExpectOptions(const SundrelOptions& o, const std::string& lab, const std::string& eng, int timeout,
                   int calDataTimeout, bool network, bool factory) {
    EXPECT_EQ(o.calLab, lab);
    EXPECT_EQ(o.calEng, eng);
    EXPECT_EQ(o.timeout, timeout);
    EXPECT_EQ(o.calDataTimeout, calDataTimeout);
    EXPECT_EQ(o.includeNetworkResources, network);
    EXPECT_EQ(o.alwaysUseFactoryDataSet, factory);
}

// The exact bytes written for the defaults: CRLF line ends, a [cal] section then an [rc] section,
// and spaces around each '='.
const std::string defaultFile =
    "[cal]\r\nlab = user lab\r\neng = user\r\n[rc]\r\ntimeout = 1000\r\ncalDataTimeout = 60000\r\n"
    "includeNetworkResources = false\r\nalwaysUseFactoryDataSet = false\r\n";

// The file is written, compared byte for byte, read back and written again; the second write must
// give the same bytes and leave no ".tmp" file next to the options file.
TEST(OptionsFile, RoundTripsByteForByte) {
    TempDir folder;
    const std::string path = folder.Path() + "/Sundrel.cfg";
    SundrelOptions written;
    written.calLab = "Labor M\xc3\xbcnchen";  // UTF-8 u with diaeresis
    written.calEng = "J. Doe";
    // A negative timeout is not rejected on writing; it is stored and read back as -5.
    written.timeout = -5;
    written.calDataTimeout = 120000;
    written.includeNetworkResources = true;
    written.alwaysUseFactoryDataSet = false;
    WriteOptions(written, path);
    const std::string expected =
        "[cal]\r\nlab = Labor M\xc3\xbcnchen\r\neng = J. Doe\r\n[rc]\r\ntimeout = -5\r\n"
        "calDataTimeout = 120000\r\nincludeNetworkResources = true\r\nalwaysUseFactoryDataSet = false\r\n";
    ASSERT_EQ(ReadFileBytes(path), expected);

    SundrelOptions read;
    ReadOptions(read, path);
    ExpectOptions(read, "Labor M\xc3\xbcnchen", "J. Doe", -5, 120000, true, false);
    WriteOptions(read, path);
    EXPECT_EQ(ReadFileBytes(path), expected);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}

TEST(OptionsFile, NoFileGivesTheDefaultsWhichAreThenWritten) {
    TempDir folder;
    const std::string path = folder.Path() + "/Sundrel.cfg";
    SundrelOptions options;
    // Reading from a path that does not exist fills in the defaults rather than leaving the fields
    // as they were.
    ReadOptions(options, path);
    ExpectOptions(options, "user lab", "user", 1000, 60000, false, false);
    WriteOptions(options, path);
    EXPECT_EQ(ReadFileBytes(path), defaultFile);
}

TEST(OptionsFile, MissingKeysTakeTheirDefaults) {
    TempDir folder;
    // The reader accepts a comment line, a blank line, LF line ends, padding around keys and
    // values, and no spaces around '='; "yes" counts as true, and the keys left out keep their
    // defaults.
    const std::string path = folder.WriteFile("Sundrel.cfg",
                                              "# my options\n\n[cal]\n  eng =   Smith  \n[rc]\ntimeout=250\n"
                                              "alwaysUseFactoryDataSet = yes\n");
    SundrelOptions options;
    ReadOptions(options, path);
    ExpectOptions(options, "user lab", "Smith", 250, 60000, false, true);
}

TEST(OptionsFile, AHashCutsTheValue) {
    TempDir folder;
    // A '#' starts a comment even inside a value, and the space before it is trimmed: "Lab #3" is
    // read as "Lab".
    const std::string path = folder.WriteFile("Sundrel.cfg", "[cal]\r\nlab = Lab #3\r\n");
    SundrelOptions options;
    ReadOptions(options, path);
    EXPECT_EQ(options.calLab, "Lab");
}

class FaultyOptionsFile : public testing::TestWithParam<std::string> {};

TEST_P(FaultyOptionsFile, LeavesEveryOptionAsItWasAndIsReplacedOnWrite) {
    TempDir folder;
    // The good "lab = Lab A" line comes before the faulty one, yet it must not be taken either:
    // one bad line discards the whole file.
    const std::string path = folder.WriteFile("Sundrel.cfg", "[cal]\nlab = Lab A\n" + GetParam());
    SundrelOptions options;  // as the dialog starts: empty texts, 1000, 60000, false, false
    ReadOptions(options, path);
    ExpectOptions(options, "", "", 1000, 60000, false, false);
    // Writing then replaces the faulty file with the unchanged fields, so the file's own lines are
    // lost.
    WriteOptions(options, path);
    EXPECT_EQ(ReadFileBytes(path),
              "[cal]\r\nlab = \r\neng = \r\n[rc]\r\ntimeout = 1000\r\ncalDataTimeout = 60000\r\n"
              "includeNetworkResources = false\r\nalwaysUseFactoryDataSet = false\r\n");
}

// Each row adds one faulty line under [rc], after a valid [cal] section.
INSTANTIATE_TEST_SUITE_P(Errors, FaultyOptionsFile,
                         testing::Values("[rc]\ncolour = blue\n",   // key outside the description
                                         "[rc]\ntimeout = 1.5s\n",  // not a decimal number
                                         "[rc]\nincludeNetworkResources = maybe\n",  // not a boolean
                                         "[rc]\ntimeout = 1\ntimeout = 2\n",         // key given twice
                                         "[rc]\njust some words\n"));                // no assignment

TEST(OptionsFile, AFileThatCannotBeWrittenIsSkippedSilently) {
    TempDir folder;
    // The parent folder does not exist; WriteOptions must neither create it nor throw, since a
    // thrown exception would fail this test.
    const std::string path = folder.Path() + "/no such folder/Sundrel.cfg";
    WriteOptions(SundrelOptions(), path);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnv {
public:
    // The old value is copied before the variable is changed, because the pointer from getenv may
    // not stay valid after setenv; a null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        m_hadValue = old != nullptr;
        if (m_hadValue) {
            m_old = old;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Restores the old value, or removes the variable if it was not set before.
    ~ScopedEnv() {
        if (m_hadValue) {
            setenv(m_name, m_old.c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive the object; string literals do.
    const char* m_name;
    bool m_hadValue = false;
    std::string m_old;
};

// With an absolute XDG_CONFIG_HOME, ConfigFilePath builds the path beneath it and creates the
// folder; WriteOptions and ReadOptions with no path use that same file.
TEST(OptionsFile, LivesInTheUsersConfigFolderWhichIsCreated) {
    TempDir folder;
    {
        ScopedEnv config("XDG_CONFIG_HOME", (folder.Path() + "/conf").c_str());
        EXPECT_EQ(ConfigFilePath(), folder.Path() + "/conf/Velto-Marrune/Sundrel.cfg");
        EXPECT_TRUE(std::filesystem::is_directory(folder.Path() + "/conf/Velto-Marrune"));
        // Twice is no failure.
        EXPECT_EQ(ConfigFilePath(), folder.Path() + "/conf/Velto-Marrune/Sundrel.cfg");

        SundrelOptions options;
        options.calEng = "Eve";
        WriteOptions(options);
        SundrelOptions read;
        ReadOptions(read);
        EXPECT_EQ(read.calEng, "Eve");
    }
    // An unset, empty or relative XDG_CONFIG_HOME falls back to HOME plus "/.config". Both guards
    // end at the close of each pass, HOME being restored first.
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/conf"}) {
        ScopedEnv config("XDG_CONFIG_HOME", unusable);
        ScopedEnv home("HOME", folder.Path().c_str());
        EXPECT_EQ(ConfigFilePath(), folder.Path() + "/.config/Velto-Marrune/Sundrel.cfg");
    }
}

}  // namespace
