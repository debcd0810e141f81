/*
 * Clicks the close box of a wx top-level window on X11. It gets the window's X id through GTK
 * functions looked up at run time, reads the frame the window manager added, and moves the
 * simulated mouse onto the box. When no top frame is reported it sends the WM_DELETE_WINDOW client
 * message instead. ClickCloseBox opens its own display connection and closes it before returning.
 * It returns false when there is no X window or display.
 */
#include "CloseBox.h"

#include <dlfcn.h>

#include <wx/uiaction.h>

// Xlib's macros (None, Success, ...) stay in this file.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The window's X window, asked of GTK, which the toolkit does not wrap.
Window XWindowOf(wxTopLevelWindow& window) {
    using WindowOf = void* (*)(void*);
    using XidOf = unsigned long (*)(void*);
    // Looked up with dlsym so no GTK header or link is needed. A null result from either lookup
    // yields 0, which ClickCloseBox treats as failure.
    const auto windowOf = reinterpret_cast<WindowOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto xidOf = reinterpret_cast<XidOf>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    void* gdkWindow = windowOf ? windowOf(window.GetHandle()) : nullptr;
    return gdkWindow && xidOf ? xidOf(gdkWindow) : 0;
}

// The frame a window manager put around the window: left, right, top, bottom
// (all 0 where none did).
void FrameExtents(Display* display, Window window, long extents[4]) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, XInternAtom(display, "_NET_FRAME_EXTENTS", False),
                                          0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data);
    // The extents are taken only when the property holds exactly four values; otherwise the
    // caller's zeros stay.
    if (status == Success && data && count == 4) {
        for (int i = 0; i < 4; ++i) extents[i] = reinterpret_cast<long*>(data)[i];
    }
    if (data) XFree(data);
}

bool ClickTheBox(Display* display, Window window, const long extents[4]) {
    XWindowAttributes attributes{};
    int x = 0, y = 0;
    Window child = 0;
    if (!XGetWindowAttributes(display, window, &attributes) ||
        !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return false;
    // The box is as high as the title bar, at its right end.
    const int title = static_cast<int>(extents[2]);
    // The frame's right edge in root coordinates, e.g. x 100, width 400, right frame 2, title 30:
    // right is 502 and the click lands at (486, y - 15).
    const int right = x + attributes.width + static_cast<int>(extents[1]);
    wxUIActionSimulator mouse;
    return mouse.MouseMove(right - title / 2 - 1, y - title / 2) && mouse.MouseClick();
}

bool SendDeleteWindow(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The protocol message names the delete request in its first data word and carries CurrentTime
    // as the timestamp.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    return sent;
}

}  // namespace

bool ClickCloseBox(wxTopLevelWindow& window) {
    const Window xWindow = XWindowOf(window);
    if (!xWindow) return false;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    long extents[4] = {};
    FrameExtents(display, xWindow, extents);
    // A top extent above zero means a title bar, so the box is clicked; otherwise the delete
    // message is sent.
    const bool done =
        extents[2] > 0 ? ClickTheBox(display, xWindow, extents) : SendDeleteWindow(display, xWindow);
    XCloseDisplay(display);
    return done;
}
