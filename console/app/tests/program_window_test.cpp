// The program on a display of the test's own, as a user or a script meets
// it: its windows are found on the display by the process that owns them,
// keys reach them through XTEST (support/XWindows.h).
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "program_support.h"
#include "run_mode_table.h"
#include "support/XWindows.h"

namespace {

using namespace programtest;

using xwindows::ShownWindow;
using Screen = xwindows::Screen;

constexpr const char* kConsoleTitle = "ZUL Control Console";

class ProgramWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!screen.IsOpen()) GTEST_SKIP() << "no display";
    }
    // One connection for the whole program: a display server may reset
    // when its last client leaves, and refuse the next one meanwhile.
    static Screen& SharedScreen() {
        static Screen shared;
        return shared;
    }
    bool Start(const std::vector<std::string>& arguments) {
        return run.Start(arguments, folder.Environment(), folder.Root() / "run", true);
    }
    // Looks at the program's windows until `done` holds or the program ends.
    bool WatchUntil(const std::function<bool()>& done, int seconds = 60) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end && !run.Ended()) {
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Types the key into the window until `done` holds or the program ends;
    // a key that came before the window took it is typed again later.
    bool TypeUntil(const std::string& title, xwindows::Key key, xwindows::Key modifier,
                   const std::function<bool()>& done) {
        auto typed = std::chrono::steady_clock::time_point();
        return WatchUntil([&] {
            if (done()) return true;
            if (std::chrono::steady_clock::now() - typed > std::chrono::seconds(3))
                if (auto window = screen.Find(run.Pid(), title)) {
                    screen.Type(window->id, key, modifier);
                    typed = std::chrono::steady_clock::now();
                }
            return false;
        });
    }
    std::string Titles() {
        std::string titles;
        for (const ShownWindow& window : screen.WindowsOf(run.Pid()))
            titles += "'" + window.title + "' " + std::to_string(window.width) + "x" +
                      std::to_string(window.height) + "; ";
        return titles;
    }
    // Waits for the end of the program, noting whether the window and the
    // console showed; answers the exit status.
    int WatchToTheEnd(const std::string& window) {
        return run.Wait([&] {
            windowSeen = windowSeen || screen.Find(run.Pid(), window);
            NoteConsole();
        });
    }
    // Notes every look that finds the console shown.
    void NoteConsole() {
        if (screen.Find(run.Pid(), kConsoleTitle)) consoleSeen = true;
    }

    Screen& screen = SharedScreen();
    ProgramFolder folder;
    ProgramRun run;
    bool consoleSeen = false;
    bool windowSeen = false;
};

TEST_F(ProgramWindows, UnattendedFirmwareUpdateShowsItsWindowAndEndsWithItsStatus) {
    ASSERT_TRUE(Start({"UPDATE=" + FirmwareSample("sample.zul"), "AUTOCLOSE"}));
    const int status = WatchToTheEnd("Firmware Update");
    EXPECT_EQ(status, 0) << run.Err();
    EXPECT_TRUE(windowSeen);
    EXPECT_FALSE(consoleSeen);
    EXPECT_NE(run.Out().find("Programming finished!"), std::string::npos) << run.Out();
    EXPECT_EQ(folder.Flashed(), ReadText(FirmwareSample("sample.zul")).substr(236));
}

TEST_F(ProgramWindows, ASettingsFileThatCannotBeSavedIsOneWarningAndLeavesTheStatus) {
    fs::create_directory(folder.Settings());  // closing the window saves the settings into it
    ASSERT_TRUE(Start({"UPDATE=" + FirmwareSample("sample.zul"), "AUTOCLOSE"}));
    EXPECT_EQ(WatchToTheEnd("Firmware Update"), 0) << run.Err();
    EXPECT_TRUE(windowSeen);
    const std::string err = run.Err();
    const std::string warning =
        "Warning: The settings could not be saved to '" + folder.Settings().string() + "'";
    EXPECT_NE(err.find(warning), std::string::npos) << err;
    EXPECT_EQ(err.find("could not be saved"), err.rfind("could not be saved")) << err;
    EXPECT_EQ(err.find("Error"), std::string::npos) << err;
}

TEST_F(ProgramWindows, UnattendedSParameterUpdateShowsItsWindowAndEndsWithItsStatus) {
    const std::string data = SPARAMETER_TEST_DATA;
    ASSERT_TRUE(Start({"S-PARAMETER=" + data + "/attenuator_10db.s2p",
                       "S-UNCERTAINTIES=" + data + "/attenuator_10db.txt", "MINP=1e-6", "MAXP=0.2",
                       "MNEMONIC=ATT 10", "AUTOCLOSE"}));
    const int status = WatchToTheEnd("Update S-Parameters");
    EXPECT_EQ(status, 0) << run.Err();
    EXPECT_TRUE(windowSeen);
    EXPECT_FALSE(consoleSeen);
    EXPECT_NE(run.Out().find("Operation successful !"), std::string::npos) << run.Out();
}

