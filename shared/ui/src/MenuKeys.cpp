/*
 * Counts the open menus of one window from its menu open and close events, each of which the
 * handlers pass on with Skip so the window's own handlers still see it; the destructor unbinds
 * only while the window still exists, which the weak reference tells.
 */
#include "suite/MenuKeys.h"

namespace suite {

MenuKeys::MenuKeys(wxWindow& window) : m_window(&window) {
    window.Bind(wxEVT_MENU_OPEN, &MenuKeys::OnMenuOpen, this);
    window.Bind(wxEVT_MENU_CLOSE, &MenuKeys::OnMenuClose, this);
}

MenuKeys::~MenuKeys() {
    if (!m_window) return;
    m_window->Unbind(wxEVT_MENU_OPEN, &MenuKeys::OnMenuOpen, this);
    m_window->Unbind(wxEVT_MENU_CLOSE, &MenuKeys::OnMenuClose, this);
}

bool MenuKeys::LeaveToMenu(wxKeyEvent& event) const {
    if (!IsMenuOpen()) return false;
    event.Skip();
    return true;
}

void MenuKeys::OnMenuOpen(wxMenuEvent& event) {
    ++m_openMenus;
    event.Skip();
}

void MenuKeys::OnMenuClose(wxMenuEvent& event) {
    // A menu that was open before the window followed it closes uncounted.
    if (m_openMenus > 0) --m_openMenus;
    event.Skip();
}

}  // namespace suite
