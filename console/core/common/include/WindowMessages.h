#pragma once
// The console's window messages and the window that receives them. The GUI
// implements CMessageWindow over its dialogs (posting a wx event that carries
// the same message id and words); logic and tests use their own.

#include <cstdint>

constexpr unsigned WM_USER_BASE = 0x0400;
constexpr unsigned WM_USB_DATA = WM_USER_BASE + 50;     // wParam: reader buffer, lParam: blocks queued
constexpr unsigned WM_TOOL_CLOSED = WM_USER_BASE + 56;  // wParam: 1 = end the program, lParam: end code
constexpr unsigned WM_USB_LOG = WM_USER_BASE + 100;     // lParam: the link's log text
constexpr unsigned WM_USB_ERROR = WM_USER_BASE + 101;   // wParam: length, lParam: the link's error text

// The tools use further private numbers (WM_USER_BASE + 53, 102, 103, 109,
// 200..205) for messages to themselves; their own headers name them.

class CMessageWindow {
public:
    // False while the window does not exist (not created or destroyed).
    virtual bool IsWindow() const = 0;
    // Queues the message; it is handled later on the GUI thread. Safe to
    // call from any thread.
    virtual void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // A repeating timer whose ticks reach the window's timer handler.
    virtual void SetTimer(int timerId, unsigned milliseconds) = 0;
    virtual void KillTimer(int timerId) = 0;

protected:
    ~CMessageWindow() = default;
};