TEST_F(ProgramWindows, ConsoleIsHiddenWhileAToolIsOpenAndComesBackAsItWas) {
    // Opened by its switch, the terminal comes up alone.
    ASSERT_TRUE(Start({"TERMINAL"}));
    ASSERT_TRUE(WatchUntil([&] {
        NoteConsole();
        return screen.Find(run.Pid(), "USB terminal").has_value();
    })) << run.Err();
    // Escape closes the terminal; the console comes up.
    std::optional<ShownWindow> console;
    ASSERT_TRUE(TypeUntil("USB terminal", XK_Escape, NoSymbol, [&] {
        console = screen.Find(run.Pid(), kConsoleTitle);
        return console && !screen.Find(run.Pid(), "USB terminal");
    })) << run.Err();
    EXPECT_FALSE(consoleSeen) << "the console showed beside the terminal";

    // Its Terminal button (Alt+T) hides it again; closing the terminal
    // brings it back where and as large as it was.
    ASSERT_TRUE(TypeUntil(
        kConsoleTitle, XK_t, XK_Alt_L,
        [&] { return screen.Find(run.Pid(), "USB terminal") && !screen.Find(run.Pid(), kConsoleTitle); }))
        << "the console shows beside the terminal: " << Titles();
    std::optional<ShownWindow> back;
    ASSERT_TRUE(TypeUntil("USB terminal", XK_Escape, NoSymbol, [&] {
        back = screen.Find(run.Pid(), kConsoleTitle);
        return back && !screen.Find(run.Pid(), "USB terminal");
    })) << run.Err();
    EXPECT_EQ(back->x, console->x);
    EXPECT_EQ(back->y, console->y);
    EXPECT_EQ(back->width, console->width);
    EXPECT_EQ(back->height, console->height);

    // Escape on the console ends the program.
    EXPECT_TRUE(TypeUntil(kConsoleTitle, XK_Escape, NoSymbol, [] { return false; }) || run.Ended());
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

TEST_F(ProgramWindows, ASecondInteractiveStartIsRefusedWithStatusOne) {
    // The lock of a console that runs in another live process: this one.
    const fs::path lock = folder.Home() / "Tessaly" / "tessaly-console.lock";
    WriteText(lock, std::to_string(::getpid()) + "\n");
    fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Start({}));
    bool boxSeen = false;
    // The refusal is a box; Enter answers it.
    const int status = run.Wait([&] {
        if (auto box = screen.Find(run.Pid(), "Tessaly")) {
            boxSeen = true;
            screen.Type(box->id, XK_Return);
        }
    });
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(status, 1) << run.Err();
}

TEST_F(ProgramWindows, AnUnattendedSecondStartIsRefusedOnStandardErrorWithoutABox) {
    const fs::path lock = folder.Home() / "Tessaly" / "tessaly-console.lock";
    WriteText(lock, std::to_string(::getpid()) + "\n");
    fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(Start({"UPDATE=" + FirmwareSample("sample.zul"), "AUTOCLOSE"}));
    bool anyWindow = false;
    const int status = run.Wait([&] { anyWindow = anyWindow || !screen.WindowsOf(run.Pid()).empty(); }, 60);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(anyWindow);
    EXPECT_NE(run.Err().find("Cannot start more than one instance of Tessaly."), std::string::npos)
        << run.Err();
}

TEST_F(ProgramWindows, AnUnattendedRunReportsAnUnknownSwitchWithoutABox) {
    ASSERT_TRUE(Start({"UPDATE=" + FirmwareSample("sample.zul"), "AUTOCLOSE", "bogus"}));
    const int status = run.Wait([&] { NoteConsole(); });
    EXPECT_EQ(status, 0) << run.Err();
    EXPECT_NE(run.Err().find("Unknown command line switch:\r\nbogus"), std::string::npos) << run.Err();
    EXPECT_FALSE(consoleSeen);
}

// The rows of the run-mode table on the display: which windows show, how
// the program ends and where its texts go.
class RunModesOnTheDisplay : public ProgramWindows, public ::testing::WithParamInterface<RunModeRow> {
protected:
    void Note() {
        NoteConsole();
        for (const ShownWindow& window : screen.WindowsOf(run.Pid())) seen.insert(window.title);
    }
    std::set<std::string> seen;
};

