// What a window asks of its window manager, read from the X server (apart
// from the toolkit's headers, whose names Xlib's macros would clash with).
#include <X11/Xlib.h>
#include <unistd.h>

#include <string>
#include <vector>

// Whether this program's window of that title asks its window manager for
// a close box (the close function of _MOTIF_WM_HINTS); -1 when no such
// window is found.
int AsksForCloseBox(const std::string& title) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return -1;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom hintsAtom = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    const auto property = [&](Window w, Atom atom, std::vector<unsigned long>& values) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        values.clear();
        if (XGetWindowProperty(display, w, atom, 0, 16, False, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            data && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        if (data) XFree(data);
        return !values.empty();
    };
    int answer = -1;
    std::vector<Window> pending{DefaultRootWindow(display)};
    while (!pending.empty() && answer < 0) {
        const Window w = pending.back();
        pending.pop_back();
        char* name = nullptr;
        std::vector<unsigned long> pid, hints;
        if (XFetchName(display, w, &name) && name && title == name && property(w, pidAtom, pid) &&
            pid[0] == static_cast<unsigned long>(getpid()) && property(w, hintsAtom, hints) &&
            hints.size() >= 2) {
            // Functions (flag 1): with "all" (1) set the listed ones are taken away.
            const bool listed = (hints[1] & 0x20) != 0;
            answer = (hints[0] & 1) == 0 ? 1 : ((hints[1] & 1) != 0 ? !listed : listed);
        }
        if (name) XFree(name);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, w, &root, &parent, &children, &count)) {
            pending.insert(pending.end(), children, children + count);
            if (children) XFree(children);
        }
    }
    XCloseDisplay(display);
    return answer;
}
