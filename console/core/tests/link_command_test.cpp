// Command text and script directives, checked on the wire of the simulated
// sensor.
#include "link_support.h"

namespace {
using namespace linktest;

// Each test starts with the sensor opened through the callback and an empty transcript, so only
// its own transfers are checked.
struct CommandFixture : LinkFixture {
    void SetUp() override {
        LinkFixture::SetUp();
        OpenWithCallback();
        sensor->Transcript().Clear();
    }
    // The texts of the transfers that carry data (each write also ends with
    // an empty transfer).
    std::vector<std::string> Writes() const {
        // Zero-length bulk-out entries are skipped, leaving one text per write.
        std::vector<std::string> writes;
        for (const auto& e : sensor->Transcript().Entries(SimTranscriptEntry::BulkOut))
            if (e.length > 0) writes.push_back(e.Text());
        return writes;
    }
};

// The terminator is line feed then carriage return, and the write is closed by a zero-length
// transfer.
TEST_F(CommandFixture, ACommandGoesOutWithLineFeedAndCarriageReturn) {
    EXPECT_TRUE(link->SendCommand("*idn?"));
    WaitWritten();
    EXPECT_EQ(Writes(), std::vector<std::string>{"*idn?\n\r"});
    EXPECT_EQ(sensor->Transcript().Entries(SimTranscriptEntry::BulkOut).back().length, 0u);
}

TEST_F(CommandFixture, SendCommandLinesAndDirectives) {
    struct Case {
        const char* line;
        bool result;
        const char* wire;  // nullptr: nothing is written
        std::vector<unsigned> sleeps;
    };
    // Empty lines, comments and lines starting with a space send nothing and succeed; @DEL sleeps
    // its number of milliseconds in either spelling or case, a bare @DEL sleeps nothing; @EXIT and
    // @WAIT answer false; @OUT goes to the wire as written.
    const Case cases[] = {
        {"", true, nullptr, {}},
        {"; a comment", true, nullptr, {}},
        {" *rst", true, nullptr, {}},
        {"@del 250", true, nullptr, {250}},
        {"@DEL=40 ; pause", true, nullptr, {40}},
        {"@DEL", true, nullptr, {}},
        {"@TMO 2,5", true, nullptr, {}},
        {"@EXIT", false, nullptr, {}},
        {"@WAIT 5", false, nullptr, {}},
        {"@OUT *rst", true, "@OUT *rst\n\r", {}},
        {"sens:freq 1e9", true, "sens:freq 1e9\n\r", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        sensor->Transcript().Clear();
        sleeps.clear();
        EXPECT_EQ(link->SendCommand(c.line), c.result);
        WaitWritten();
        EXPECT_EQ(Writes(), c.wire ? std::vector<std::string>{c.wire} : std::vector<std::string>{});
        EXPECT_EQ(sleeps, c.sleeps);
    }
}

// Only the explicit 300 is slept: a bare @DEL and @DEL 0 add nothing to the recorded sleeps.
TEST_F(CommandFixture, ADelayWithoutNumberDoesNotRepeatTheLastOne) {
    EXPECT_TRUE(link->AddCommand("@DEL 300"));
    EXPECT_TRUE(link->AddCommand("@DEL"));
    EXPECT_TRUE(link->AddCommand("@DEL 0"));
    EXPECT_EQ(sleeps, std::vector<unsigned>{300});
}

TEST_F(CommandFixture, NoSleeperGivenMeansTheCallingThreadSleeps) {
    link->SetSleeper(nullptr);
    EXPECT_TRUE(link->AddCommand("@DEL 1"));
}

// Added lines are held back and Flush sends them as one write; the @DEL between them leaves no
// text on the wire.
TEST_F(CommandFixture, LinesCollectUntilOneFlush) {
    EXPECT_TRUE(link->AddCommand("sens:freq 1e9"));
    EXPECT_TRUE(link->AddCommand("@DEL 1"));
    EXPECT_TRUE(link->AddCommand("sens:freq?"));
    EXPECT_TRUE(link->Flush());
    WaitWritten();
    EXPECT_EQ(Writes(), std::vector<std::string>{"sens:freq 1e9\n\rsens:freq?\n\r"});
    // The sensor took both lines.
    const auto lines = sensor->Transcript().Entries(SimTranscriptEntry::CommandLine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].Text(), "sens:freq?");
    // Nothing pending: an empty write that answers false.
    const int ends = callback.writeEnds;
    EXPECT_FALSE(link->Flush());
    ASSERT_TRUE(Eventually([&] { return callback.writeEnds == ends + 1; }));
}

// With the device closed even an empty line fails, though it succeeds while a device is open.
TEST_F(CommandFixture, NoCommandWithoutAnOpenDevice) {
    link->Close();
    EXPECT_FALSE(link->AddCommand("*rst"));
    EXPECT_FALSE(link->SendCommand("*rst"));
    EXPECT_FALSE(link->SendCommand(""));
}

}  // namespace
