/*
 * Tests the response time log. The log measures one reply per Arm and shows the newest time; in
 * max mode it logs slow replies as events, each with its local time and the interval since the
 * previous event. DrivenLog gives the log a counter clock the test advances, plus a local-time
 * function that takes hours, minutes and seconds from that counter, so every stamp is predictable.
 */
#include <gtest/gtest.h>

#include "terminal/ResponseTime.h"

namespace {

// A log on a clock the test moves; local time is the clock's time of day.
struct DrivenLog {
    // 37230 seconds since midnight.
    std::int64_t now = 10 * 3600 + 20 * 60 + 30;  // 10:20:30
    CResponseTimeLog log;
    DrivenLog() {
        log.SetClock([this] { return now; },
                     [](std::int64_t t) {
                         std::tm local{};
                         local.tm_hour = static_cast<int>(t / 3600 % 24);
                         local.tm_min = static_cast<int>(t / 60 % 60);
                         local.tm_sec = static_cast<int>(t % 60);
                         return local;
                     });
    }
    bool Respond(std::uint32_t ms) {
        log.Arm();
        return log.OnResponse(ms, true);
    }
};

}  // namespace

TEST(TerminalResponseTime, SlowResponsesAreLoggedAtMostEveryThreeSeconds) {
    DrivenLog d;
    // 150 ms is shown but not logged as an event; 250 ms below is.
    EXPECT_TRUE(d.Respond(150));
    EXPECT_EQ(d.log.GetCurrentText(), "150 ms");
    EXPECT_EQ(d.log.GetEventText(), "");

    EXPECT_TRUE(d.Respond(250));
    EXPECT_EQ(d.log.GetEventText(), "250 ms  10:20-30");
    EXPECT_EQ(d.log.GetIntervalText(), "10:20-30");  // the first interval counts from 0

    d.now += 2;  // too soon after the last event
    EXPECT_TRUE(d.Respond(300));
    EXPECT_EQ(d.log.GetCurrentText(), "300 ms");
    EXPECT_EQ(d.log.GetEventText(), "250 ms  10:20-30");

    d.now += 1 + 3600 + 60;  // 3 s after the last logged event, plus 1 h 1 min
    EXPECT_TRUE(d.Respond(400));
    // 37230 + 2 + 3661 = 40893 s gives 11:21:33; the interval is 3663 s since the 250 ms event,
    // shown as 01:01-03.
    EXPECT_EQ(d.log.GetEventText(), "400 ms  11:21-33");
    EXPECT_EQ(d.log.GetIntervalText(), "01:01-03");
    // Each new event pushes the previous one onto the lists, so after two events they hold only
    // the first.
    EXPECT_EQ(d.log.GetEvents(), std::deque<std::string>{"250 ms  10:20-30"});
    EXPECT_EQ(d.log.GetIntervals(), std::deque<std::string>{"10:20-30"});
}

TEST(TerminalResponseTime, MeasuresOnlyWhenArmedAndOpen) {
    DrivenLog d;
    EXPECT_FALSE(d.log.OnResponse(500, true));  // not armed
    d.log.Arm();
    EXPECT_FALSE(d.log.OnResponse(500, false));  // window closed: stays armed
    EXPECT_TRUE(d.log.IsArmed());
    EXPECT_TRUE(d.log.OnResponse(500, true));
    EXPECT_FALSE(d.log.IsArmed());
    EXPECT_FALSE(d.log.OnResponse(500, true));  // one measurement per send
}

TEST(TerminalResponseTime, MinModeLogsFastResponsesAndEmptiesTheLists) {
    DrivenLog d;
    EXPECT_TRUE(d.Respond(900));
    EXPECT_FALSE(d.log.GetEventText().empty());
    // SetMode(false) switches to min mode and clears the current event and both lists.
    d.log.SetMode(false);
    EXPECT_TRUE(d.log.GetEventText().empty());
    EXPECT_TRUE(d.log.GetEvents().empty());
    d.now += 10;
    d.Respond(900);
    EXPECT_TRUE(d.log.GetEventText().empty());
    d.Respond(20);
    // 10:20-40 is the start time plus the 10 s step, and the interval shows that same 10 s.
    EXPECT_EQ(d.log.GetEventText(), "20 ms  10:20-40");
    EXPECT_EQ(d.log.GetIntervalText(), "00:00-10");
}
