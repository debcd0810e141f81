#pragma once
// The simulated sensor's sense of time. Tests drive a manual clock so that
// limits of seconds pass in microseconds.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

class SimClock {
public:
    virtual ~SimClock() = default;
    virtual std::uint64_t NowMs() const = 0;
    // True when time moves only by Advance (no background pump is needed).
    virtual bool IsManual() const = 0;
};

class SteadySimClock : public SimClock {
public:
    std::uint64_t NowMs() const override;
    bool IsManual() const override { return false; }
};

class ManualSimClock : public SimClock {
public:
    std::uint64_t NowMs() const override;
    bool IsManual() const override { return true; }
    // Moves time on and lets every listener act on what has fallen due.
    void Advance(std::uint64_t ms);
    int AddListener(std::function<void()> listener);
    void RemoveListener(int id);

private:
    mutable std::mutex m_mutex;
    std::uint64_t m_now = 0;
    std::map<int, std::function<void()>> m_listeners;
    int m_nextId = 0;
};
