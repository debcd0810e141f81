// Each public header alone lets a caller catch the error record the library
// throws: no other include comes before them here.
#include "vellix/SensorDB.h"
#include "vellix/SensorRecords.h"

#include <gtest/gtest.h>

namespace {

TEST(PublicHeaders, AMissingDatabaseIsCaughtAsTheErrorRecord) {
    bool caught = false;
    try {
        CSensorDB db("/nonexistent/sensor.db");
    } catch (const MorvaneDLLError&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
}

}  // namespace
