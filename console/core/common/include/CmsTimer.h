#pragma once
// Millisecond stopwatch on a 32-bit tick count that is correct across the
// wrap-around of the counter, and the tick clock it reads.

#include <atomic>
#include <cstdint>

// The system tick count: milliseconds of a monotonic clock, truncated to
// 32 bits. Tests replace the source to drive time-outs by hand.
class CTickClock {
public:
    using Source = std::uint32_t (*)();

    static std::uint32_t Now();
    // nullptr restores the monotonic clock.
    static void SetSource(Source source);
    static std::uint32_t MonotonicMilliseconds();

private:
    static std::atomic<Source> s_source;
};

class CmsTimer {
public:
    CmsTimer();
    CmsTimer(const CmsTimer& other);
    CmsTimer& operator=(const CmsTimer& other);
    virtual ~CmsTimer();

    void Start();
    void Stop();
    // elapsed := now - start, modulo 2^32.
    void Update();
    // 0 when stopped; else Update and the new elapsed time.
    std::uint32_t GetElapsed();
    // 0 when stopped; else the time measured by the last Update.
    std::uint32_t GetLastElapsed() const;
    bool IsStopped() const;

private:
    // One word each, so that one thread may update while another reads.
    std::atomic<bool> m_stopped{false};
    std::atomic<std::uint32_t> m_elapsed{0};
    std::atomic<std::uint32_t> m_start{0};
};
