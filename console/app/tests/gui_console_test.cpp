/*
 * Drives a real console window whose tool objects are FakeTools, each giving a plain dialog. The
 * ConsoleTest fixture writes the machine's Config line, builds the console from a tool table whose
 * makers count each make and keep the newest object under its name, opens it, and clicks buttons
 * by sending events, pumping the event loop after every step. A replaced process launcher records
 * command lines instead of starting programs, and the fixture's message record collects every box
 * the console shows. Separate tests cover the single-instance lock, F1, stored settings and the
 * about box.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <set>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/snglinst.h>
#include <wx/stattext.h>

#include "AppPaths.h"
#include "CAboutDlg.h"
#include "ConsoleStart.h"
#include "CTessalyDlg.h"
#include "ConsoleArt.h"
#include "ConsoleIds.h"
#include "MachineSettings.h"
#include "ProcessLauncher.h"
#include "SectionNumbers.h"
#include "console_settings_folder.h"
#include "support/WindowTest.h"
#include "ui_test_support.h"

namespace fs = std::filesystem;

namespace {

// A tool with a plain window; the test closes it as the real tools do.
class FakeTool : public CConsoleTool {
public:
    // The position decides where the tool's dialog appears, so a test can tell a first-made window
    // from a later one.
    FakeTool(std::string name, wxPoint position) : m_name(std::move(name)), m_position(position) {}
    const char* GetToolName() const override { return m_name.c_str(); }
    bool CreateToolWindow(wxWindow* parent) override {
        // m_window is a weak reference: once the toolkit destroys the dialog, GetToolWindow
        // answers null.
        m_window = new wxDialog(parent, wxID_ANY, wxString::FromUTF8(m_name), m_position, wxSize(200, 120));
        m_window->Show();
        return true;
    }
    wxWindow* GetToolWindow() const override { return m_window.get(); }
    void Serialize(CArchive& ar) override {
        // Tests watch loading and storing through this hook; without one the tool reads and writes
        // nothing.
        if (onSerialize) onSerialize(ar);
    }
    // This does what a real tool does when it closes: it drops its window, then posts the closed
    // message with the end flag and the code the console ends with.
    void Close(bool endProgram, int code) {
        DestroyToolWindow();
        PostToolClosed(endProgram, code);
    }
    std::function<void(CArchive&)> onSerialize;

private:
    std::string m_name;
    wxPoint m_position;
    wxWeakRef<wxDialog> m_window;
};

class ConsoleTest : public uitest::ConsoleSettingsFolder {
protected:
    void SetUp() override {
        ConsoleSettingsFolder::SetUp();
        // Each launch is recorded and answers 4242 as its process number, so the help tests can
        // check the command line without starting a viewer.
        SetProcessLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return 4242L;
        });
    }
    void TearDown() override {
        // Destroy only schedules the deletion; pumping lets it happen before the settings folder
        // is torn down.
        if (console) {
            console->Destroy();
            windowtest::Pump(50);
        }
        SetProcessLauncher(nullptr);
        ConsoleSettingsFolder::TearDown();
    }

    CToolTable Fakes() {
        // Starting from the real table keeps the build's order, ids, button rows and open methods;
        // only the makers change.
        CToolTable table = DefaultToolTable();
        auto make = [this](const std::string& name) {
            return [this, name]() -> std::unique_ptr<CConsoleTool> {
                // The console makes each tool once when it is built, so the first click on a
                // button makes its second object, placed at (300, 300).
                const int n = ++made[name];
                auto tool = std::make_unique<FakeTool>(name, n == 1 ? wxPoint(60, 70) : wxPoint(300, 300));
                tools[name] = tool.get();
                return tool;
            };
        };
        const std::map<ConsoleTool, std::string> names = {
            {ConsoleTool::Terminal, "Terminal"},       {ConsoleTool::Calibration, "Calibration"},
            {ConsoleTool::Display, "Display"},         {ConsoleTool::Debug, "Debug"},
            {ConsoleTool::FirmwareUpdate, "Firmware"}, {ConsoleTool::SParameterUpdate, "SParameter"}};
        // at() throws if the table holds a tool that this map does not name.
        for (CToolDescriptor& tool : table) tool.make = make(names.at(tool.tool));
        return table;
    }

    void OpenConsole(const std::string& config, const std::string& commandLine, bool fakes = true) {
        // The machine file holds only the Config line, which decides which buttons the console
        // shows.
        uitest::WriteText(machineFile, "Config=" + config + "\n");
        console =
            fakes ? new CTessalyDlg(nullptr, commandLine, Fakes()) : new CTessalyDlg(nullptr, commandLine);
        console->Open();
        windowtest::Pump(100);
    }

    void Click(int id) {
        // A button event with the button as its source, handled directly by the console: no
        // pointer input is needed.
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(console->FindWindow(id));
        console->ProcessWindowEvent(click);
        windowtest::Pump(50);
    }

    std::set<std::string> OpenTools() const {
        std::set<std::string> open;
        // Only each name's newest object counts; earlier objects replaced in `tools` are not
        // looked at.
        for (const auto& [name, tool] : tools)
            if (tool->HasWindow()) open.insert(name);
        return open;
    }

    // Out of the way of a tool: hidden.
    bool Hidden() const { return !console->IsShown(); }

    CTessalyDlg* console = nullptr;
    std::map<std::string, int> made;
    std::map<std::string, FakeTool*> tools;
    std::vector<std::vector<std::string>> launched;
};

TEST_F(ConsoleTest, ButtonsFollowConfigAndAtMostOneToolOpensFromTheSwitches) {
    const std::set<int> all{IDC_LUMETRA, IDC_TERMINAL, IDC_FIRMWARE_UPDATE, IDC_SPARAM_UPDATE};
    // Each case gives the Config letters, the command line, the buttons expected to show and the
    // tools expected to open. For example, "PT" with "TERMINAL UPDATE" shows the Lumetra and
    // Terminal buttons and opens Terminal alone, while "C" with a calibration switch shows no
    // button yet opens Calibration.
    const struct {
        const char* config;
        const char* commandLine;
        std::set<int> shown;
        std::set<std::string> open;
    } cases[] = {
        {"PT", "TERMINAL UPDATE", {IDC_LUMETRA, IDC_TERMINAL}, {"Terminal"}},
        {"PT", "UPDATE", {IDC_LUMETRA, IDC_TERMINAL}, {}},
        {"C", "CALIB 8062", {}, {"Calibration"}},
        {"", "TERMINAL VZUL", all, {"Terminal"}},
        {"FS", "s-parameter=x.s2p", {IDC_FIRMWARE_UPDATE, IDC_SPARAM_UPDATE}, {"SParameter"}},
        {"", "DEBUG", all, {"Debug"}},
        {"", "", all, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " / " + c.commandLine);
        // Each case builds a new console with new tool objects, so the counts start empty.
        tools.clear();
        made.clear();
        OpenConsole(c.config, c.commandLine);
        EXPECT_EQ(console->GetTitle(), "ZUL Control Console");
        // Every button exists; a button that Config does not allow is there but hidden.
        for (int id : all) EXPECT_EQ(console->FindWindow(id)->IsShown(), c.shown.count(id) > 0) << id;
        EXPECT_EQ(OpenTools(), c.open);
        // The console gets out of the way of a tool, not of the debug window.
        const bool tool = !c.open.empty() && !c.open.count("Debug");
        EXPECT_EQ(Hidden(), tool);
        EXPECT_TRUE(messages.texts.empty());
        // Setting console to null keeps TearDown from destroying it a second time.
        console->Destroy();
        console = nullptr;
        windowtest::Pump(30);
    }
}

TEST_F(ConsoleTest, DebugSwitchOpensTheBuildsOwnDebugWindowBesideTheConsole) {
    // The tools of this build: their windows, menus included, are made
    // without a toolkit assertion (the test main fails the test on one).
    OpenConsole("", "DEBUG", false);
    if (messages.Saw("not available in this build")) GTEST_SKIP() << "this build has no USB debug window";
    EXPECT_TRUE(messages.texts.empty());
    int toolWindows = 0;
    // Counts the shown top-level windows owned by the console: only the debug window should be
    // one, and the console stays visible beside it.
    for (wxWindow* window : wxTopLevelWindows)
        toolWindows += window != console && window->GetParent() == console && window->IsShown();
    EXPECT_EQ(toolWindows, 1);
    EXPECT_FALSE(Hidden());
}

TEST_F(ConsoleTest, LeftoverSwitchIsReportedAndStartUpGoesOn) {
    OpenConsole("", "bogus TERMINAL");
    ASSERT_EQ(messages.texts.size(), 1u);
    // The leftover word follows a CR LF after the heading, and the Terminal switch still takes
    // effect.
    EXPECT_EQ(messages.texts[0], "Unknown command line switch:\r\nbogus");
    EXPECT_EQ(messages.captions[0], "Error");
    EXPECT_EQ(OpenTools(), (std::set<std::string>{"Terminal"}));
}

TEST_F(ConsoleTest, ClosingAToolBringsTheConsoleBackAndSavesTheSettings) {
    OpenConsole("", "");
    const wxRect before = console->GetRect();
    Click(IDC_TERMINAL);
    ASSERT_EQ(OpenTools(), (std::set<std::string>{"Terminal"}));
    EXPECT_TRUE(Hidden());
    // Another tool closes the first.
    Click(IDC_FIRMWARE_UPDATE);
    EXPECT_EQ(OpenTools(), (std::set<std::string>{"Firmware"}));

    // A close without the end flag brings the console back and leaves it running.
    tools["Firmware"]->Close(false, 0);
    windowtest::Pump(150);
    EXPECT_FALSE(console->IsEnded());
    // OK ends with IDOK; the exit status stays 0 because no tool ended the console, and the
    // console is back at its old place and size.
    console->OnOK();
    EXPECT_TRUE(console->IsEnded());
    EXPECT_EQ(console->GetReturnCode(), CTessalyDlg::IDOK);
    EXPECT_EQ(console->GetExitStatus(), 0);
    EXPECT_EQ(console->GetRect(), before);
    // The console's own section is written with the current settings version and the stored paths.
    EXPECT_NE(
        IniText().find("[Ardeno]\nVersion=2010\nHelpFilePath=/opt/tessaly-test/Tessaly.hlp\nBackupPath=\n"),
        std::string::npos);
}

TEST_F(ConsoleTest, AToolClosingWithTheEndFlagEndsTheConsoleWithItsCode) {
    OpenConsole("", "TERMINAL AUTOCLOSE");
    // The AUTOCLOSE switch reaches the tool through the context the console gave it.
    ASSERT_TRUE(tools["Terminal"]->GetContext().autoClose);
    // With the end flag and code 5 the console ends with 5 as both return code and exit status,
    // and the settings are still written.
    tools["Terminal"]->Close(true, 5);
    windowtest::Pump(150);
    EXPECT_TRUE(console->IsEnded());
    EXPECT_EQ(console->GetReturnCode(), 5);
    EXPECT_EQ(console->GetExitStatus(), 5);
    EXPECT_NE(IniText().find("[Ardeno]"), std::string::npos);
}

TEST_F(ConsoleTest, StatusLineReadsSavingOnlyWhileTheSettingsAreWritten) {
    OpenConsole("", "");
    std::string duringSave;
    bool okEnabledDuringSave = true;
    // The hook runs in the middle of the save, so it sees the status line and the OK button as
    // they are while the writing goes on.
    tools["Terminal"]->onSerialize = [&](CArchive& ar) {
        // The hook also runs while settings are loaded; only the storing pass is of interest here.
        if (!ar.IsStoring()) return;
        duringSave = static_cast<wxStaticText*>(console->FindWindow(IDC_STATUS))->GetLabel().utf8_string();
        okEnabledDuringSave = console->FindWindow(IDC_OK)->IsEnabled();
    };
    EXPECT_TRUE(console->SaveSettings());
    EXPECT_EQ(duringSave, "Saving settings  -  Please wait...");
    EXPECT_FALSE(okEnabledDuringSave);
    // After the save the status line is empty again and OK is enabled once more.
    EXPECT_EQ(static_cast<wxStaticText*>(console->FindWindow(IDC_STATUS))->GetLabel(), "");
    EXPECT_TRUE(console->FindWindow(IDC_OK)->IsEnabled());
}

TEST_F(ConsoleTest, EveryLoadAndSaveNumbersTheSectionsFromOne) {
    OpenConsole("", "");
    // Terminal and calibration transfer take one "UserCB" number each, in
    // the console's fixed order.
    std::vector<std::pair<std::string, int>> taken;
    // Only these two take a number, so each pass should hand out 1 and then 2.
    for (const char* name : {"Terminal", "Calibration"})
        tools[name]->onSerialize = [&taken, name](CArchive&) {
            taken.emplace_back(name, NextUserCBNumber());
        };
    ASSERT_TRUE(console->SaveSettings());
    ASSERT_TRUE(console->SaveSettings());
    Click(IDC_LUMETRA);                 // loads every setting again for the new display
    tools["Display"]->Close(false, 0);  // and the console saves
    windowtest::Pump(150);
    // Four passes: the two saves, the load for the new display, and the save once it closes; each
    // pass starts again from 1.
    const std::vector<std::pair<std::string, int>> onePass{{"Terminal", 1}, {"Calibration", 2}};
    std::vector<std::pair<std::string, int>> expected;
    for (int pass = 0; pass < 4; ++pass) expected.insert(expected.end(), onePass.begin(), onePass.end());
    EXPECT_EQ(taken, expected);
}

TEST_F(ConsoleTest, ASaveThatCannotBeWrittenIsReportedNotShownAsDone) {
    OpenConsole("", "");
    // A plain file where the settings file's folder should be leaves the path unwritable.
    uitest::WriteText(folder / "plain-file", "x");
    // Dropping the store makes the next save open a store at the new path.
    DeleteIniStore();
    const std::string unwritable = (folder / "plain-file" / "Tessaly.ini").string();
    SetIniPathProvider([unwritable] { return unwritable; });
    EXPECT_FALSE(console->SaveSettings());
    EXPECT_TRUE(messages.Saw("could not be saved"));
    EXPECT_TRUE(messages.Saw(unwritable));
}

TEST_F(ConsoleTest, ToolsNotInThisBuildSaySoAndTheConsoleStays) {
    // Every tool is built now: a build without one keeps its button this way.
    uitest::WriteText(machineFile, "Config=\n");
    CToolTable table = Fakes();
    for (CToolDescriptor& tool : table)
        if (tool.tool == ConsoleTool::SParameterUpdate) tool.make = nullptr;  // the row without a maker
    console = new CTessalyDlg(nullptr, "", table);
    console->Open();
    windowtest::Pump(100);
    const wxSize size = console->GetSize();
    Click(IDC_SPARAM_UPDATE);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "Update S-Parameters is not available in this build.");
    // The console keeps its size and is not hidden for a tool it could not open.
    EXPECT_EQ(console->GetSize(), size);
}

TEST_F(ConsoleTest, DisplayComesUpWhereItWasFirstPlaced) {
    OpenConsole("", "");
    Click(IDC_LUMETRA);
    ASSERT_TRUE(tools["Display"]->HasWindow());
    wxWindow* opened = tools["Display"]->GetToolWindow();
    ASSERT_TRUE(windowtest::PumpUntil([&] { return opened->IsShownOnScreen(); }, 10));
    // Recorded only once the window is on screen, after the display server has placed it.
    const wxPoint first = opened->GetPosition();
    tools["Display"]->Close(false, 0);
    windowtest::Pump(100);
    Click(IDC_LUMETRA);
    // Three makes: one when the console was built, one for each click on the button.
    ASSERT_EQ(made["Display"], 3);  // one at start, one per opening
    // The window is made elsewhere and then moved; a loaded display server
    // may report the first placement after the move.
    wxWindow* reopened = tools["Display"]->GetToolWindow();
    EXPECT_TRUE(windowtest::PumpUntil([&] { return reopened->GetPosition() == first; }, 10))
        << "at " << reopened->GetPosition().x << "," << reopened->GetPosition().y << " instead of " << first.x
        << "," << first.y;
}

TEST_F(ConsoleTest, HelpAsksForAMissingFileAndOpensAFoundOneInTheViewer) {
    OpenConsole("", "");
    console->OnHelpContents();
    ASSERT_EQ(messages.texts.size(), 1u);
    // A missing file leads to a question and no launch.
    EXPECT_EQ(messages.texts[0], "'/opt/tessaly-test/Tessaly.hlp' not found !\nBrowse for it ?");
    EXPECT_EQ(messages.captions[0], "Error occurred");
    EXPECT_TRUE(launched.empty());

    console->Destroy();
    console = nullptr;
    const std::string help = (folder / "my help.hlp").string();
    uitest::WriteText(help, "help");
    // Written to the store before the console opens, so the console reads this path.
    IniWriteString("Ardeno", "HelpFilePath", help);
    OpenConsole("", "SMU");
    console->OnHelpContents();
    ASSERT_EQ(launched.size(), 1u);
    // The path goes to xdg-open as an argument of its own, so the space in the name stays part of
    // it.
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", help}));
}

TEST_F(ConsoleTest, HelpTakesAFifoForAMissingFileWithoutWaiting) {
    const std::string help = (folder / "help.hlp").string();
    // A named pipe stands at the help path; the test expects it to be taken as not found instead
    // of blocking on an open.
    ASSERT_EQ(::mkfifo(help.c_str(), 0600), 0);
    IniWriteString("Ardeno", "HelpFilePath", help);
    OpenConsole("", "");
    console->OnHelpContents();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], "'" + help + "' not found !\nBrowse for it ?");
    EXPECT_TRUE(launched.empty());
}

TEST_F(ConsoleTest, ScreenshotOfTheConsole) {
    OpenConsole("", "");
    // Away from the windows that other tests open at the screen's corner.
    console->Move(700, 500);
    console->Raise();
    windowtest::Pump(300);
    const wxRect rect = console->GetScreenRect();
    const std::string out = windowtest::SaveScreenshot(*console, "console");
    ASSERT_FALSE(out.empty());
    wxImage back(wxString::FromUTF8(out), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(back.IsOk());
    EXPECT_EQ(back.GetSize(), rect.GetSize());
    // The whole window, menu bar included: no row of the picture is black.
    for (int y = 0; y < back.GetHeight(); ++y) {
        bool black = true;
        for (int x = 0; x < back.GetWidth() && black; ++x) {
            black = back.GetRed(x, y) == 0 && back.GetGreen(x, y) == 0 && back.GetBlue(x, y) == 0;
        }
        ASSERT_FALSE(black) << "row " << y << " of " << out << " is black";
    }
}

}  // namespace

namespace {

TEST(SingleInstance, ASecondConsoleForTheSameDataFolderIsRefused) {
    // mkdtemp makes a folder with a unique name, so runs do not share a lock.
    std::string pattern = (fs::temp_directory_path() / "instance-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::string other = pattern + "/other";
    fs::create_directories(other);
    {
        // The first checker's block ends its lock before the next checks.
        wxSingleInstanceChecker first;
        EXPECT_FALSE(IsAnotherConsoleRunning(first, pattern));
    }
    // The lock of a console that runs in another (live) process.
    const fs::path lock = fs::path(pattern) / "tessaly-console.lock";
    // The lock names the parent process, which is alive, so the checker takes the lock as held.
    uitest::WriteText(lock, std::to_string(getppid()) + "\n");
    fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
    {
        wxSingleInstanceChecker second, elsewhere;
        EXPECT_TRUE(IsAnotherConsoleRunning(second, pattern));
        // A different data folder has no lock of its own, so another console may start there.
        EXPECT_FALSE(IsAnotherConsoleRunning(elsewhere, other));
    }
    fs::remove_all(pattern);
}

}  // namespace

namespace {

TEST_F(ConsoleTest, F1ShowsTheAboutBoxUnderSmuAndTheHelpFileOtherwise) {
    const struct {
        const char* commandLine;
        int abouts;
        std::size_t questions;
    } cases[] = {{"SMU", 1, 0}, {"", 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        messages.texts.clear();
        OpenConsole("", c.commandLine);
        int abouts = 0;
        // Bound last, so it runs before the console's own handler.
        console->Bind(
            wxEVT_MENU, [&](wxCommandEvent&) { ++abouts; }, WxMenuId(ID_APP_ABOUT));
        // F1 reaches the console as a help menu command.
        wxCommandEvent f1(wxEVT_MENU, wxID_HELP);
        console->ProcessWindowEvent(f1);
        windowtest::Pump(100);
        EXPECT_EQ(abouts, c.abouts);
        // Without SMU, F1 asks about the help file, which is missing in the test folder.
        EXPECT_EQ(messages.texts.size(), c.questions);  // the missing help file
        console->Destroy();
        console = nullptr;
        windowtest::Pump(30);
    }
}

TEST_F(ConsoleTest, StoredSettingsVersionAndHelpPathAreReadAsStored) {
    // A stored version of 2009 is kept as read, but the next save writes the current 2010; the
    // stored backup path comes back unchanged.
    IniWriteInt("Ardeno", "Version", 2009);
    IniWriteString("Ardeno", "BackupPath", "/srv/backups");
    OpenConsole("", "");
    EXPECT_EQ(console->GetSettingsVersion(), 2009);
    EXPECT_EQ(AppPaths().GetBackupPath(), "/srv/backups");
    EXPECT_TRUE(console->SaveSettings());
    EXPECT_NE(IniText().find("Version=2010"), std::string::npos);
    EXPECT_NE(IniText().find("BackupPath=/srv/backups"), std::string::npos);
}

}  // namespace

namespace {

TEST(AboutBox, ShowsVersionDateAndAPlayingAnimation) {
    auto* about = new CAboutDlg(nullptr);
    about->Move(700, 300);
    about->Show();
    windowtest::Pump(300);
    EXPECT_EQ(about->GetTitle(), "About Tessaly");
    EXPECT_EQ(about->FindWindow(IDC_ABOUT_VERSION)->GetLabel(), "Version 2.5.0.1");
    EXPECT_EQ(about->FindWindow(IDC_ABOUT_DATE)->GetLabel(), "Last update: Jul 23 2024");
    auto* animation = dynamic_cast<CAnimationCtrl*>(about->FindWindow(IDC_ABOUT_ANIMATION));
    ASSERT_NE(animation, nullptr);
    // A frame above 0 after the pump shows that the timer runs and the control keeps redrawing.
    EXPECT_GT(animation->GetFrame(), 0);
    EXPECT_LE(animation->GetFrame(), 100);
    EXPECT_FALSE(windowtest::SaveScreenshot(*about, "about").empty());
    about->Destroy();
    windowtest::Pump(30);
}

}  // namespace
