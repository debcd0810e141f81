/*
 * Wraps one Xlib connection to the default display, used to find, move, type into and close
 * top-level windows. The constructor opens the display and installs a process-wide error handler
 * that ignores every X error, keeping the previous handler so the destructor can restore it. Reads
 * go through Property, which returns a property's 32-bit items or an empty vector;
 * HasWindowManager, WindowsOf and Frame build on it. Type fakes keys through the XTest extension,
 * and Move and AskToClose send client messages.
 */
#include "support/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace xwindows {

namespace {

// The longest property read, in 32-bit items (an icon holds a few sizes).
constexpr long kPropertyItems = 1L << 20;

}  // namespace

Screen::Screen() : m_display(XOpenDisplay(nullptr)) {
    // Xlib's default handler ends the process on an error; this one returns 0, so a request on a
    // window that has gone fails quietly.
    m_previousErrorHandler =
        reinterpret_cast<AnyFunction>(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }));
}

Screen::~Screen() {
    if (m_display) XCloseDisplay(m_display);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(m_previousErrorHandler));
}

int Screen::Width() const { return DisplayWidth(m_display, DefaultScreen(m_display)); }

int Screen::Height() const { return DisplayHeight(m_display, DefaultScreen(m_display)); }

bool Screen::HasWindowManager() {
    // Only the presence of the property on the root window is checked, not the window it names.
    return !Property(DefaultRootWindow(m_display), "_NET_SUPPORTING_WM_CHECK").empty();
}

std::vector<ShownWindow> Screen::WindowsOf(pid_t pid) {
    std::vector<ShownWindow> found;
    const Window root = DefaultRootWindow(m_display);
    std::vector<Window> candidates;
    // With a window manager, its client list names the application windows; without one, the
    // root's direct children are the top-level windows themselves.
    if (HasWindowManager()) {
        for (const unsigned long client : Property(root, "_NET_CLIENT_LIST")) candidates.push_back(client);
    } else {
        Window rootAgain = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, root, &rootAgain, &parent, &children, &count))
            candidates.assign(children, children + count);
        if (children) XFree(children);
    }
    for (const Window candidate : candidates) {
        const std::vector<unsigned long> owner = Property(candidate, "_NET_WM_PID");
        // Windows without exactly one _NET_WM_PID item equal to `pid` are skipped.
        if (owner.size() != 1 || static_cast<pid_t>(owner[0]) != pid) continue;
        if (std::optional<ShownWindow> window = Shown(candidate)) found.push_back(*window);
    }
    return found;
}

std::optional<ShownWindow> Screen::Find(pid_t pid, const std::string& title) {
    // With duplicate titles, the first window in candidate order wins, and the title must match
    // exactly.
    for (const ShownWindow& window : WindowsOf(pid))
        if (window.title == title) return window;
    return std::nullopt;
}

std::optional<ShownWindow> Screen::Shown(WindowId id) {
    XWindowAttributes attributes;
    // IsViewable requires the window and all its ancestors to be mapped; hidden or iconified
    // windows give nullopt.
    if (!XGetWindowAttributes(m_display, id, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    ShownWindow window;
    window.id = id;
    XTextProperty text;
    if (XGetWMName(m_display, id, &text) && text.value) {
        window.title.assign(reinterpret_cast<const char*>(text.value), text.nitems);
        XFree(text.value);
    }
    Window child = 0;
    // Translating the origin (0,0) gives the client area's top-left corner on the root, so x, y,
    // width and height exclude the window manager's frame.
    XTranslateCoordinates(m_display, id, DefaultRootWindow(m_display), 0, 0, &window.x, &window.y, &child);
    window.width = attributes.width;
    window.height = attributes.height;
    return window;
}

std::optional<FrameExtents> Screen::Frame(WindowId window) {
    const std::vector<unsigned long> extents = Property(window, "_NET_FRAME_EXTENTS");
    // The four items are left, right, top and bottom in that order; any other count is treated as
    // no frame.
    if (extents.size() != 4) return std::nullopt;
    FrameExtents frame;
    frame.left = static_cast<int>(extents[0]);
    frame.right = static_cast<int>(extents[1]);
    frame.top = static_cast<int>(extents[2]);
    frame.bottom = static_cast<int>(extents[3]);
    return frame;
}

std::vector<unsigned long> Screen::Property(WindowId window, const char* name) {
    std::vector<unsigned long> values;
    // The atom is not created here; None means no client has ever interned that name, so no window
    // can carry it.
    const Atom property = XInternAtom(m_display, name, True);
    if (property == None) return values;  // no window has it
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // At most kPropertyItems items are read; a longer property is cut short, and properties of
    // other formats give an empty vector.
    if (XGetWindowProperty(m_display, window, property, 0, kPropertyItems, False, AnyPropertyType, &type,
                           &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.assign(items, items + count);
    }
    if (data) XFree(data);
    return values;
}

void Screen::Type(WindowId window, Key key, Key modifier) {
    // Example: Type(w, XK_s, XK_Control_L) sends Control down, s down, s up, Control up; XSync
    // returns only after the server has handled them.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    if (modifier != NoSymbol) XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, modifier), True, 0);
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, 0);
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, 0);
    if (modifier != NoSymbol) XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, modifier), False, 0);
    XSync(m_display, False);
}

void Screen::Move(WindowId window, int x, int y) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "_NET_MOVERESIZE_WINDOW", False);
    event.xclient.format = 32;
    // The frame's corner (north-west gravity); x and y given; from a tool.
    event.xclient.data.l[0] = NorthWestGravity | (1 << 8) | (1 << 9) | (2 << 12);
    event.xclient.data.l[1] = x;
    event.xclient.data.l[2] = y;
    // The message goes to the root with substructure masks, which a window manager selects there;
    // without a window manager nothing moves.
    XSendEvent(m_display, DefaultRootWindow(m_display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(m_display);
}

bool Screen::AskToClose(WindowId window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // WM_DELETE_WINDOW goes to the window itself, the message a window manager sends for its close
    // box; true means only that the event was sent, not that the window closed.
    const bool sent = XSendEvent(m_display, window, False, NoEventMask, &event) != 0;
    XFlush(m_display);
    return sent;
}

}  // namespace xwindows
