/*
 * Two clocks for the simulation. SteadySimClock follows real time. ManualSimClock moves only when
 * Advance is called, and then it runs the callbacks registered through AddListener.
 */
#include "simsensor/SimClock.h"

#include <chrono>

// Milliseconds of the steady clock. Only differences between readings mean anything, because the
// epoch is unspecified.
std::uint64_t SteadySimClock::NowMs() const {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::uint64_t ManualSimClock::NowMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_now;
}

// Listeners are copied under the lock and called after it is released, so a listener may call
// NowMs or add and remove listeners without deadlock. A listener removed during a round may still
// be called in that round.
void ManualSimClock::Advance(std::uint64_t ms) {
    std::map<int, std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now += ms;
        listeners = m_listeners;
    }
    for (auto& l : listeners) l.second();
}

// Ids come from a counter that only goes up, so an id that was removed is not handed out again.
int ManualSimClock::AddListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners[++m_nextId] = std::move(listener);
    return m_nextId;
}

void ManualSimClock::RemoveListener(int id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listeners.erase(id);
}
