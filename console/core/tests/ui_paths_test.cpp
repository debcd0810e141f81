/*
 * Tests the path helpers: splitting a name into folder, title and extension, expanding names
 * relative to a base folder, the argument vectors and messages for starting an editor or viewer,
 * and the locations `CAppPaths` derives from the program file and the data folder. The backup
 * tests create folders inside the `uitest::SettingsFolder` fixture and check the messages it
 * collects.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "AppPaths.h"
#include "FilePath.h"
#include "ui_test_support.h"

namespace fs = std::filesystem;

namespace {

// Both backslash and slash end the folder, the title keeps the whole file name, and the extension
// is what follows its last dot; a name ending in a separator has an empty title and extension.
TEST(FilePaths, SplitIntoFolderTitleAndExtension) {
    const struct {
        const char* name;
        const char* folder;
        const char* title;
        const char* extension;
    } cases[] = {
        {"C:\\data\\run.1.log", "C:\\data\\", "run.1.log", "log"},
        {"readme", "", "readme", ""},
        {"/home/x/fw/a.zul", "/home/x/fw/", "a.zul", "zul"},
        {"/home/x/fw/", "/home/x/fw/", "", ""},
    };
    for (const auto& c : cases) {
        const SplitPathResult parts = SplitPath(c.name);
        EXPECT_EQ(parts.folder, c.folder) << c.name;
        EXPECT_EQ(parts.title, c.title) << c.name;
        EXPECT_EQ(parts.extension, c.extension) << c.name;
    }
}

// Only a leading "./" or ".\" is replaced by the base folder; the rest is appended unchanged,
// backslashes included, and "../" or a bare name is returned as given.
TEST(FilePaths, OnlyPathsStartingWithDotSeparatorAreExpanded) {
    EXPECT_EQ(ExpandPath("./cmd/a.cmd", "/base/"), "/base/cmd/a.cmd");
    EXPECT_EQ(ExpandPath(".\\cmd\\a.cmd", "/base/"), "/base/cmd\\a.cmd");
    EXPECT_EQ(ExpandPath("cmd/a.cmd", "/base/"), "cmd/a.cmd");
    EXPECT_EQ(ExpandPath("../a.cmd", "/base/"), "../a.cmd");
}

// The file name with spaces and shell characters stays one argument. The first editor text is
// split on spaces; when it is empty or null the second is used, and when both are blank the file
// goes to xdg-open.
TEST(FilePaths, TheEditorIsStartedWithAnArgumentVector) {
    const std::string file = "/tmp/my notes; rm -rf ~.txt";
    EXPECT_EQ(BuildEditorCommand(file, "gedit --new-window", "vi"),
              (std::vector<std::string>{"gedit", "--new-window", file}));
    EXPECT_EQ(BuildEditorCommand(file, "", "nano"), (std::vector<std::string>{"nano", file}));
    EXPECT_EQ(BuildEditorCommand(file, nullptr, "  "), (std::vector<std::string>{"xdg-open", file}));
    EXPECT_EQ(BuildViewerCommand(file), (std::vector<std::string>{"xdg-open", file}));
}

// A start failure of xdg-open suggests the variables or installing it, while a named editor is
// reported with the text of the errno. An exit status is reported the same two ways.
TEST(FilePaths, AnEditorThatCannotStartIsNamedWithTheWayOut) {
    EXPECT_EQ(EditorFailureText({"xdg-open", "/tmp/a.cmd"}, ENOENT),
              "No text editor found for '/tmp/a.cmd'.\nSet $VISUAL or $EDITOR, or install xdg-open.");
    EXPECT_EQ(EditorFailureText({"gedit", "--new-window", "/tmp/a.cmd"}, ENOENT),
              "The text editor 'gedit' could not be started for '/tmp/a.cmd'.\nNo such file or directory.");
    // Started, but ended without showing the file.
    EXPECT_EQ(EditorExitText({"xdg-open", "/tmp/a.cmd"}, 4),
              "No text editor opened '/tmp/a.cmd'.\nxdg-open ended with status 4; set $VISUAL or $EDITOR.");
    EXPECT_EQ(EditorExitText({"gedit", "--new-window", "/tmp/a.cmd"}, 1),
              "The text editor 'gedit' failed for '/tmp/a.cmd'.\ngedit ended with status 1.");
}

// The program folder is the program file's folder without the trailing separator, and the help
// file lies beside it; the ini and temporary files lie in the data folder, and no backup path is
// set yet.
TEST(AppPathsTest, FilesLiveInTheDataFolderAndHelpBesideTheProgram) {
    CAppPaths paths;
    paths.Init("/opt/tessaly/bin/tessaly", "/data/Tessaly/");
    EXPECT_EQ(paths.GetProgramDir(), "/opt/tessaly/bin");
    EXPECT_EQ(paths.GetIniPath(), "/data/Tessaly/Tessaly.ini");
    EXPECT_EQ(paths.GetTempFilePath(), "/data/Tessaly/tmp!.tmp");
    EXPECT_EQ(paths.GetDefaultHelpPath(), "/opt/tessaly/bin/Tessaly.hlp");
    EXPECT_EQ(paths.GetBackupPath(), "");

    // A program name without a folder gives an empty program folder, so the help path becomes
    // "/Tessaly.hlp"; a data folder without a trailing separator still gets one before the ini
    // name.
    paths.Init("tessaly", "/data/Tessaly");
    EXPECT_EQ(paths.GetProgramDir(), "");
    EXPECT_EQ(paths.GetDefaultHelpPath(), "/Tessaly.hlp");
    EXPECT_EQ(paths.GetIniPath(), "/data/Tessaly/Tessaly.ini");
}

// The argument is passed but the answer is still the file that /proc/self/exe points to.
TEST(AppPathsTest, RunningProgramIsFoundThroughProc) {
    const std::string self = CAppPaths::RunningProgramFile("ignored");
    EXPECT_TRUE(fs::equivalent(self, "/proc/self/exe"));
}

class BackupFolderTest : public uitest::SettingsFolder {};

// The default backup folder is "Backup" in the data folder and exists once asked for. A chosen
// path has its backslashes turned into slashes, and its nested folders are created without any
// message.
TEST_F(BackupFolderTest, DefaultBackupGoesIntoTheDataFolderAndIsCreated) {
    CAppPaths paths;
    paths.Init("/opt/tessaly", (folder / "Tessaly/").string());
    const std::string backup = paths.GetBackupDirectory();
    EXPECT_EQ(backup, (folder / "Tessaly" / "Backup").string());
    EXPECT_TRUE(fs::is_directory(backup));

    const std::string chosen = (folder / "mine").string() + "\\deep\\backups";
    paths.SetBackupPath(chosen);
    EXPECT_EQ(paths.GetBackupDirectory(), (folder / "mine/deep/backups").string());
    EXPECT_TRUE(fs::is_directory(folder / "mine/deep/backups"));
    EXPECT_TRUE(messages.texts.empty());
}

// A folder below a regular file cannot be created: exactly one message names it, and the path is
// answered all the same.
TEST_F(BackupFolderTest, UncreatableBackupFolderIsReportedAndStillAnswered) {
    uitest::WriteText(folder / "plain-file", "x");
    CAppPaths paths;
    paths.Init("/opt/tessaly", folder.string());
    paths.SetBackupPath((folder / "plain-file/backups").string());
    EXPECT_EQ(paths.GetBackupDirectory(), (folder / "plain-file/backups").string());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "Cannot create backup directory\n'" + (folder / "plain-file/backups").string() + "'\n");
}

}  // namespace
