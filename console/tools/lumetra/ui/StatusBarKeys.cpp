/*
 * Forwards keystrokes into another program's top-level window, found by its title, through the X
 * server's XTEST extension. Open connects on first use, and a failed connection stays failed: its
 * reason goes once to report, and every later call returns early. TopLevels lists the root's
 * children with a title for each, and BringToFront and RaiseWindowBelow choose from that list. The
 * Type calls map a Windows key code to an X key symbol, then fake the presses into whichever
 * window holds the focus.
 */
#include "StatusBarKeys.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

// Keeps the Xlib connection out of the header; x stays null when the display could not be opened
// or lacks XTEST.
struct CStatusBarKeys::Display {
    ::Display* x = nullptr;
};

namespace {
// Letters map to the lower-case symbols, so 'C' gives XK_a + 2. Codes 0x70 to 0x87 give F1 to F24,
// so 0x75 gives F6. Any code not listed gives NoSymbol, which every Type call ignores.
KeySym ToKeySym(unsigned vk) {
    if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
    if (vk >= 0x70 && vk <= 0x87) return XK_F1 + (vk - 0x70);
    switch (vk) {
    case 0x6D:
        return XK_KP_Subtract;
    case 0xBE:
        return XK_period;
    case 0x1B:
        return XK_Escape;
    default:
        return NoSymbol;
    }
}

std::string TitleOf(::Display* display, Window window) {
    XTextProperty property;
    std::string title;
    // A window without a name property yields an empty title, which callers treat as untitled.
    if (XGetWMName(display, window, &property) && property.value) {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

// The top-level windows in stacking order, bottom first. A window manager
// puts its frames there: each counts by the first titled window inside it.
std::vector<std::pair<Window, std::string>> TopLevels(::Display* display) {
    std::vector<std::pair<Window, std::string>> result;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // XQueryTree lists the root's children from bottom to top; a failed query gives an empty list.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return result;
    for (unsigned i = 0; i < count; ++i) {
        Window client = children[i];
        std::string title = TitleOf(display, client);
        if (title.empty()) {
            Window r = 0, p = 0, *inner = nullptr;
            unsigned n = 0;
            if (XQueryTree(display, children[i], &r, &p, &inner, &n)) {
                for (unsigned j = 0; j < n && title.empty(); ++j) {
                    title = TitleOf(display, inner[j]);
                    if (!title.empty()) client = inner[j];
                }
                if (inner) XFree(inner);
            }
        }
        // An untitled frame with no titled child still gets an entry, with an empty title.
        result.emplace_back(client, title);
    }
    if (children) XFree(children);
    return result;
}

bool Viewable(::Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

void ToFront(::Display* display, Window window) {
    XRaiseWindow(display, window);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XFlush(display);
}
}  // namespace

CStatusBarKeys::CStatusBarKeys() = default;

CStatusBarKeys::~CStatusBarKeys() {
    if (m_display && m_display->x) XCloseDisplay(m_display->x);
    delete m_display;
}

bool CStatusBarKeys::Open() {
    // A second call does not retry: a failed first attempt leaves a Display whose connection is
    // null.
    if (m_display) return m_display->x != nullptr;
    m_display = new Display;
    m_display->x = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    std::string reason;
    if (!m_display->x)
        reason = "No X display: keys are not forwarded to the \"StatusBar\" window.";
    else if (!XTestQueryExtension(m_display->x, &event, &error, &major, &minor))
        reason =
            "The X server lacks the XTEST extension: keys are not forwarded to the \"StatusBar\" window.";
    if (reason.empty()) return true;
    if (m_display->x) XCloseDisplay(m_display->x);
    m_display->x = nullptr;
    // m_reported is set even when report is empty, so the reason is never told later.
    if (!m_reported && report) report(reason);
    m_reported = true;
    return false;
}

bool CStatusBarKeys::BringToFront() {
    if (!Open()) return false;
    // The first match from the bottom of the stacking order is raised.
    for (const auto& [window, title] : TopLevels(m_display->x))
        if (title == kTitle) {
            ToFront(m_display->x, window);
            return true;
        }
    return false;
}

namespace {
void Key(::Display* display, KeySym sym, bool down) {
    const KeyCode code = XKeysymToKeycode(display, sym);
    // A symbol with no key code on this keyboard is skipped without sending an event.
    if (code) XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
}
}  // namespace

void CStatusBarKeys::TypeCtrl(unsigned vk) {
    const KeySym sym = ToKeySym(vk);
    if (sym == NoSymbol || !Open()) return;
    // Ctrl goes down before the key and up after it, so the target sees Ctrl plus the key.
    Key(m_display->x, XK_Control_L, true);
    Key(m_display->x, sym, true);
    Key(m_display->x, sym, false);
    Key(m_display->x, XK_Control_L, false);
    XFlush(m_display->x);
}

void CStatusBarKeys::Type(unsigned vk) {
    const KeySym sym = ToKeySym(vk);
    if (sym == NoSymbol || !Open()) return;
    Key(m_display->x, sym, true);
    Key(m_display->x, sym, false);
    XFlush(m_display->x);
}

void CStatusBarKeys::TypeWithExtraUp(unsigned vk) {
    const KeySym sym = ToKeySym(vk);
    if (sym == NoSymbol || !Open()) return;
    Key(m_display->x, sym, true);
    Key(m_display->x, sym, false);
    Key(m_display->x, sym, false);
    XFlush(m_display->x);
}

bool CStatusBarKeys::RaiseWindowBelow(const std::string& own, const std::string& skip) {
    if (!Open()) return false;
    const auto windows = TopLevels(m_display->x);
    // at stays at size() when no window matches; with several matches the topmost wins, because
    // the loop keeps the last one.
    std::size_t at = windows.size();
    for (std::size_t i = 0; i < windows.size(); ++i)
        if (windows[i].second == own) at = i;
    if (at == windows.size()) return false;
    // Walks down from the window just below own, at most ten steps, skipping windows that are
    // untitled, hidden or titled skip; own at index 12 checks indices 11 down to 2.
    for (std::size_t visited = 0; visited < 10 && at > 0; ++visited) {
        const auto& [window, title] = windows[--at];
        if (title != skip && !title.empty() && Viewable(m_display->x, window)) {
            ToFront(m_display->x, window);
            return true;
        }
    }
    return false;
}
