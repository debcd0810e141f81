/*
 * Gives a wx window a message-and-timer interface of the Windows kind. Attach binds the window to
 * a handler; PostMessage queues a CWindowMessageEvent that reaches the handler through OnMessage
 * on the GUI thread. SetTimer and KillTimer keep one wxTimer per id, whose ticks arrive at the
 * same handler as WM_TIMER messages carrying the id in wParam. Detach, also run by the destructor,
 * destroys the timers and unbinds, so Attach must come before any message or timer is expected.
 */
#include "WxMessageWindow.h"

#include <wx/thread.h>

wxDEFINE_EVENT(EVT_WINDOW_MESSAGE, CWindowMessageEvent);

CWindowMessageEvent::CWindowMessageEvent(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
    : wxEvent(0, EVT_WINDOW_MESSAGE), m_message(message), m_wParam(wParam), m_lParam(lParam) {}

CWxMessageWindow::~CWxMessageWindow() { Detach(); }

void CWxMessageWindow::Attach(wxWindow* window, Handler handler) {
    // Detach unbinds under the old handler before it is replaced, which keeps each Bind paired
    // with exactly one Unbind.
    Detach();
    m_handler = std::move(handler);
    if (!window) return;
    // Without a handler nothing is bound, yet the window is still stored, so posts are queued and
    // then have no handler to reach.
    if (m_handler) window->Bind(EVT_WINDOW_MESSAGE, &CWxMessageWindow::OnMessage, this);
    m_window.store(window);
}

void CWxMessageWindow::Detach() {
    m_timers.clear();
    // exchange clears the pointer in one step, so a PostMessage on another thread either sees the
    // old window or none.
    wxWindow* window = m_window.exchange(nullptr);
    if (window && m_handler) window->Unbind(EVT_WINDOW_MESSAGE, &CWxMessageWindow::OnMessage, this);
}

void CWxMessageWindow::OnMessage(CWindowMessageEvent& event) {
    if (m_handler) m_handler(event.GetMessage(), event.GetWParam(), event.GetLParam());
}

void CWxMessageWindow::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    // wxQueueEvent takes ownership of the heap event and is usable from any thread; nothing is
    // posted while no window is attached.
    if (wxWindow* window = m_window.load())
        wxQueueEvent(window, new CWindowMessageEvent(message, wParam, lParam));
}

void CWxMessageWindow::SetTimer(int timerId, unsigned milliseconds) {
    // wx timers belong to the GUI thread: a worker's call is carried there.
    if (!wxIsMainThread()) {
        if (wxWindow* window = m_window.load())
            window->CallAfter([this, timerId, milliseconds] { SetTimer(timerId, milliseconds); });
        return;
    }
    if (!IsWindow()) return;
    // operator[] creates an empty slot on the first use of an id, so one timer object serves every
    // later SetTimer with that id.
    auto& timer = m_timers[timerId];
    if (!timer) {
        timer = std::make_unique<wxTimer>();
        timer->Bind(wxEVT_TIMER, [this, timerId](wxTimerEvent&) {
            if (wxWindow* window = m_window.load()) {
                CWindowMessageEvent tick(WM_TIMER, static_cast<std::uintptr_t>(timerId), 0);
                // ProcessEvent delivers the tick at once rather than queueing it, so the handler
                // runs inside the timer callback.
                window->GetEventHandler()->ProcessEvent(tick);
            }
        });
    }
    // The window system's shortest timer period.
    timer->Start(static_cast<int>(milliseconds < 10 ? 10 : milliseconds));
}

void CWxMessageWindow::KillTimer(int timerId) {
    if (!wxIsMainThread()) {
        if (wxWindow* window = m_window.load()) window->CallAfter([this, timerId] { KillTimer(timerId); });
        return;
    }
    auto it = m_timers.find(timerId);
    // The timer is only stopped and stays in the map, so a later SetTimer with the same id
    // restarts it without binding again; an unknown id is ignored.
    if (it != m_timers.end()) it->second->Stop();
}