TEST_P(RunModesOnTheDisplay, DecideTheWindowsTheStatusAndWhereTheTextsGo) {
    const RunModeRow& row = GetParam();
    ASSERT_TRUE(Start(Arguments(row)));
    const std::vector<std::string> windows = Windows(row);
    const std::string& tool = windows.front();
    const auto closeTheTool = [&] {
        // Escape in the tool window, typed until the program has ended.
        TypeUntil(tool, XK_Escape, NoSymbol, [&] {
            Note();
            return false;
        });
    };
    if (row.watch == Watch::CloseTheWindow) closeTheTool();
    if (row.watch == Watch::AnswerTheBoxThenClose) {
        std::optional<ShownWindow> box, window;
        ASSERT_TRUE(WatchUntil([&] {
            Note();
            box = screen.Find(run.Pid(), "Error");
            window = screen.Find(run.Pid(), tool);
            return box && window;
        })) << "no box over the window: "
            << Titles() << run.Err();
        // Over its window: the box's middle lies within the window.
        const int x = box->x + box->width / 2, y = box->y + box->height / 2;
        EXPECT_TRUE(x > window->x && x < window->x + window->width && y > window->y &&
                    y < window->y + window->height)
            << "box at " << box->x << "," << box->y << ", window at " << window->x << "," << window->y;
        ASSERT_TRUE(TypeUntil("Error", XK_Return, NoSymbol, [&] {
            Note();
            return !screen.Find(run.Pid(), "Error");
        })) << run.Err();
        EXPECT_TRUE(screen.Find(run.Pid(), tool)) << "the window went with the box";
        closeTheTool();
    }
    EXPECT_EQ(run.Wait([&] { Note(); }), row.status) << run.Err();
    for (const std::string& title : windows) EXPECT_EQ(seen.count(title), 1u) << title << ": " << Titles();
    EXPECT_FALSE(consoleSeen);
    ExpectTexts(row, run.Out(), run.Err());
    EXPECT_EQ(!folder.Flashed().empty(), row.flashed);
}

INSTANTIATE_TEST_SUITE_P(Table, RunModesOnTheDisplay, ::testing::ValuesIn(RunModeRows(true)), RowName);

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// After a successful update the window stays readable for a while before
// the program ends, and offers nothing meanwhile that starts another one:
// Start's key, typed then, does not start an update the end would cut off.
TEST_F(ProgramWindows, NoUpdateStartsWhileASuccessfulOneEndsTheProgram) {
    ASSERT_TRUE(Start({"UPDATE=" + FirmwareSample("container3.zul"), "AUTOCLOSE"}));
    // The last image is written once its reset is asked for.
    ASSERT_TRUE(WatchUntil([&] { return Count(run.Out(), "Resetting device...") == 3; }, 120)) << run.Out();
    // Alt+S is Start's key; typed until the program has ended.
    TypeUntil("Firmware Update", XK_s, XK_Alt_L, [] { return false; });
    EXPECT_EQ(run.Wait(), 0) << run.Err();
    EXPECT_EQ(Count(run.Out(), "Activating bootloader ..."), 3u) << "another update began:\n" << run.Out();
    EXPECT_TRUE(folder.Flashed() == ReadText(FirmwareSample("part3.zul")).substr(236))
        << "the sensor does not hold the last image";
}

// The single-instance check of an unattended run meets a lock file it
// cannot use: what the toolkit says about it goes to standard error, no
// box waits for a click, and the status is the update's.
TEST_F(ProgramWindows, AnUnattendedRunWaitsOnNoBoxOfTheToolkit) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }},
        {"garbage",
         [](const fs::path& lock) {
             WriteText(lock, "garbage\n");
             fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write);
         }},
        {"mode 0644",
         [](const fs::path& lock) {
             WriteText(lock, "garbage\n");
             fs::permissions(lock, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                       fs::perms::others_read);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramFolder own;
        c.make(own.Home() / "Tessaly" / "tessaly-console.lock");
        ProgramRun update;
        ASSERT_TRUE(update.Start({"UPDATE=" + FirmwareSample("sample.zul"), "AUTOCLOSE"}, own.Environment(),
                                 own.Root() / "run", true));
        std::set<std::string> titles;
        const int status = update.Wait([&] {
            for (const ShownWindow& window : screen.WindowsOf(update.Pid())) titles.insert(window.title);
        });
        EXPECT_EQ(status, 0) << update.Err();
        EXPECT_EQ(titles, std::set<std::string>{"Firmware Update"});
        EXPECT_NE(update.Err().find("tessaly-console.lock"), std::string::npos) << update.Err();
        EXPECT_TRUE(own.Flashed() == ReadText(FirmwareSample("sample.zul")).substr(236)) << "not flashed";
    }
}

}  // namespace
