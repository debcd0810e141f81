// The loading helper's header alone lets a caller catch the error record
// the library throws: no other include comes before it here.
#include "quorra/QuorraUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(PublicHeaders, AMissingFileIsCaughtAsTheErrorRecord) {
    std::string content;
    bool caught = false;
    try {
        CQuorraUtil::ReadFile("/nonexistent/set.qor", content);
    } catch (const MorvaneDLLError&) {
        caught = true;
    }
    EXPECT_TRUE(caught);
}

}  // namespace
