// Which identity fields the "missing Sensor ID data" dialog offers and reads back.
#include <gtest/gtest.h>

#include "editor/SensorIdFields.h"

namespace {

// With the flag false and version '3', present values are shown disabled and empty ones stay
// editable. Version '4' shows kNotRequired in field 4 and disables it. With the flag true, fields
// 2 and 4 are not required even where a value was given.
TEST(SensorIdFields, PresentValuesAreLockedAndOptionalOnesNotRequired) {
    const SensorIdValues given{"PS-Z51", "", "B7", "", ""};
    const auto factory3 = SensorIdFieldsFor(given, false, '3');
    EXPECT_EQ(factory3[0].shown, "PS-Z51");
    EXPECT_FALSE(factory3[0].enabled);
    EXPECT_TRUE(factory3[1].enabled);
    EXPECT_EQ(factory3[2].shown, "B7");
    EXPECT_FALSE(factory3[2].enabled);
    EXPECT_TRUE(factory3[4].enabled);

    const auto factory4 = SensorIdFieldsFor(given, false, '4');
    EXPECT_EQ(factory4[4].shown, kNotRequired);
    EXPECT_FALSE(factory4[4].enabled);
    const auto user = SensorIdFieldsFor(given, true, '3');
    EXPECT_EQ(user[2].shown, kNotRequired);
    EXPECT_FALSE(user[2].enabled);
    EXPECT_EQ(user[4].shown, kNotRequired);
}

// Typed texts fill the empty fields. Fields typed as "(Not required)" keep the given values "attr"
// and "int" rather than that placeholder, so the result is no longer counted as incomplete.
TEST(SensorIdFields, OkReadsBackOnlyWhatTheDataSetNeeds) {
    const SensorIdValues given{"", "", "attr", "", "int"};
    const std::array<std::string, 5> typed = {"name", "stock", "(Not required)", "serial", "(Not required)"};
    const SensorIdValues user = SensorIdAfterOk(given, typed, true, '3');
    EXPECT_EQ(user.sensorName, "name");
    EXPECT_EQ(user.serialNumber, "serial");
    EXPECT_EQ(user.attribute, "attr");
    EXPECT_EQ(user.serialNumberInternal, "int");
    EXPECT_TRUE(SensorIdIncomplete(given));
    EXPECT_FALSE(SensorIdIncomplete(user));
}

}  // namespace
