// Numbers in the settings file and in decoded replies must not depend on the
// process locale. These tests switch LC_NUMERIC to a German locale, whose
// decimal separator is a comma; where the machine has none installed, one is
// compiled into a private folder with localedef.

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "CFormat.h"
#include "CIniFile.h"
#include "CLocaleNumber.h"
#include "CZulFormat.h"
#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCommaLocale = "de_DE.UTF-8";

bool CompileLocale(const fs::path& folder) {
    fs::create_directories(folder);
    testprocess::ChildProcess localedef;
    if (!localedef.Start({"localedef", "-i", "de_DE", "-f", "UTF-8", (folder / kCommaLocale).string()}))
        return false;
    // localedef warns about some inputs and answers 1 while still writing
    // a usable locale.
    const int status = localedef.Wait();
    return status >= 0 && status <= 1;
}

bool UseLocaleFolder(const fs::path& folder) {
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, kCommaLocale) != nullptr;
}

bool UseCommaLocale() {
    if (std::setlocale(LC_NUMERIC, kCommaLocale)) return true;
    // Test processes may run in parallel: each compiles into its own folder
    // and then moves the finished locale into the shared one in one step.
    const fs::path shared = fs::temp_directory_path() / "console-common-locales";
    if (fs::exists(shared / kCommaLocale)) return UseLocaleFolder(shared);
    const fs::path own = shared.string() + "-" + std::to_string(::getpid());
    if (!CompileLocale(own)) return false;
    std::error_code ignored;
    fs::create_directories(shared, ignored);
    fs::rename(own / kCommaLocale, shared / kCommaLocale, ignored);
    if (fs::exists(shared / kCommaLocale)) {
        fs::remove_all(own, ignored);
        return UseLocaleFolder(shared);
    }
    return UseLocaleFolder(own);
}

class CommaLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!UseCommaLocale())
            GTEST_SKIP() << "no locale with a decimal comma could be made (package 'locales')";
        char sample[16];
        std::snprintf(sample, sizeof sample, "%.1f", 1.5);
        ASSERT_STREQ(sample, "1,5") << "the locale does not use a decimal comma";
    }
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

TEST_F(CommaLocaleTest, SettingsNumbersUseAPointBothWays) {
    const fs::path folder = fs::temp_directory_path() / ("locale-settings-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string path = (folder / "Tessaly.ini").string();
    SetIniPathProvider([path] { return path; });

    IniWriteDouble("N", "power", 5e7);
    IniWriteDouble("N", "offset", -1.25);
    EXPECT_DOUBLE_EQ(IniReadDouble("N", "offset", 0.0), -1.25);
    EXPECT_DOUBLE_EQ(IniReadDouble("N", "missing", 1.2345678), 1.234568);
    ASSERT_TRUE(DeleteIniStore());
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "[N]\npower=5.000000e+07\noffset=-1.250000e+00\n");

    // A file written elsewhere reads the same here.
    EXPECT_DOUBLE_EQ(IniReadDouble("N", "power", 0.0), 5e7);
    DeleteIniStore();
    SetIniPathProvider(nullptr);
    fs::remove_all(folder);
}

TEST_F(CommaLocaleTest, TextToDoubleAndFormatting) {
    const CLocaleNumber number;
    EXPECT_EQ(number.GetOwnSeparator(), ',');
    EXPECT_EQ(number.GetForeignSeparator(), '.');
    EXPECT_DOUBLE_EQ(number.TextToDouble("1,5"), 1.5);
    EXPECT_DOUBLE_EQ(number.TextToDouble("1.5"), 1.5);
    EXPECT_EQ(FormatC("%g|%+.7e", 2.5, -0.125), "2.5|-1.2500000e-01");
    EXPECT_DOUBLE_EQ(StrToDoubleC("0.75"), 0.75);
}

TEST_F(CommaLocaleTest, DecodedRepliesUseAPoint) {
    IO_BLOCK block = IO_BLOCK::Make('L');
    block.SetGroup(3);
    block.SetParam(6);
    block.SetFloat(4, -0.5f);
    CZulBlockDecode decoder;
    decoder.DecodeBlock(block);
    std::string text;
    decoder.GetText(text);
    EXPECT_EQ(text, "L;Val: -0.5;Cmd:( 3/ 6) SENSe:CORRection:OFFSet;\r\n");
}

}  // namespace
