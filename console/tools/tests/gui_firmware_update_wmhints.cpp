// What a window asks of its window manager, read from the X server.
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/XWindows.h"

// Whether this program's window of that title asks its window manager for
// a close box (the close function of _MOTIF_WM_HINTS); -1 when no such
// window is found.
int AsksForCloseBox(const std::string& title) {
    xwindows::Screen screen;
    if (!screen.IsOpen()) return -1;
    const std::optional<xwindows::ShownWindow> window = screen.Find(getpid(), title);
    if (!window) return -1;
    const std::vector<unsigned long> hints = screen.Property(window->id, "_MOTIF_WM_HINTS");
    if (hints.size() < 2) return -1;
    // Functions (flag 1): with "all" (1) set the listed ones are taken away.
    const bool listed = (hints[1] & 0x20) != 0;
    return (hints[0] & 1) == 0 ? 1 : ((hints[1] & 1) != 0 ? !listed : listed);
}
