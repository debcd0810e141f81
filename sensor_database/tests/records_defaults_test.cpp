#include "vellix/SensorDB.h"
#include "vellix/SensorRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace {

TEST(RecordsTest, PlainValueRecordsAreTriviallyCopyable) {
    EXPECT_TRUE(std::is_trivially_copyable<ddt_def_t>::value);
    EXPECT_TRUE(std::is_trivially_copyable<sensor_data_limits_t>::value);
    EXPECT_TRUE(std::is_trivially_copyable<sensor_data_selftest_limits_t>::value);
    EXPECT_TRUE(std::is_trivially_destructible<ddt_def_t>::value);
}

}  // namespace
