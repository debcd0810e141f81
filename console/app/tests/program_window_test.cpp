// The program on the test run's display, as a user or a script meets it:
// its windows are found on the display by the process that owns them, keys
// reach them through XTEST.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_support.h"

namespace {

using namespace programtest;

struct ShownWindow {
    Window id = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;
};

class Screen {
public:
    Screen() : m_display(XOpenDisplay(nullptr)) {
        // The program's windows come and go while they are looked at: a
        // window that has just gone is no error of the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Screen() {
        if (m_display) XCloseDisplay(m_display);
    }
    bool IsOpen() const { return m_display != nullptr; }

    // The viewable top-level windows of the process, with their titles and
    // where they are on the screen.
    std::vector<ShownWindow> WindowsOf(pid_t pid) {
        std::vector<ShownWindow> found;
        Window root = DefaultRootWindow(m_display), parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count)) return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes) ||
                attributes.map_state != IsViewable)
                continue;
            if (PidOf(children[i]) != pid) continue;
            ShownWindow window;
            window.id = children[i];
            window.title = Title(children[i]);
            Window child = 0;
            XTranslateCoordinates(m_display, children[i], root, 0, 0, &window.x, &window.y, &child);
            window.width = attributes.width;
            window.height = attributes.height;
            found.push_back(window);
        }
        if (children) XFree(children);
        return found;
    }

    std::optional<ShownWindow> Find(pid_t pid, const std::string& title) {
        for (const ShownWindow& window : WindowsOf(pid))
            if (window.title == title) return window;
        return std::nullopt;
    }

    // A key typed into the window, as the keyboard would.
    void Type(Window window, KeySym key, KeySym modifier = NoSymbol) {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        if (modifier != NoSymbol)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, modifier), True, 0);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, 0);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, 0);
        if (modifier != NoSymbol)
            XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, modifier), False, 0);
        XSync(m_display, False);
    }

private:
    long PidOf(Window window) {
        const Atom property = XInternAtom(m_display, "_NET_WM_PID", True);
        if (property == None) return -1;
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid;
    }

    std::string Title(Window window) {
        XTextProperty text;
        std::string title;
        if (XGetWMName(m_display, window, &text) && text.value) {
            title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
            XFree(text.value);
        }
        return title;
    }

    Display* m_display;
};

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
    bool TypeUntil(const std::string& title, KeySym key, KeySym modifier, const std::function<bool()>& done) {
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

TEST_F(ProgramWindows, UnattendedFirmwareUpdateThatFailsEndsWithStatusOne) {
    ASSERT_TRUE(Start({"UPDATE=" + FirmwareSample("wrong_product.zul"), "AUTOCLOSE"}));
    const int status = WatchToTheEnd("Firmware Update");
    EXPECT_EQ(status, 1) << run.Err();
    EXPECT_TRUE(windowSeen);
    EXPECT_FALSE(consoleSeen);
    EXPECT_TRUE(folder.Flashed().empty());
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

}  // namespace
