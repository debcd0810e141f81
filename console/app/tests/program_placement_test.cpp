// Where the program's windows open, on an X server of the test's own with a
// window manager that frames them (openbox), as a user meets them: a tool
// window opens where it was left, a window that was never placed opens
// mid-screen, and a window without the console carries its icon.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <optional>

#include "program_support.h"

namespace {

using namespace programtest;

struct Frame {
    Window client = 0;
    int x = 0, y = 0, width = 0, height = 0;  // with the window manager's frame
    bool operator==(const Frame& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

std::ostream& operator<<(std::ostream& out, const Frame& f) {
    return out << f.width << "x" << f.height << "+" << f.x << "+" << f.y;
}

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<std::string> args(arguments);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env(environment);
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = 0;
}

// A display server of the test's own with openbox on it.
class FramedScreen {
public:
    ~FramedScreen() {
        if (m_display) XCloseDisplay(m_display);
        Stop(m_manager);
        Stop(m_server);
    }
    // Empty when it is up, else why not.
    std::string Start() {
        int pipe[2];
        if (::pipe(pipe) != 0) return "no pipe";
        // The server names a free display itself.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, pipe[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{"Xvfb",      "-displayfd", std::to_string(pipe[1]),
                                      "-screen",   "0",          "1280x1024x24",
                                      "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const bool spawned = posix_spawnp(&m_server, "Xvfb", &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        std::string number;
        pollfd ready{pipe[0], POLLIN, 0};
        char c = 0;
        while (spawned && ::poll(&ready, 1, 20000) == 1 && ::read(pipe[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(pipe[0]);
        if (!spawned || number.empty()) return "Xvfb did not start";
        m_name = ":" + number;
        m_manager = Spawn({"openbox"}, {"DISPLAY=" + m_name});
        if (m_manager == 0) return "openbox did not start";
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_display && std::chrono::steady_clock::now() < end) {
            m_display = XOpenDisplay(m_name.c_str());
            if (!m_display) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!m_display) return "the display does not open";
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        // The window manager is there once it names itself on the root.
        while (!Property(DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).size() &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return Property(DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()
                   ? "openbox did not take the display"
                   : "";
    }
    const std::string& Name() const { return m_name; }
    int Width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }
    int Height() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

    // The framed window of the process with that title, once the window
    // manager shows it.
    std::optional<Frame> Find(pid_t pid, const std::string& title) {
        const Window root = DefaultRootWindow(m_display);
        for (const unsigned long client : Property(root, "_NET_CLIENT_LIST", XA_WINDOW)) {
            const std::vector<unsigned long> owner = Property(client, "_NET_WM_PID", XA_CARDINAL);
            if (owner.empty() || static_cast<pid_t>(owner[0]) != pid || Title(client) != title) continue;
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, client, &attributes) || attributes.map_state != IsViewable)
                continue;
            const std::vector<unsigned long> extents = Property(client, "_NET_FRAME_EXTENTS", XA_CARDINAL);
            if (extents.size() != 4) continue;
            Frame frame;
            frame.client = client;
            Window child = 0;
            XTranslateCoordinates(m_display, client, root, 0, 0, &frame.x, &frame.y, &child);
            frame.x -= static_cast<int>(extents[0]);
            frame.y -= static_cast<int>(extents[2]);
            frame.width = attributes.width + static_cast<int>(extents[0] + extents[1]);
            frame.height = attributes.height + static_cast<int>(extents[2] + extents[3]);
            return frame;
        }
        return std::nullopt;
    }

    // The window manager moves the frame's top-left corner there.
    void Move(Window client, int x, int y) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = client;
        event.xclient.message_type = XInternAtom(m_display, "_NET_MOVERESIZE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = NorthWestGravity | (1 << 8) | (1 << 9) | (2 << 12);
        event.xclient.data.l[1] = x;
        event.xclient.data.l[2] = y;
        XSendEvent(m_display, DefaultRootWindow(m_display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XFlush(m_display);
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

    std::vector<unsigned long> Icon(Window window) { return Property(window, "_NET_WM_ICON", XA_CARDINAL); }

private:
    std::vector<unsigned long> Property(Window window, const char* name, Atom type) {
        std::vector<unsigned long> values;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, name, False), 0, 1 << 20, False,
                               type, &actual, &format, &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        if (data) XFree(data);
        return values;
    }
    std::string Title(Window window) {
        char* name = nullptr;
        std::string title;
        if (XFetchName(m_display, window, &name) && name) title = name;
        if (name) XFree(name);
        return title;
    }

    pid_t m_server = 0;
    pid_t m_manager = 0;
    std::string m_name;
    Display* m_display = nullptr;
};

constexpr const char* kConsoleTitle = "ZUL Control Console";

// An icon property for a failure's message: its first picture's size.
std::string Describe(const std::vector<unsigned long>& icon) {
    if (icon.size() < 2) return "no icon";
    return "a " + std::to_string(icon[0]) + "x" + std::to_string(icon[1]) + " icon, not the console's";
}

class ProgramPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string why = screen.Start();
        if (!why.empty()) GTEST_SKIP() << why << " (the test needs Xvfb and openbox)";
    }
    bool Start(const std::vector<std::string>& arguments) {
        std::vector<std::string> environment = folder.Environment();
        environment.push_back("DISPLAY=" + screen.Name());
        return run.Start(arguments, environment, folder.Root() / "run", false);
    }
    // The window once shown (and standing still).
    std::optional<Frame> WaitFor(const std::string& title) {
        std::optional<Frame> shown, last;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end && !run.Ended()) {
            shown = screen.Find(run.Pid(), title);
            if (shown && last && *shown == *last) return shown;
            last = shown;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        return std::nullopt;
    }
    // Escape typed into the window until it has gone.
    bool EscapeFrom(const std::string& title) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end && !run.Ended()) {
            const std::optional<Frame> shown = screen.Find(run.Pid(), title);
            if (!shown) return true;
            screen.Type(shown->client, XK_Escape);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        return run.Ended();
    }
    // A run that opens the tool at start: where its window shows; Escape
    // closes it (which saves the settings) and then the console.
    std::optional<Frame> OpenAndClose(const std::vector<std::string>& arguments, const std::string& title,
                                      const std::function<void(Frame&)>& meanwhile = nullptr) {
        if (!Start(arguments)) return std::nullopt;
        std::optional<Frame> shown = WaitFor(title);
        if (shown && meanwhile) meanwhile(*shown);
        EXPECT_TRUE(EscapeFrom(title));
        EXPECT_TRUE(WaitFor(kConsoleTitle));
        EXPECT_TRUE(EscapeFrom(kConsoleTitle));
        EXPECT_EQ(run.Wait(), 0) << run.Err();
        return shown;
    }
    // Mid-screen: the toolkit centres a window before it knows the frame
    // the window manager puts around it.
    bool Centred(const Frame& f) const {
        return std::abs(f.x + f.width / 2 - screen.Width() / 2) <= 16 &&
               std::abs(f.y + f.height / 2 - screen.Height() / 2) <= 16;
    }

