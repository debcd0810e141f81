/*
 * Tests CmsTimer against a fake tick source installed through CTickClock::SetSource, so each test
 * sets the exact tick readings. Elapsed time is expected to be the unsigned 32-bit difference of
 * now minus start, which stays correct across a wrap of the counter. GetLastElapsed is expected to
 * return the last measured value without reading the clock again.
 */
#include <gtest/gtest.h>

#include "CmsTimer.h"

namespace {

// Each test sets this before constructing a timer, which gives the start tick, and again before
// reading, which gives the current tick.
std::uint32_t g_fakeTick = 0;
std::uint32_t FakeTick() { return g_fakeTick; }

class CmsTimerTest : public ::testing::Test {
protected:
    void SetUp() override { CTickClock::SetSource(&FakeTick); }
    // Passing nullptr returns to the built-in source, so later tests do not read the fake tick.
    void TearDown() override { CTickClock::SetSource(nullptr); }
};

TEST_F(CmsTimerTest, MeasuresAcrossTickWrapAround) {
    struct Case {
        std::uint32_t start, now, elapsed;
    };
    // Worked example: from 0xFFFFFF00 there are 0x100 ticks up to the wrap, plus 256 after it,
    // which gives 512. Start 0 with now 0xFFFFFFFF gives the largest possible value.
    const Case cases[] = {
        {0xFFFFFF00u, 256, 512}, {0xFFFFFFFFu, 0, 1},           {0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {100, 350, 250},         {0, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        g_fakeTick = c.start;
        CmsTimer timer;
        g_fakeTick = c.now;
        EXPECT_EQ(timer.GetElapsed(), c.elapsed) << c.start << " -> " << c.now;
        EXPECT_EQ(timer.GetLastElapsed(), c.elapsed);
    }
}

TEST_F(CmsTimerTest, StoppedReadsZeroAndStartRestarts) {
    g_fakeTick = 1000;
    CmsTimer timer;
    g_fakeTick = 1300;
    EXPECT_EQ(timer.GetElapsed(), 300u);
    g_fakeTick = 1400;
    EXPECT_EQ(timer.GetLastElapsed(), 300u);  // no new measurement
    timer.Stop();
    EXPECT_TRUE(timer.IsStopped());
    EXPECT_EQ(timer.GetElapsed(), 0u);
    EXPECT_EQ(timer.GetLastElapsed(), 0u);
    // Start restarts from the current tick, 1400, so at 1450 the elapsed time is 50.
    timer.Start();
    g_fakeTick = 1450;
    EXPECT_EQ(timer.GetElapsed(), 50u);
}

TEST(TickClock, MonotonicSourceAdvances) {
    CTickClock::SetSource(nullptr);
    const std::uint32_t first = CTickClock::Now();
    const std::uint32_t second = CTickClock::Now();
    // The subtraction is unsigned, so a clock stepping backwards would wrap to a huge number and
    // fail this check.
    EXPECT_LT(second - first, 1000u);
}

}  // namespace
