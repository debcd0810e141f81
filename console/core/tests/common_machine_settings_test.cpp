/*
 * Tests that CMachineSettings reads key=value lines from a file whose path comes from the
 * environment variable named by kPathVariable, and that the data folder helpers follow
 * XDG_DATA_HOME or HOME. The fixture points that variable at a per-process temporary file in SetUp
 * and clears both in TearDown, so each test writes its own text with Write and then calls Load.
 * The first test expects these rules: a line without '=' gives no key, blanks and the CR around a
 * value are trimmed but inner blanks stay, "config" is read by GetConfig, and the later "Config"
 * line is ignored.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "AppFolders.h"
#include "MachineSettings.h"

namespace fs = std::filesystem;

namespace {

class MachineSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps test processes that run in parallel from sharing one
        // file.
        m_path = fs::temp_directory_path() / ("machine-" + std::to_string(::getpid()) + ".conf");
        setenv(CMachineSettings::kPathVariable, m_path.c_str(), 1);
    }
    void TearDown() override {
        unsetenv(CMachineSettings::kPathVariable);
        fs::remove(m_path);
    }
    void Write(const std::string& text) {
        std::ofstream file(m_path, std::ios::binary);
        file << text;
    }
    fs::path m_path;
};

TEST_F(MachineSettingsTest, ValuesComeFromTheFile) {
    Write(
        "# console settings\r\n"
        "config = PT\r\n"
        "; layout\n"
        "ScreenLayout=Parvix\n"
        "FirmwareFolder = /srv/fw files\n"
        "Config=ignored second line\n"
        "not a key line\n");
    EXPECT_EQ(CMachineSettings::GetPath(), m_path.string());
    const CMachineSettings settings = CMachineSettings::Load();
    EXPECT_EQ(settings.GetConfig(), "PT");
    EXPECT_EQ(settings.GetScreenLayout(), "Parvix");
    EXPECT_EQ(settings.GetFirmwareFolder(), "/srv/fw files");
    EXPECT_EQ(settings.Get("Unknown"), "");
    EXPECT_FALSE(settings.Has("not a key line"));
    EXPECT_EQ(settings.GetServiceCode(), "8062");
}

TEST_F(MachineSettingsTest, ServiceCodeSettingAndDefault) {
    // With no file at all, the service code still has its default while the config is empty.
    EXPECT_EQ(CMachineSettings::Load().GetServiceCode(), "8062");  // no file
    EXPECT_EQ(CMachineSettings::Load().GetConfig(), "");
    Write("ServiceCode=1234\n");
    EXPECT_EQ(CMachineSettings::Load().GetServiceCode(), "1234");
    // An empty value that is present replaces the default, so "8062" is used only when the key is
    // absent.
    Write("ServiceCode=\n");
    EXPECT_EQ(CMachineSettings::Load().GetServiceCode(), "");
}

TEST(MachineSettingsPath, DefaultWithoutVariable) {
    unsetenv(CMachineSettings::kPathVariable);
    EXPECT_EQ(CMachineSettings::GetPath(), "/etc/tessaly/tessaly.conf");
}

TEST(AppFolders, XdgDataHomeOrHomeFallback) {
    const char* savedData = std::getenv("XDG_DATA_HOME");
    const std::string keepData = savedData ? savedData : "";
    const char* savedHome = std::getenv("HOME");
    const std::string keepHome = savedHome ? savedHome : "";

    setenv("HOME", "/home/tester", 1);
    setenv("XDG_DATA_HOME", "/data/share/", 1);
    // An absolute XDG_DATA_HOME is used without its trailing slash.
    EXPECT_EQ(GetLocalAppDataFolder(), "/data/share");
    EXPECT_EQ(GetTessalyDataFolder(), "/data/share/Tessaly/");
    setenv("XDG_DATA_HOME", "relative/share", 1);
    // A relative XDG_DATA_HOME is not used; the folder falls back to HOME plus "/.local/share".
    EXPECT_EQ(GetLocalAppDataFolder(), "/home/tester/.local/share");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetTessalyDataFolder(), "/home/tester/.local/share/Tessaly/");

    // Restores the caller's environment. XDG_DATA_HOME stays unset if it was unset before, because
    // it has already been removed above.
    if (savedData) setenv("XDG_DATA_HOME", keepData.c_str(), 1);
    if (savedHome)
        setenv("HOME", keepHome.c_str(), 1);
    else
        unsetenv("HOME");
}

}  // namespace
