#include "quorra/Quorra.h"

#include <gtest/gtest.h>

#include <type_traits>

// The public header stands alone and gives the interface its documented shape.
TEST(ModelHeader, ExportedRecordsHaveTheSensorFieldLayout) {
    EXPECT_TRUE((std::is_standard_layout<KAtt>::value));
    EXPECT_EQ(offsetof(KAtt, unc), 4u);
    EXPECT_EQ(offsetof(ComplexFloat, unc), 8u);
    EXPECT_EQ(offsetof(MiscNum, upperPowerLimit), 16u);
    EXPECT_EQ(offsetof(DiodeParam, c_j), 28u);
    EXPECT_TRUE(std::has_virtual_destructor<CQuorra>::value);
}