    FramedScreen screen;
    ProgramFolder folder;
    ProgramRun run;
};

// Each opening of a tool window from the console shows it where the last
// one was left; the first one opens mid-screen.
TEST_F(ProgramPlacement, AToolWindowOpensWhereItWasLeft) {
    ASSERT_TRUE(Start({}));
    const struct {
        const char* title;
        int backTabs;  // from the console's OK to the tool's button
    } tools[] = {{"Firmware Update", 2}, {"Update S-Parameters", 1}};
    for (const auto& tool : tools) {
        SCOPED_TRACE(tool.title);
        std::optional<Frame> first;
        for (int opening = 1; opening <= 4; ++opening) {
            SCOPED_TRACE("opening " + std::to_string(opening));
            // The tool's button pressed from the keyboard.
            const std::optional<Frame> console = WaitFor(kConsoleTitle);
            ASSERT_TRUE(console);
            for (int tab = 0; tab < tool.backTabs; ++tab) screen.Type(console->client, XK_Tab, XK_Shift_L);
            screen.Type(console->client, XK_Return);
            std::optional<Frame> shown = WaitFor(tool.title);
            ASSERT_TRUE(shown) << "the window did not open";
            if (opening == 1) {
                EXPECT_TRUE(Centred(*shown)) << *shown << " on " << screen.Width() << "x" << screen.Height();
                screen.Move(shown->client, 100, 150);
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < end && (shown->x != 100 || shown->y != 150)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    shown = screen.Find(run.Pid(), tool.title);
                    ASSERT_TRUE(shown);
                }
                ASSERT_EQ(shown->x, 100);
                ASSERT_EQ(shown->y, 150);
                first = shown;
            } else {
                EXPECT_EQ(*shown, *first);
            }
            ASSERT_TRUE(EscapeFrom(tool.title));
        }
    }
    ASSERT_TRUE(WaitFor(kConsoleTitle));
    EXPECT_TRUE(EscapeFrom(kConsoleTitle));
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

// A tool that a switch opened leaves the console mid-screen when it closes,
// where the console opens on a start without a tool.
TEST_F(ProgramPlacement, TheConsoleComesBackMidScreenAfterAToolOfTheCommandLine) {
    ASSERT_TRUE(Start({"TERMINAL"}));
    ASSERT_TRUE(WaitFor("USB terminal"));
    ASSERT_TRUE(EscapeFrom("USB terminal"));
    const std::optional<Frame> console = WaitFor(kConsoleTitle);
    ASSERT_TRUE(console);
    EXPECT_TRUE(Centred(*console)) << *console << " on " << screen.Width() << "x" << screen.Height();
    EXPECT_TRUE(EscapeFrom(kConsoleTitle));
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

// The unattended update's window carries the console's icon, as the window
// opened from the console does.
TEST_F(ProgramPlacement, TheUnattendedUpdateWindowCarriesTheConsolesIcon) {
    ASSERT_TRUE(Start({}));
    const std::optional<Frame> console = WaitFor(kConsoleTitle);
    ASSERT_TRUE(console);
    const std::vector<unsigned long> icon = screen.Icon(console->client);
    ASSERT_FALSE(icon.empty()) << "the console has no icon";
    for (int tab = 0; tab < 2; ++tab) screen.Type(console->client, XK_Tab, XK_Shift_L);
    screen.Type(console->client, XK_Return);
    const std::optional<Frame> interactive = WaitFor("Firmware Update");
    ASSERT_TRUE(interactive);
    EXPECT_TRUE(screen.Icon(interactive->client) == icon) << Describe(screen.Icon(interactive->client));
    ASSERT_TRUE(EscapeFrom("Firmware Update"));
    ASSERT_TRUE(WaitFor(kConsoleTitle));
    ASSERT_TRUE(EscapeFrom(kConsoleTitle));
    ASSERT_EQ(run.Wait(), 0) << run.Err();

    ASSERT_TRUE(Start({"UPDATE=" + FirmwareSample("sample.zul"), "AUTOCLOSE"}));
    const std::optional<Frame> unattended = WaitFor("Firmware Update");
    ASSERT_TRUE(unattended);
    EXPECT_TRUE(screen.Icon(unattended->client) == icon) << Describe(screen.Icon(unattended->client));
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

}  // namespace
