#pragma once
// What the window tests of both programs share (target
// suite_window_test_support, which also brings the test programs' main,
// gui_main.cpp: the toolkit started once per program, events pumped by hand,
// a toolkit assertion or error a failure of the running test instead of a
// box that no one answers).
//
//   events    Flush()                 what is queued now, without waiting
//             Pump(milliseconds)      events for about that long
//             PumpUntil(done, limit)  events until `done` holds
//   keyboard  FocusTo(window)         the window takes the keyboard focus
//   dialogs   EndsModal(dialog)       a modal run that the test answered ends
//   mouse     FirstMenuTitle(frame), ClickFirstMenuTitle(frame), MenuWatch,
//             ClickCloseBox(window)
//   pictures  SaveScreenshot(window, name)
//
// Every wait here has a bound and no single step of it blocks: a test waits
// for a condition (PumpUntil), never for a moment in time. Programs that
// type or click through the display run on an X server of their own
// (suite_add_gtest ... OWN_DISPLAY), so that no other test takes their focus.

#include <functional>
#include <string>

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

namespace windowtest {

// ---- events

// Handles what is queued now: the application's pending events, the
// display's events and the idle handlers (which delete the windows destroyed
// meanwhile), a bounded number of each; returns at once when nothing waits.
void Flush();

// Handles events for about `milliseconds`, waiting for them in between.
void Pump(int milliseconds = 100);

// Handles events until `done` holds (looked at after each round, at least
// once); false when it still does not after `seconds`, a limit for a fault,
// never a wait that a test relies on.
bool PumpUntil(const std::function<bool()>& done, int seconds = 60);

// ---- keyboard

// Raises the window's top-level window and gives the window the keyboard
// focus; true once the display has handed it over (the top-level window is
// the active one, and the focus is the window or one of its children: the
// toolkit names a focus that it has only asked for).
bool FocusTo(wxWindow& window);

// ---- dialogs

// For a test that answers a modal dialog from inside its modal run: true
// once the dialog's modal run has ended. A dialog still modal after
// `seconds` is ended here with wxID_ABORT (false): a modal run that nothing
// ends would wait for ever.
bool EndsModal(wxDialog& dialog, int seconds = 20);

// ---- mouse

// A point on the title of the first menu of the frame's menu bar, on the
// screen (the first title begins at the bar's left edge); wxDefaultPosition
// without a menu bar.
wxPoint FirstMenuTitle(const wxFrame& frame);

// Clicks the title of the frame's first menu, as a user opens it (false: it
// has no menu bar). MenuWatch tells when the menu has opened.
bool ClickFirstMenuTitle(const wxFrame& frame);

// Clicks the close box that the window manager draws at the right end of
// the window's title bar, as a user closes the window; on a display without
// a window manager, which draws none, sends the request that a window
// manager sends for that click. False when neither could be done.
bool ClickCloseBox(wxTopLevelWindow& window);

// Counts the menus of a window that open and close.
class MenuWatch {
public:
    explicit MenuWatch(wxWindow& window);
    ~MenuWatch();
    MenuWatch(const MenuWatch&) = delete;
    MenuWatch& operator=(const MenuWatch&) = delete;

    bool IsOpen() const { return m_opened > m_closed; }
    int Opened() const { return m_opened; }
    int Closed() const { return m_closed; }

private:
    void OnOpen(wxMenuEvent& event);
    void OnClose(wxMenuEvent& event);

    wxWeakRef<wxWindow> m_window;
    int m_opened = 0;
    int m_closed = 0;
};

// ---- pictures

// Saves what the window shows as <name>.png in the test run's artifact
// folder ($SUITE_ARTIFACT_DIR, else the temporary folder); answers the
// file, or empty text on failure. The picture is copied from the window's
// own device context, not from the screen: under GTK 3 every screen capture
// after the first one of a process returns that first, stale picture. A
// frame's menu bar lies outside its client area and is copied on its own.
std::string SaveScreenshot(wxWindow& window, const std::string& name);

}  // namespace windowtest
