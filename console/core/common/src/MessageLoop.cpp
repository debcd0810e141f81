/*
 * Runs a loop on one thread in Run. Any thread may post messages, set or kill timers, or quit, all
 * under one mutex, and the condition variable wakes the loop. Queued messages are handled in
 * order, and all of them run before any timer. Timers repeat until killed, and the earliest one
 * due fires next. Quit ends the loop after the current handler returns; messages still queued are
 * left unhandled.
 */
#include "MessageLoop.h"

#include <utility>

CMessageLoop::CMessageLoop(MessageHandler onMessage, TimerHandler onTimer)
    : m_onMessage(std::move(onMessage)), m_onTimer(std::move(onTimer)) {}

void CMessageLoop::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({message, wParam, lParam});
    }
    m_wake.notify_one();
}

void CMessageLoop::SetTimer(int timerId, unsigned milliseconds) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::chrono::milliseconds period(milliseconds);
        // Setting an existing id replaces its period and restarts it one full period from now.
        m_timers[timerId] = {period, Clock::now() + period};
    }
    m_wake.notify_one();
}

void CMessageLoop::KillTimer(int timerId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.erase(timerId);
}

void CMessageLoop::Quit(int code) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Later calls return early and also skip the notify.
        if (m_quit) return;  // the first end code stands
        m_quit = true;
        m_code = code;
    }
    m_wake.notify_one();
}

int CMessageLoop::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        if (!m_queue.empty()) {
            const Message next = m_queue.front();
            m_queue.pop_front();
            // Handlers post, set timers and quit: the lock is not held.
            lock.unlock();
            if (m_onMessage) m_onMessage(next.message, next.wParam, next.lParam);
            lock.lock();
            continue;
        }
        // Scans every timer to find the earliest due time.
        auto due = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (due == m_timers.end() || it->second.due < due->second.due) due = it;
        if (due == m_timers.end()) {
            // With no timers, only a post, a new timer or Quit wakes it; a spurious wake just
            // rescans.
            m_wake.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (due->second.due > now) {
            // A post or an earlier timer set meanwhile wakes the loop early, and it then rescans.
            m_wake.wait_until(lock, due->second.due);
            continue;
        }
        // A late tick is one tick: the next one is a period from now.
        due->second.due = now + due->second.period;
        const int timerId = due->first;
        lock.unlock();
        if (m_onTimer) m_onTimer(timerId);
        lock.lock();
    }
    return m_code;
}
