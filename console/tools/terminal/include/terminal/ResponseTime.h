#pragma once
// The response-time log: measures the time from the last send to the
// sensor's reply and logs responses slower (or faster) than a limit,
// with the time between logged events (section "TermRT").

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <string>

class CResponseTimeLog {
public:
    static constexpr const char* kSection = "TermRT";
    static constexpr int kDefaultLimit = 200;
    static constexpr std::int64_t kMinSecondsApart = 3;
    enum Trigger { kFirstResponse = 0, kFilteredResponse = 1 };

    // Seconds since 1970 and their local time of day; tests drive both.
    using Clock = std::function<std::int64_t()>;
    using LocalTime = std::function<std::tm(std::int64_t)>;
    CResponseTimeLog();
    void SetClock(Clock clock, LocalTime localTime);

    int limitMs = kDefaultLimit;
    bool openOnStart = false;
    int trigger = kFirstResponse;

    // Each send of the typed lines arms the next measurement.
    void Arm();
    bool IsArmed() const { return m_armed; }
    // A reply arrived `milliseconds` after the send: measured only while
    // the window is open and the log is armed; answers whether it measured.
    bool OnResponse(std::uint32_t milliseconds, bool windowOpen);
    // Logs an event unless the previous one is less than 3 s ago.
    void AddEvent(std::uint32_t milliseconds);
    // Max (true): log responses slower than the limit; Min: faster. Empties
    // both lists.
    void SetMode(bool slowerThanLimit);
    bool GetMode() const { return m_slower; }

    const std::string& GetCurrentText() const { return m_currentText; }
    const std::string& GetEventText() const { return m_eventText; }
    const std::string& GetIntervalText() const { return m_intervalText; }
    // Older entries, newest first.
    const std::deque<std::string>& GetEvents() const { return m_events; }
    const std::deque<std::string>& GetIntervals() const { return m_intervals; }

    void Serialize(bool storing);

private:
    Clock m_clock;
    LocalTime m_localTime;
    bool m_armed = false;
    bool m_slower = true;
    std::int64_t m_lastEvent = 0;
    std::string m_currentText;
    std::string m_eventText;
    std::string m_intervalText;
    std::deque<std::string> m_events;
    std::deque<std::string> m_intervals;
};
