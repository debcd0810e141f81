// The calibration data transfer: block assembly of the reads, the paced
// block download and the watchdog.
#include <gtest/gtest.h>

#include <atomic>

#include "CmsTimer.h"
#include "calibration_test_support.h"

namespace {

using namespace transfertest;

struct CalibrationFixture : ::testing::Test {
    FakeLink link;
    FakeWindow window;
    FakeView view;
    RecordingBox own, console;
    TempFolder folder;
    CCalibrationTransfer transfer{link, window, view};

    void SetUp() override {
        transfer.SetBoxes(&own, &console);
        transfer.SetServiceCode("4711");
        transfer.OnInitDialog();
    }
    void Deliver(std::vector<IO_BLOCK> blocks) {
        link.queued = std::move(blocks);
        transfer.OnUsbData();
    }
};

TEST_F(CalibrationFixture, DescriptorReadSavesEveryByteAndReportsOnce) {
    const Bytes descriptor = Pattern(100);
    ASSERT_TRUE(transfer.ReadTargetDescriptor(folder / "tdes.bin"));
    ASSERT_EQ(link.commands.size(), 1u);
    EXPECT_EQ(link.commands[0], "service:unlock 4711\nservice:tdes?\nservice:unlock 0000");

    std::vector<IO_BLOCK> replies{Result()};
    for (const auto& b : BinaryBlocks(descriptor)) replies.push_back(b);
    replies.push_back(Result());
    replies.push_back(Result());
    Deliver(replies);

    EXPECT_EQ(ReadBytes(folder / "tdes.bin"), descriptor);
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Operation successful !"});
    EXPECT_EQ(transfer.GetResultCount(), 3);
    EXPECT_FALSE(transfer.HasReceiveBuffer());
}

TEST_F(CalibrationFixture, CalibrationReadSavesAFileThatNamesItsOwnLength) {
    Bytes data = Pattern(1000);
    std::memcpy(data.data(), "V&M_CALIB_DATA", 14);
    data[16] = 1000 & 0xFF;
    data[17] = 1000 >> 8;
    data[18] = data[19] = 0;
    ASSERT_TRUE(transfer.ReadCalibrationData(folder / "cal.bin"));
    EXPECT_EQ(link.commands.back(), "cal:data?");
    auto blocks = BinaryBlocks(data);
    blocks.push_back(Result());
    Deliver(blocks);
    EXPECT_EQ(ReadBytes(folder / "cal.bin"), data);
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Operation successful !"});

    // The same data set broken off early is not saved.
    own.shown.clear();
    ASSERT_TRUE(transfer.ReadCalibrationData(folder / "short.bin"));
    blocks = BinaryBlocks(Bytes(data.begin(), data.begin() + 504));
    blocks.push_back(Result());
    Deliver(blocks);
    EXPECT_FALSE(std::filesystem::exists(folder / "short.bin"));
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Block(s) missing"});
}

// Replies that must not produce a file, and what the user is told.
struct BrokenRead {
    const char* name;
    std::function<std::vector<IO_BLOCK>(const Bytes&)> replies;
    const char* message;
};

class BrokenReadTest : public CalibrationFixture, public ::testing::WithParamInterface<BrokenRead> {};

TEST_P(BrokenReadTest, NothingIsSavedAndTheUserIsTold) {
    const Bytes data = Pattern(200);
    ASSERT_TRUE(transfer.ReadCalibrationData(folder / "cal.bin"));
    Deliver(GetParam().replies(data));
    EXPECT_FALSE(std::filesystem::exists(folder / "cal.bin"));
    ASSERT_FALSE(own.shown.empty());
    EXPECT_EQ(own.shown.front().text.rfind(GetParam().message, 0), 0u) << own.shown.front().text;
    EXPECT_EQ(own.shown.front().caption, "Error");
    EXPECT_EQ(own.shown.front().icon, MbIcon::Stop);
    EXPECT_FALSE(transfer.HasReceiveBuffer());
}

INSTANTIATE_TEST_SUITE_P(
    Assembly, BrokenReadTest,
    ::testing::Values(BrokenRead{"NoData", [](const Bytes&) { return std::vector<IO_BLOCK>{Result()}; },
                                 "Command not accepted"},
                      BrokenRead{"SensorError",
                                 [](const Bytes&) { return std::vector<IO_BLOCK>{Result(140)}; },
                                 "The following error occurred:\r\n"},
                      BrokenRead{"SecondBlockFirst",
                                 [](const Bytes& d) {
                                     auto b = BinaryBlocks(d);
                                     b.erase(b.begin());
                                     b.push_back(Result());
                                     return b;
                                 },
                                 "First binary block missing\r\nDownload canceled"},
                      BrokenRead{"Gap",
                                 [](const Bytes& d) {
                                     auto b = BinaryBlocks(d);
                                     b.erase(b.begin() + 5);
                                     b.push_back(Result());
                                     return b;
                                 },
                                 "Block(s) missing"},
                      BrokenRead{"BeyondTheBuffer",
                                 [](const Bytes& d) {
                                     auto b = BinaryBlocks(d);
                                     b.insert(b.end() - 1, BinaryBlock(65530, d.data(), 9));
                                     b.push_back(Result());
                                     return b;
                                 },
                                 "Block(s) missing"},
                      BrokenRead{"PositionGoesBackwards",
                                 [](const Bytes& d) {
                                     // Counted as wrapped past 65535: it lands beyond the buffer.
                                     auto b = BinaryBlocks(d);
                                     b.push_back(BinaryBlock(36, d.data(), 9));
                                     b.push_back(Result());
                                     return b;
                                 },
                                 "Block(s) missing"},
                      BrokenRead{"CountAboveNine",
                                 [](const Bytes& d) {
                                     auto b = BinaryBlocks(d);
                                     b[4].bytes[6] = 200;
                                     b.push_back(Result());
                                     return b;
                                 },
                                 "Invalid binary block\r\nDownload canceled"}),
    [](const ::testing::TestParamInfo<BrokenRead>& info) { return std::string(info.param.name); });

TEST_F(CalibrationFixture, AfterACancelledReadANewFirstBlockStartsAfresh) {
    const Bytes data = Pattern(60);
    ASSERT_TRUE(transfer.ReadTargetDescriptor(folder / "tdes.bin"));
    auto blocks = BinaryBlocks(data);
    Deliver({blocks[1], blocks[0], blocks[2]});  // the rest of the batch is dropped
    EXPECT_TRUE(transfer.IsCancelled());
    std::vector<IO_BLOCK> again{Result()};
    for (const auto& b : blocks) again.push_back(b);
    again.push_back(Result());
    Deliver(again);
    EXPECT_EQ(ReadBytes(folder / "tdes.bin"), data);
}

TEST_F(CalibrationFixture, WritePacesPiecesAndEndsWithTheFile) {
    const struct {
        std::size_t size;
        const char* header;
        std::vector<std::size_t> pieces;
    } cases[] = {
        {10000, "CAL:DATA #510000", {4096, 4096, 1808}},
        {8192, "CAL:DATA #48192", {4096, 4096}},
        {0, "CAL:DATA #10", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        link.writes.clear();
        view.progress.clear();
        const Bytes file = Pattern(c.size, 3);
        WriteBytes(folder / "write.bin", file);
        ASSERT_TRUE(transfer.WriteCalibrationData(folder / "write.bin"));
        ASSERT_EQ(link.writes.size(), 1u);
        EXPECT_EQ(std::string(link.writes[0].begin(), link.writes[0].end()), c.header);
        EXPECT_EQ(window.TimerPeriod(CCalibrationTransfer::kSendTimer), 100u);
        EXPECT_TRUE(transfer.IsWatchdogRunning());
        int ticks = 0;
        while (window.HasTimer(CCalibrationTransfer::kSendTimer) && ticks < 10) {
            transfer.OnTimer(CCalibrationTransfer::kSendTimer);
            ++ticks;
        }
        EXPECT_EQ(ticks, std::max<int>(1, static_cast<int>(c.pieces.size())));
        EXPECT_FALSE(transfer.IsSending());
        Bytes sent;
        ASSERT_EQ(link.writes.size(), c.pieces.size() + 1);
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(link.writes[i + 1].size(), c.pieces[i]);
            sent.insert(sent.end(), link.writes[i + 1].begin(), link.writes[i + 1].end());
        }
        EXPECT_EQ(sent, file);
        if (!c.pieces.empty()) {
            EXPECT_EQ(view.Last(), 50);
        }
    }
    // The sensor's own progress and its result.
    IO_BLOCK z = IO_BLOCK::Make('z');
    z.bytes[1] = 77;
    Deliver({z, Result()});
    EXPECT_EQ(view.progress.back(), 0);
    EXPECT_EQ(own.Texts().back(), "Operation successful !");
}

TEST_F(CalibrationFixture, WriteOfAFolderOrMissingFileDoesNotStart) {
    for (const std::string& path : {folder.path.string(), folder / "missing.bin"}) {
        own.shown.clear();
        EXPECT_FALSE(transfer.WriteCalibrationData(path));
        EXPECT_TRUE(link.writes.empty());
        ASSERT_EQ(own.shown.size(), 1u);
        EXPECT_EQ(own.shown[0].text.rfind("'" + path + "': ", 0), 0u) << own.shown[0].text;
    }
}

std::atomic<std::uint32_t> g_now{1000};
std::uint32_t FakeNow() { return g_now.load(); }

TEST_F(CalibrationFixture, WatchdogReportsSilenceOverTheConsole) {
    CTickClock::SetSource(&FakeNow);
    WriteBytes(folder / "write.bin", Pattern(100));
    ASSERT_TRUE(transfer.WriteCalibrationData(folder / "write.bin"));
    g_now += 40000;
    transfer.OnTimer(CCalibrationTransfer::kWatchdogTimer);
    EXPECT_TRUE(console.shown.empty());
    g_now += 1;
    transfer.OnTimer(CCalibrationTransfer::kWatchdogTimer);
    ASSERT_EQ(console.Texts(), std::vector<std::string>{"No response during timeout period !"});
    EXPECT_FALSE(transfer.IsWatchdogRunning());
    CTickClock::SetSource(nullptr);
}

TEST_F(CalibrationFixture, ClosingStopsTimersAndLeavesTheLink) {
    transfer.OnDestroy();
    EXPECT_FALSE(window.HasTimer(CCalibrationTransfer::kWatchdogTimer));
    EXPECT_TRUE(link.exited);
}

}  // namespace
