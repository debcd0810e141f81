#pragma once
// What the window tests of both programs need to open a menu as the user
// does (a click on its title) and to see it open and close.

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace menutest {

// Counts the menus of a window that open and close.
class MenuWatch {
public:
    explicit MenuWatch(wxWindow& window) : m_window(&window) {
        window.Bind(wxEVT_MENU_OPEN, &MenuWatch::OnOpen, this);
        window.Bind(wxEVT_MENU_CLOSE, &MenuWatch::OnClose, this);
    }
    ~MenuWatch() {
        if (!m_window) return;
        m_window->Unbind(wxEVT_MENU_OPEN, &MenuWatch::OnOpen, this);
        m_window->Unbind(wxEVT_MENU_CLOSE, &MenuWatch::OnClose, this);
    }
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    bool IsOpen() const { return m_opened > m_closed; }
    int Opened() const { return m_opened; }
    int Closed() const { return m_closed; }

private:
    void OnOpen(wxMenuEvent& e) {
        ++m_opened;
        e.Skip();
    }
    void OnClose(wxMenuEvent& e) {
        ++m_closed;
        e.Skip();
    }

    wxWeakRef<wxWindow> m_window;
    int m_opened = 0;
    int m_closed = 0;
};

// Clicks the title of the first menu of the frame's menu bar (false: it has none).
inline bool ClickFirstMenuTitle(const wxFrame& frame) {
    const wxMenuBar* bar = frame.GetMenuBar();
    if (!bar) return false;
    wxUIActionSimulator mouse;
    mouse.MouseMove(bar->GetScreenPosition() + wxPoint(12, bar->GetSize().y / 2));
    return mouse.MouseClick();
}

}  // namespace menutest
