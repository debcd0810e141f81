#pragma once
// A message window without a display, for runs that have no window toolkit
// (the unattended updates): messages posted from any thread and the ticks of
// numbered timers are handed, one at a time, to the handlers on the thread
// that runs the loop. Posted messages go before timer ticks, as in a window's
// queue.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>

#include "WindowMessages.h"

class CMessageLoop : public CMessageWindow {
public:
    using MessageHandler = std::function<void(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)>;
    using TimerHandler = std::function<void(int timerId)>;

    CMessageLoop(MessageHandler onMessage, TimerHandler onTimer);
    CMessageLoop(const CMessageLoop&) = delete;
    CMessageLoop& operator=(const CMessageLoop&) = delete;
    ~CMessageLoop() = default;

    bool IsWindow() const override { return true; }
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    // Setting a running timer again starts its period anew.
    void SetTimer(int timerId, unsigned milliseconds) override;
    void KillTimer(int timerId) override;

    // Handles messages and ticks until Quit; answers Quit's code.
    int Run();
    // Ends Run once the message being handled is done; safe from any thread.
    void Quit(int code);

private:
    using Clock = std::chrono::steady_clock;
    struct Message {
        unsigned message;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    struct Timer {
        std::chrono::milliseconds period;
        Clock::time_point due;
    };

    MessageHandler m_onMessage;
    TimerHandler m_onTimer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Message> m_queue;
    std::map<int, Timer> m_timers;
    bool m_quit = false;
    int m_code = 0;
};
