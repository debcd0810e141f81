#pragma once
// The console's window messages on wxWidgets: a message posted from any
// thread becomes a CWindowMessageEvent queued to a window, and the window's
// numbered timers arrive the same way (message WM_TIMER, wParam = timer id).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "WindowMessages.h"

constexpr unsigned WM_TIMER = 0x0113;

class CWindowMessageEvent : public wxEvent {
public:
    CWindowMessageEvent(unsigned message = 0, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
    wxEvent* Clone() const override { return new CWindowMessageEvent(*this); }

    unsigned GetMessage() const { return m_message; }
    std::uintptr_t GetWParam() const { return m_wParam; }
    std::intptr_t GetLParam() const { return m_lParam; }

private:
    unsigned m_message;
    std::uintptr_t m_wParam;
    std::intptr_t m_lParam;
};

wxDECLARE_EVENT(EVT_WINDOW_MESSAGE, CWindowMessageEvent);

// A CMessageWindow over a wx window. The window handles EVT_WINDOW_MESSAGE
// (Bind it, or give a handler here). Posting, setting and killing timers are
// safe from any thread and stop once the window is gone.
class CWxMessageWindow : public CMessageWindow {
public:
    using Handler = std::function<void(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;

    CWxMessageWindow() = default;
    CWxMessageWindow(const CWxMessageWindow&) = delete;
    CWxMessageWindow& operator=(const CWxMessageWindow&) = delete;
    ~CWxMessageWindow();

    // Binds to the window (null: detaches). The handler, when given, gets
    // every message; else the window's own EVT_WINDOW_MESSAGE handlers do.
    void Attach(wxWindow* window, Handler handler = Handler());
    // Call when the window is destroyed.
    void Detach();
    wxWindow* GetWindow() const { return m_window.load(); }

    bool IsWindow() const override { return m_window.load() != nullptr; }
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void SetTimer(int timerId, unsigned milliseconds) override;
    void KillTimer(int timerId) override;

private:
    void OnMessage(CWindowMessageEvent& event);

    std::atomic<wxWindow*> m_window{nullptr};
    Handler m_handler;
    std::map<int, std::unique_ptr<wxTimer>> m_timers;
};
