#include <gtest/gtest.h>

#include "CmsTimer.h"

namespace {

std::uint32_t g_fakeTick = 0;
std::uint32_t FakeTick() { return g_fakeTick; }

class CmsTimerTest : public ::testing::Test {
protected:
    void SetUp() override { CTickClock::SetSource(&FakeTick); }
    void TearDown() override { CTickClock::SetSource(nullptr); }
};

TEST_F(CmsTimerTest, MeasuresAcrossTickWrapAround)
{
    g_fakeTick = 0xFFFFFF00u;  // 2^32 - 256
    CmsTimer timer;
    g_fakeTick = 256;
    EXPECT_EQ(timer.GetElapsed(), 512u);
    EXPECT_EQ(timer.GetLastElapsed(), 512u);
}

}  // namespace
