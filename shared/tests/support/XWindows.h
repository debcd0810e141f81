#pragma once
// The windows of the test's X display as the X server and a window manager
// hold them (target suite_test_x_windows), for tests of what a desktop
// shows: a program's top-level windows found by its process and title, the
// frame a window manager draws around them, their properties, keys typed
// into them through XTEST, and what a window manager is asked to do (move a
// window, close it as its close box does).
//
// Window ids and key symbols are Xlib's types (Window, KeySym: XK_... of
// X11/keysym.h) under names of their own, so that this header brings none
// of Xlib's macros into the sources of a toolkit whose names they clash with.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace xwindows {

using WindowId = unsigned long;  // Xlib's Window
using Key = unsigned long;       // Xlib's KeySym; 0 is NoSymbol

// A top-level window of a program: the program's own window, inside any
// frame of a window manager.
struct ShownWindow {
    WindowId id = 0;
    std::string title;
    int x = 0, y = 0, width = 0, height = 0;  // on the screen
};

// What a window manager's frame adds on each side of a window.
struct FrameExtents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

class Screen {
public:
    // Connects to $DISPLAY. The windows looked at come and go meanwhile: an
    // X error about a window that has just gone is no fault of the test and
    // is ignored until the screen ends (the handler is the process's, so
    // screens end in the reverse order of their start).
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    int Width() const;
    int Height() const;

    // Whether a window manager runs: it names itself on the root window.
    bool HasWindowManager();

    // The viewable top-level windows of the process: the window manager's
    // clients where one runs (the root's children are its frames then),
    // else the root's children.
    std::vector<ShownWindow> WindowsOf(pid_t pid);
    std::optional<ShownWindow> Find(pid_t pid, const std::string& title);
    // The window with its title and place; none while it is not viewable.
    std::optional<ShownWindow> Shown(WindowId window);

    // The frame around the window; none while no window manager framed it.
    std::optional<FrameExtents> Frame(WindowId window);

    // The items of a property of the window in 32-bit format (empty: the
    // window has no such property).
    std::vector<unsigned long> Property(WindowId window, const char* name);

    // Gives the window the keyboard focus and types the key, with the
    // modifier held when there is one, as the keyboard would.
    void Type(WindowId window, Key key, Key modifier = 0);

    // Asks the window manager to move the window's frame, its top-left
    // corner there.
    void Move(WindowId window, int x, int y);

    // Sends the window the request a window manager sends when its close
    // box is clicked (WM_DELETE_WINDOW); false when it could not be sent.
    bool AskToClose(WindowId window);

private:
    using AnyFunction = void (*)();

    _XDisplay* m_display = nullptr;
    AnyFunction m_previousErrorHandler = nullptr;
};

}  // namespace xwindows
