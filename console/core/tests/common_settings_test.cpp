/*
 * Tests the settings store through three ways in: the free IniRead and IniWrite functions over the
 * shared store returned by IniStore(), the CIniSections reader and formatter, and CIniFile used
 * directly. In SetUp, SetIniPathProvider points the shared store at a file in a new mkdtemp
 * folder. DeleteIniStore saves the shared store and ends it, so a test calls it before reading the
 * file back, and the next read loads the file again. The cases cover how a file is laid out when
 * rewritten, value escapes, number formats, the KeyType section, putting aside content that is not
 * settings, and saves that fail or must not replace a file.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CIniFile.h"
#include "support/AsOrdinaryUser.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// CONSOLE_COMMON_TESTDATA is a macro that names the folder holding the before and after settings
// files.
fs::path TestData(const char* name) { return fs::path(CONSOLE_COMMON_TESTDATA) / name; }

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "settings-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself, which is why it is given
        // pattern.data(). Each test gets a folder no other run uses.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        m_path = m_folder / "Tessaly.ini";
        const std::string path = m_path.string();
        // The provider captures the path by value, so it stays valid after SetUp returns.
        SetIniPathProvider([path] { return path; });
    }
    void TearDown() override {
        // The store is ended first because ending it may save into the folder. The folder must
        // still exist for that, and is removed afterwards.
        DeleteIniStore();
        SetIniPathProvider(nullptr);
        fs::remove_all(m_folder);
    }

    // The text a store writes after reading `input`.
    std::string Rewrite(const std::string& input) {
        // Goes through CIniSections alone, so the result shows only how the reader and formatter
        // lay out the file, without any changes from the shared store.
        WriteFile(m_path, input);
        CIniSections sections;
        sections.Read(m_path.string());
        return sections.Format();
    }

    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        return names;
    }

    fs::path m_folder;
    fs::path m_path;
};

TEST_F(SettingsFileTest, RewriteAfterWritesMatchesExpectedFileByteForByte) {
    fs::copy_file(TestData("settings_before.ini"), m_path);

    EXPECT_EQ(IniReadString("General", "Name", "x"), "old name");
    IniWriteInt("General", "Version", 2010);
    IniWriteString("General", "Path", "/home/a b");
    IniWriteDouble("New", "Gain", 5e7);
    // The newline and CR come back unchanged because the stored form escapes them (see
    // StringEscapesRoundTrip).
    IniWriteString("General", "Text", "line1\nline2\r");
    IniWriteInt("New", "Count", -17);
    EXPECT_EQ(IniReadString("General", "Text", ""), "line1\nline2\r");
    EXPECT_EQ(IniReadString("General", "Pattern", ""), "[abc] stays a value");

    EXPECT_TRUE(DeleteIniStore());
    // The folder holding only the settings file afterwards shows that the save leaves no other
    // file behind.
    EXPECT_EQ(ReadFile(m_path), ReadFile(TestData("settings_after.ini")));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Tessaly.ini"});
}

TEST_F(SettingsFileTest, FileLayoutsAndTheirRewrite) {
    struct Case {
        const char* name;
        std::string input;
        std::string rewritten;
    };
    // Normalising shown by these cases: CRLF becomes LF; keys above the first header join that
    // section, or are lost if there is no header; a line of blanks becomes a nameless "="; each
    // comment line except the last in its block gets a trailing blank.
    const Case cases[] = {
        {"keys without a header are lost", "x=1\n", ""},
        {"a key above the first header joins it", "x=1\n[A]\ny=2\n", "[A]\nx=1\ny=2\n"},
        {"a line of blanks is a key without a name", "[A]\na=1\n   \nb=2\n", "[A]\na=1\n=\nb=2\n"},
        {"an indented comment is a key", "[A]\n  ;note\n", "[A]\n;note=\n"},
        {"a doubled section is kept twice", "[A]\na=1\n[A]\nb=2\n", "[A]\na=1\n[A]\nb=2\n"},
        {"comment lines come back with a trailing blank", ";c1\n;c2\n[A]\nk=v\n", ";c1 \n;c2\n[A]\nk=v\n"},
        {"an empty line in a comment block", "[A]\n;a\n\n;b\nk=v\n", "[A]\n;a \n \n;b\nk=v\n"},
        {"the same with CRLF line ends", "[A]\r\n;a\r\n\r\n;b\r\nk=v\r\n", "[A]\n;a \n \n;b\nk=v\n"},
        {"CRLF file", "; c\r\n[A]\r\nk=v\r\n\r\n[B]\r\nx=\"y\"\r\n", "; c\n[A]\nk=v\n[B]\nx=\"y\"\n"},
        {"a lone ';' comment is written once", ";\n[Solo]\na=1\n", ";\n[Solo]\na=1\n"},
        {"brackets in a value", "[A]\np=C:\\x[1]\\y\nq=a[b]\n", "[A]\np=C:\\x[1]\\y\nq=a[b]\n"},
        {"blanks around key and value go", "[A]\n k = some value  \n", "[A]\nk=some value\n"},
        {"'=' inside quotes belongs to the key", "[A]\n\"a=b\"=c\n", "[A]\n\"a=b\"=c\n"},
        {"a header keeps inner blanks", "  [ My Sec ]  \nk=v\n", "[ My Sec ]\nk=v\n"},
        {"a header without ']'", "[Open\nk=v\n", "[Open]\nk=v\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Rewrite(c.input), c.rewritten) << c.name;
}

TEST_F(SettingsFileTest, EmptyLineInCommentBecomesNamelessKeyAfterSecondRewrite) {
    // Worked case: the first rewrite turns the empty line into a single blank. The second read
    // takes that blank line as a nameless key, written as "=", and trims the trailing blank from
    // ";a".
    const std::string once = Rewrite("[A]\n;a\n\n;b\nk=v\n");
    EXPECT_EQ(Rewrite(once), "[A]\n;a\n=\n;b\nk=v\n");
}

TEST_F(SettingsFileTest, LinesOfAnyLengthAreRead) {
    // 10000 characters check that a long line is neither cut off nor allowed to swallow the line
    // that follows it.
    const std::string longValue(10000, 'v');
    WriteFile(m_path, "[A]\nlong=" + longValue + "\nnext=1\n");
    EXPECT_EQ(IniReadString("A", "long", ""), longValue);
    EXPECT_EQ(IniReadInt("A", "next", 0), 1);
}

TEST_F(SettingsFileTest, ReadsAnswerDefaultsWithoutAddingKeys) {
    WriteFile(m_path, "[A]\nempty=\nnum=42abc\nneg=-3\nd=2.5e3\n");
    EXPECT_EQ(IniReadInt("A", "missing", 7), 7);
    // The default text is unescaped just like stored text, so the stored form of a blank in it
    // reads back as a real blank.
    EXPECT_EQ(IniReadString("A", "missing", "a\\\\_b"), "a b");
    // A default double comes back rounded to six decimals: 1.2345678 becomes 1.234568.
    EXPECT_DOUBLE_EQ(IniReadDouble("A", "missing", 1.2345678), 1.234568);
    EXPECT_EQ(IniReadInt("Nowhere", "k", -1), -1);
    // Present but empty reads as empty text, not as the default.
    EXPECT_EQ(IniReadInt("A", "empty", 7), 0);
    EXPECT_EQ(IniReadDouble("A", "empty", 7.0), 0.0);
    // Only the leading digits count, so "42abc" reads as 42.
    EXPECT_EQ(IniReadInt("A", "num", 0), 42);
    EXPECT_EQ(IniReadInt("A", "neg", 0), -3);
    EXPECT_EQ(IniReadDouble("A", "d", 0.0), 2500.0);

    ASSERT_TRUE(DeleteIniStore());
    // Reads add no keys and change no text, so the file is written back exactly as it was, "2.5e3"
    // included.
    EXPECT_EQ(ReadFile(m_path), "[A]\nempty=\nnum=42abc\nneg=-3\nd=2.5e3\n");
}

TEST_F(SettingsFileTest, StringEscapesRoundTrip) {
    struct Case {
        std::string text;
        std::string stored;
    };
    // In the stored form, a blank becomes two backslashes and an underscore, and CR and LF become
    // two backslashes followed by r or n.
    const Case cases[] = {
        {"a b", "a\\\\_b"},
        {"two\r\nlines", "two\\\\r\\\\nlines"},
        {" lead and trail ", "\\\\_lead\\\\_and\\\\_trail\\\\_"},
        {"", ""},
    };
    for (const Case& c : cases) {
        IniWriteString("S", "k", c.text);
        std::string stored;
        IniStore().GetValueString("S", "k", "", stored);
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(IniReadString("S", "k", "?"), c.text);
    }
    // Older forms of font names and entries.
    for (const char* old : {"Courier\\_New", "CourierNew"}) {
        IniStore().SetValue("S", "font", old);
        EXPECT_EQ(IniReadString("S", "font", ""), "Courier New");
    }
    // A text holding the escape itself does not survive.
    IniWriteString("S", "k", "x\\\\ny");
    EXPECT_EQ(IniReadString("S", "k", ""), "x\ny");
}

TEST_F(SettingsFileTest, NumbersAreWrittenInFixedFormats) {
    IniWriteDouble("N", "big", 5e7);
    IniWriteDouble("N", "small", -0.000125);
    IniWriteInt("N", "int", -2147483647 - 1);
    ASSERT_TRUE(DeleteIniStore());
    // Doubles are written with %e and six decimals. Ints are written in plain decimal, the
    // smallest int included.
    EXPECT_EQ(ReadFile(m_path), "[N]\nbig=5.000000e+07\nsmall=-1.250000e-04\nint=-2147483648\n");
    EXPECT_EQ(IniReadDouble("N", "big", 0.0), 5e7);
    EXPECT_EQ(IniReadInt("N", "int", 0), -2147483647 - 1);
}

TEST_F(SettingsFileTest, WritingAKeyDropsItsCommentAndFirstMatchWins) {
    // The first k in the first [A] answers the read and takes the write; the second k and the
    // second [A] stay as they are.
    WriteFile(m_path, "[A]\n;about k\nk=1\nk=2\n[A]\nk=3\n");
    EXPECT_EQ(IniReadInt("A", "k", 0), 1);
    IniWriteInt("A", "k", 9);
    ASSERT_TRUE(DeleteIniStore());
    EXPECT_EQ(ReadFile(m_path), "[A]\nk=9\nk=2\n[A]\nk=3\n");
}

TEST_F(SettingsFileTest, MissingFileStartsEmptyAndIsCreatedOnSave) {
    EXPECT_EQ(IniReadString("A", "k", "d"), "d");
    IniWriteString("A", "k", "v");
    ASSERT_TRUE(DeleteIniStore());
    EXPECT_EQ(ReadFile(m_path), "[A]\nk=v\n");
}

// At most size-1 characters are copied, plus the terminator. A missing key copies the default and
// returns false.
TEST_F(SettingsFileTest, GetValueCutsToTheBuffer) {
    WriteFile(m_path, "[A]\nk=abcdef\n");
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(IniStore().GetValue("A", "k", "", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abc");
    EXPECT_FALSE(IniStore().GetValue("A", "none", "de", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "de");
}

TEST_F(SettingsFileTest, FailedSaveIsReportedAndLeavesNoFile) {
    CIniFile store((m_folder / "no-such-folder" / "Tessaly.ini").string());
    store.SetValue("A", "k", "v");
    EXPECT_FALSE(store.Save());
    EXPECT_NE(store.GetLastError().find("no-such-folder"), std::string::npos) << store.GetLastError();
    // Close fails as well while the change is still unsaved, and the missing folder is not
    // created.
    EXPECT_FALSE(store.Close());
    EXPECT_FALSE(fs::exists(m_folder / "no-such-folder"));
}

TEST_F(SettingsFileTest, AFifoIsNeitherWaitedForNorReplaced) {
    const fs::path pipe = m_folder / "pipe.ini";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    CIniFile store(pipe.string());
    std::string value;
    // Opening the FIFO must not block: the read fails at once, and Close refuses to write and
    // names the reason.
    EXPECT_FALSE(store.GetValueString("A", "k", "d", value));
    store.SetValue("A", "k", "v");
    EXPECT_FALSE(store.Close());
    EXPECT_EQ(store.GetLastError(), "Cannot replace '" + pipe.string() + "': Not a regular file");
    EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST_F(SettingsFileTest, InterruptedSaveKeepsTheOldFileWhole) {
    const std::string old = "[A]\nk=old\n";
    WriteFile(m_path, old);
    CIniFile store(m_path.string());
    // 4096 bytes are far more than the 16-byte file size limit set below allows.
    store.SetValue("A", "k", std::string(4096, 'n'));

    // Let every write beyond 16 bytes fail, as on a full disk.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so that a write past the limit returns an error instead of killing the
    // process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved_ok = store.Save();
    // The limit and the signal handler are restored before any expectation is checked, so a
    // failure cannot leave them in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(store.GetLastError().empty());
    EXPECT_EQ(ReadFile(m_path), old);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Tessaly.ini"});
    store.Close();
}

TEST_F(SettingsFileTest, KeyTypeSectionFollowsWritesOnlyWhenPresent) {
    WriteFile(m_path, "[A]\nold=1\n");
    IniWriteInt("A", "new", 2);
    ASSERT_TRUE(DeleteIniStore());
    // A file without a [KeyType] section does not get one when a key is written.
    EXPECT_EQ(ReadFile(m_path), "[A]\nold=1\nnew=2\n");
}

// Writing a key replaces its value, drops its comment and marks its "KeyType"
// entry CHARACTER, also when the value is the one it has; the file is written
// when any of that changes it, and left as it is (line ends and all) when
// nothing does.
TEST_F(SettingsFileTest, WritingAKeyUpdatesItsCommentAndKeyTypeAlsoForItsOwnValue) {
    const struct {
        const char* name;
        std::string stored;
        const char* section;
        const char* key;
        int value;
        std::string written;  // empty: the file stays as stored
    } cases[] = {
        {"its own value drops its comment", "[A]\r\n;about k\r\nk=1\r\n", "A", "k", 1, "[A]\nk=1\n"},
        {"its own value marks its key type", "[A]\r\nk=1\r\n[KeyType]\r\nA{k}=INTEGER\r\n", "A", "k", 1,
         "[A]\nk=1\n[KeyType]\nA{k}=CHARACTER\n"},
        {"its own value with nothing else to change", "; notes\r\n[A]\r\nk=1\r\n", "A", "k", 1, ""},
        {"its own value, already CHARACTER", "[A]\r\nk=1\r\n[KeyType]\r\nA{k}=CHARACTER\r\n", "A", "k", 1,
         ""},
        {"a section comment stays", "; notes\r\n[A]\r\n;about k\r\nk=1\r\n", "A", "k", 1,
         "; notes\n[A]\nk=1\n"},
        {"a new value marks its key type", "[A]\r\nk=1\r\n[KeyType]\r\nA{k}=COLOR\r\n", "A", "k", 2,
         "[A]\nk=2\n[KeyType]\nA{k}=CHARACTER\n"},
        {"a new key gets a key type entry", "[A]\r\nk=1\r\n[KeyType]\r\n", "A", "n", 3,
         "[A]\nk=1\nn=3\n[KeyType]\nA{n}=CHARACTER\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(m_path, c.stored);
        IniWriteInt(c.section, c.key, c.value);
        // The store counts as changed exactly when the file is rewritten. If it is not rewritten,
        // the stored CRLF line ends survive.
        EXPECT_EQ(IniStore().IsChanged(), !c.written.empty());
        ASSERT_TRUE(DeleteIniStore());
        EXPECT_EQ(ReadFile(m_path), c.written.empty() ? c.stored : c.written);
    }
}

TEST_F(SettingsFileTest, AByteOrderMarkIsSkippedAndTheFirstSectionKeepsItsKeys) {
    // The UTF-8 byte order mark is skipped, so [Ardeno] is read as a header. The rewrite drops the
    // mark and uses LF.
    WriteFile(m_path, "\xEF\xBB\xBF[Ardeno]\r\nVersion=2010\r\n[Terminal]\r\nEcho=1\r\n");
    EXPECT_EQ(IniReadInt("Ardeno", "Version", 0), 2010);
    IniWriteInt("Terminal", "Echo", 0);
    ASSERT_TRUE(DeleteIniStore());
    EXPECT_EQ(ReadFile(m_path), "[Ardeno]\nVersion=2010\n[Terminal]\nEcho=0\n");
}

TEST_F(SettingsFileTest, AStoreThatChangedNothingLeavesTheFileAsItIs) {
    const std::string stored = "; my notes\r\n[A]\r\nk=v\r\n";
    WriteFile(m_path, stored);
    EXPECT_EQ(IniReadString("A", "k", ""), "v");
    // Setting a key to the value it already has does not mark the store changed, so Save leaves
    // the file's comment and CRLF line ends as they are.
    IniStore().SetValue("A", "k", "v");  // the value it has
    EXPECT_FALSE(IniStore().IsChanged());
    ASSERT_TRUE(IniStore().Save());
    ASSERT_TRUE(DeleteIniStore());
    EXPECT_EQ(ReadFile(m_path), stored);
}

TEST_F(SettingsFileTest, ContentThatIsNoSettingsIsKeptAsideNeverOverwritten) {
    const struct {
        const char* name;
        std::string content;
    } cases[] = {
        {"binary", std::string("\x7F"
                               "ELF\0\0[A]\nk=1\n",
                               14)},
        {"no section", "k=1\nplain text\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(m_folder)) fs::remove(entry.path());
        WriteFile(m_path, c.content);
        WriteFile(m_path.string() + ".unreadable", "an older one");
        EXPECT_EQ(IniReadInt("A", "k", 7), 7);
        // ".unreadable" is taken, so the content is moved to the next free name, which ends in
        // "-2". The older file stays untouched, and a new settings file is written in the
        // content's place.
        const std::string aside = m_path.string() + ".unreadable-2";
        EXPECT_EQ(ReadFile(aside), c.content);
        EXPECT_NE(IniStore().GetSetAsideNotice().find("kept as '" + aside + "'"), std::string::npos)
            << IniStore().GetSetAsideNotice();
        IniWriteInt("A", "k", 2);
        ASSERT_TRUE(DeleteIniStore());
        EXPECT_EQ(ReadFile(m_path), "[A]\nk=2\n");
        EXPECT_EQ(ReadFile(m_path.string() + ".unreadable"), "an older one");
    }
    // Comments and blank lines alone are an empty settings file, not a fault.
    for (const auto& entry : fs::directory_iterator(m_folder)) fs::remove(entry.path());
    WriteFile(m_path, "; nothing yet\n\n");
    IniReadInt("A", "k", 0);
    // A file of only comments and blank lines is read as empty settings, and nothing is put aside.
    EXPECT_TRUE(IniStore().GetSetAsideNotice().empty());
}

TEST_F(SettingsFileTest, AnUnreadableFileThatCannotBeRenamedIsNeverReplaced) {
    WriteFile(m_path, "no settings here\n");
    // Every name beside it is taken.
    WriteFile(m_path.string() + ".unreadable", "");
    // With ".unreadable" and "-2" to "-999" all taken, the file cannot be moved aside. Saving then
    // fails, and the original text is kept.
    for (int n = 2; n < 1000; ++n) WriteFile(m_path.string() + ".unreadable-" + std::to_string(n), "");
    IniWriteInt("A", "k", 2);
    EXPECT_NE(IniStore().GetSetAsideNotice().find("no free name beside it"), std::string::npos);
    EXPECT_FALSE(DeleteIniStore());
    EXPECT_EQ(ReadFile(m_path), "no settings here\n");
}

using testsupport::AsOrdinaryUser;

TEST_F(SettingsFileTest, AFileThatMayNotBeReadIsLeftInPlaceNeverReplaced) {
    const std::string stored = "[A]\nk=1\n";
    WriteFile(m_path, stored);
    // The user's own file, which the folder would let a save replace, with
    // its read permission taken away.
    ASSERT_EQ(::chmod(m_folder.c_str(), 0777), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(m_path.c_str(), testsupport::kNobody, testsupport::kNobody), 0);
    }
    ASSERT_EQ(::chmod(m_path.c_str(), 0200), 0);
    // Only the lambda's result reaches the test, so its stderr output is the only place where a
    // differing notice or error shows up.
    EXPECT_TRUE(AsOrdinaryUser([&] {
        const bool defaults = IniReadInt("A", "k", 7) == 7;
        const std::string notice = IniStore().GetSetAsideNotice();
        IniWriteInt("A", "k", 2);
        std::string error;
        const bool saved = DeleteIniStore(&error);
        const bool reported =
            notice == "The settings file '" + m_path.string() +
                          "' could not be read (Permission denied). It is left as it is; the "
                          "settings start from their defaults and are not saved." &&
            error == "'" + m_path.string() + "' could not be read and is not replaced";
        if (!reported) std::fprintf(stderr, "notice: %s\nerror: %s\n", notice.c_str(), error.c_str());
        return defaults && !saved && reported;
    }));
    EXPECT_EQ(ReadFile(m_path), stored);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Tessaly.ini"});
}

TEST(SettingsFormat, KeyTypeNamesAndCommentPacking) {
    // Type indexes 0 to 8 have names. Indexes outside that range give nullptr.
    EXPECT_STREQ(GetKeyTypeName(0), "CHARACTER");
    EXPECT_STREQ(GetKeyTypeName(8), "LINK");
    EXPECT_EQ(GetKeyTypeName(9), nullptr);
    EXPECT_EQ(GetKeyTypeName(-1), nullptr);

    EXPECT_EQ(CIniSections::PackComment(";one"), ";one");
    // PackComment joins comment lines with a literal backslash-n, and an empty line adds another
    // one. UnpackComment turns each separator back into a newline and adds a trailing blank to
    // every line except the last.
    EXPECT_EQ(CIniSections::PackComment(";a;b"), ";a\\n;b");
    EXPECT_EQ(CIniSections::PackComment(";a\n;b"), ";a\\n\\n;b");
    EXPECT_EQ(CIniSections::UnpackComment(";a\\n;b"), ";a \n;b");
    // No length limit applies: ";" plus 3000 characters plus ";x" is 3003 characters, and the one
    // separator makes 3005.
    EXPECT_EQ(CIniSections::PackComment(std::string(";") + std::string(3000, 'c') + ";x").size(), 3005u);
}

}  // namespace
