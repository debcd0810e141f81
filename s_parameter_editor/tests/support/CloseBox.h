#pragma once
// The close box of a top-level window, used as the user does.

#include <wx/toplevel.h>

// A click on the close box the window manager draws at the right end of the
// window's title bar; on a display without a window manager, which draws
// none, the message a window manager sends for that click. False when
// neither could be done.
bool ClickCloseBox(wxTopLevelWindow& window);
