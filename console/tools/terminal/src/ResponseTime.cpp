/*
 * Measures one reply time per send and logs replies beyond a limit. Arm enables one measurement.
 * OnResponse takes it and hands out-of-limit times to AddEvent. AddEvent records the time of day
 * and the interval since the last logged event, pushing the previous texts onto newest-first
 * lists. The clock and local-time functions can be replaced, so the timing can be driven from
 * outside.
 */
#include "terminal/ResponseTime.h"

#include <chrono>

#include "CFormat.h"
#include "CIniFile.h"

namespace {

std::int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::tm SystemLocalTime(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

}  // namespace

CResponseTimeLog::CResponseTimeLog() : m_clock(SystemSeconds), m_localTime(SystemLocalTime) {}

void CResponseTimeLog::SetClock(Clock clock, LocalTime localTime) {
    // An empty function falls back to the system clock or local time, so m_clock and m_localTime
    // can always be called.
    m_clock = clock ? std::move(clock) : Clock(SystemSeconds);
    m_localTime = localTime ? std::move(localTime) : LocalTime(SystemLocalTime);
}

void CResponseTimeLog::Arm() {
    m_currentText.clear();
    m_armed = true;
}

bool CResponseTimeLog::OnResponse(std::uint32_t milliseconds, bool windowOpen) {
    if (!windowOpen || !m_armed) return false;
    // Disarming means only the first measured reply after each Arm is taken; later replies are
    // ignored until the next send arms the log again.
    m_armed = false;
    m_currentText = FormatC("%ld ms", static_cast<long>(milliseconds));
    const auto limit = static_cast<std::uint32_t>(limitMs);
    // The comparison is strict, so a reply equal to the limit is logged in neither mode. The
    // current text is set even when no event is logged.
    if (m_slower ? milliseconds > limit : milliseconds < limit) AddEvent(milliseconds);
    return true;
}

void CResponseTimeLog::AddEvent(std::uint32_t milliseconds) {
    const std::int64_t now = m_clock();
    const std::tm local = m_localTime(now);
    // The interval is split into hours, minutes and seconds with whole days dropped: 3725 s gives
    // 01:02-05. m_lastEvent starts at 0, so the first event's interval counts from time 0.
    const std::int64_t interval = now - m_lastEvent;
    const std::int64_t seconds = interval % 60;
    const std::int64_t minutes = interval / 60 % 60;
    const std::int64_t hours = interval / 3600 % 24;  // days are not counted
    if (hours == 0 && minutes == 0 && seconds < kMinSecondsApart) return;

    // The current texts move to the front of the lists only when they are non-empty. After SetMode
    // clears them, the first new event therefore adds no blank entry.
    if (!m_eventText.empty()) m_events.push_front(m_eventText);
    m_eventText = FormatC("%ld ms  %02d:%02d-%02d", static_cast<long>(milliseconds), local.tm_hour,
                          local.tm_min, local.tm_sec);
    if (!m_intervalText.empty()) m_intervals.push_front(m_intervalText);
    m_intervalText = FormatC("%02d:%02d-%02d", static_cast<int>(hours), static_cast<int>(minutes),
                             static_cast<int>(seconds));
    m_lastEvent = now;
}

void CResponseTimeLog::SetMode(bool slowerThanLimit) {
    m_slower = slowerThanLimit;
    m_eventText.clear();
    m_intervalText.clear();
    m_events.clear();
    m_intervals.clear();
}

void CResponseTimeLog::Serialize(bool storing) {
    if (storing) {
        IniWriteInt(kSection, "RtLimit", limitMs);
        IniWriteInt(kSection, "OpenOnStart", openOnStart ? 1 : 0);
        IniWriteInt(kSection, "TrigOnFirst", trigger);
        return;
    }
    limitMs = IniReadInt(kSection, "RtLimit", kDefaultLimit);
    openOnStart = IniReadInt(kSection, "OpenOnStart", 0) != 0;
    trigger = IniReadInt(kSection, "TrigOnFirst", kFirstResponse) == kFilteredResponse ? kFilteredResponse
                                                                                       : kFirstResponse;
}
