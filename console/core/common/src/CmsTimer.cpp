/*
 * Measures milliseconds since the last Start from a shared tick source, which a test can replace
 * through CTickClock::SetSource. GetElapsed reads the clock and caches the result; GetLastElapsed
 * only returns that cached value. After Stop, both return 0 until Start runs again. Every member
 * is atomic, so copying loads each one separately.
 */
#include "CmsTimer.h"

#include <chrono>

std::atomic<CTickClock::Source> CTickClock::s_source{nullptr};

std::uint32_t CTickClock::MonotonicMilliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Keeps only the low 32 bits of the millisecond count, so the tick value wraps about every
    // 49.7 days.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

std::uint32_t CTickClock::Now() {
    const Source source = s_source.load();
    // A null source falls back to the steady clock.
    return source ? source() : MonotonicMilliseconds();
}

void CTickClock::SetSource(Source source) { s_source.store(source); }

CmsTimer::CmsTimer() { Start(); }

CmsTimer::CmsTimer(const CmsTimer& other)
    : m_stopped(other.m_stopped.load()), m_elapsed(other.m_elapsed.load()), m_start(other.m_start.load()) {}

CmsTimer& CmsTimer::operator=(const CmsTimer& other) {
    m_stopped = other.m_stopped.load();
    m_elapsed = other.m_elapsed.load();
    m_start = other.m_start.load();
    return *this;
}

CmsTimer::~CmsTimer() = default;

void CmsTimer::Start() {
    m_start = CTickClock::Now();
    m_stopped = false;
}

void CmsTimer::Stop() { m_stopped = true; }

void CmsTimer::Update() {
    // Unsigned subtraction is modulo 2^32: a wrap of the tick count between
    // start and now still gives the right distance.
    m_elapsed = CTickClock::Now() - m_start.load();
}

std::uint32_t CmsTimer::GetElapsed() {
    if (m_stopped) return 0;
    Update();
    return m_elapsed;
}

// Returns the value cached by the last Update and does not read the clock.
std::uint32_t CmsTimer::GetLastElapsed() const { return m_stopped ? 0 : m_elapsed.load(); }

bool CmsTimer::IsStopped() const { return m_stopped; }
