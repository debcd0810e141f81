// Where the program's windows open, on an X server of the test's own with a
// window manager that frames them (openbox), as a user meets them: a tool
// window opens where it was left, a window that was never placed opens
// mid-screen, and a window without the console carries its icon.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "program_support.h"
#include "support/XWindows.h"

namespace {

using namespace programtest;

struct Frame {
    xwindows::WindowId client = 0;
    int x = 0, y = 0, width = 0, height = 0;  // with the window manager's frame
    bool operator==(const Frame& o) const {
        return x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

std::ostream& operator<<(std::ostream& out, const Frame& f) {
    return out << f.width << "x" << f.height << "+" << f.x << "+" << f.y;
}

// The framed window of the process with that title, once the window
// manager shows it.
std::optional<Frame> FindFrame(xwindows::Screen& screen, pid_t pid, const std::string& title) {
    const std::optional<xwindows::ShownWindow> shown = screen.Find(pid, title);
    if (!shown) return std::nullopt;
    const std::optional<xwindows::FrameExtents> extents = screen.Frame(shown->id);
    if (!extents) return std::nullopt;
    Frame frame;
    frame.client = shown->id;
    frame.x = shown->x - extents->left;
    frame.y = shown->y - extents->top;
    frame.width = shown->width + extents->left + extents->right;
    frame.height = shown->height + extents->top + extents->bottom;
    return frame;
}

constexpr const char* kConsoleTitle = "ZUL Control Console";

// An icon property for a failure's message: its first picture's size.
std::string Describe(const std::vector<unsigned long>& icon) {
    if (icon.size() < 2) return "no icon";
    return "a " + std::to_string(icon[0]) + "x" + std::to_string(icon[1]) + " icon, not the console's";
}

class ProgramPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(screen.IsOpen()) << "no display";
        ASSERT_TRUE(screen.HasWindowManager())
            << "the test needs a window manager (OWN_DISPLAY WINDOW_MANAGER)";
    }
    bool Start(const std::vector<std::string>& arguments) {
        return run.Start(arguments, folder.Environment(), folder.Root() / "run", true);
    }
    std::vector<unsigned long> Icon(xwindows::WindowId window) {
        return screen.Property(window, "_NET_WM_ICON");
    }
    // The window once shown (and standing still).
    std::optional<Frame> WaitFor(const std::string& title) {
        std::optional<Frame> shown, last;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end && !run.Ended()) {
            shown = FindFrame(screen, run.Pid(), title);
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
            const std::optional<Frame> shown = FindFrame(screen, run.Pid(), title);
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

    xwindows::Screen screen;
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
                    shown = FindFrame(screen, run.Pid(), tool.title);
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
    const std::vector<unsigned long> icon = Icon(console->client);
    ASSERT_FALSE(icon.empty()) << "the console has no icon";
    for (int tab = 0; tab < 2; ++tab) screen.Type(console->client, XK_Tab, XK_Shift_L);
    screen.Type(console->client, XK_Return);
    const std::optional<Frame> interactive = WaitFor("Firmware Update");
    ASSERT_TRUE(interactive);
    EXPECT_TRUE(Icon(interactive->client) == icon) << Describe(Icon(interactive->client));
    ASSERT_TRUE(EscapeFrom("Firmware Update"));
    ASSERT_TRUE(WaitFor(kConsoleTitle));
    ASSERT_TRUE(EscapeFrom(kConsoleTitle));
    ASSERT_EQ(run.Wait(), 0) << run.Err();

    ASSERT_TRUE(Start({"UPDATE=" + FirmwareSample("sample.zul"), "AUTOCLOSE"}));
    const std::optional<Frame> unattended = WaitFor("Firmware Update");
    ASSERT_TRUE(unattended);
    EXPECT_TRUE(Icon(unattended->client) == icon) << Describe(Icon(unattended->client));
    EXPECT_EQ(run.Wait(), 0) << run.Err();
}

}  // namespace
