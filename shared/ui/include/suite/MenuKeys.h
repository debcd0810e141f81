// Keys typed while one of a window's menus is open belong to that menu:
// Escape closes only the menu, Enter chooses its item. The toolkit hands such
// a key to the window first (as its char hook, before the menu sees it), so
// a window that answers keys itself asks here before it acts on one.
#pragma once

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace suite {

class MenuKeys {
public:
    // Follows the menus of `window` (its menu bar's and its pop-up menus).
    explicit MenuKeys(wxWindow& window);
    ~MenuKeys();
    MenuKeys(const MenuKeys&) = delete;
    MenuKeys& operator=(const MenuKeys&) = delete;

    bool IsMenuOpen() const { return m_openMenus > 0; }
    // True when the key is the open menu's: it is then skipped on, so that
    // the toolkit gives it to the menu, and the window leaves it alone.
    bool LeaveToMenu(wxKeyEvent& event) const;

private:
    void OnMenuOpen(wxMenuEvent& event);
    void OnMenuClose(wxMenuEvent& event);

    wxWeakRef<wxWindow> m_window;
    int m_openMenus = 0;
};

}  // namespace suite
