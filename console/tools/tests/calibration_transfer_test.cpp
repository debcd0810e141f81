// The calibration data transfer: block assembly of the reads, the paced
// block download, the watchdog, and what a hostile sensor or a second start
// cannot do.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>

#include "CmsTimer.h"
#include "calibration_test_support.h"

namespace {

using namespace transfertest;

// Drives CCalibrationTransfer directly with a FakeLink: commands and writes are recorded on the
// link and replies are handed in through Deliver, so no threads or real timing are involved.
struct CalibrationFixture : ::testing::Test {
    FakeLink link;
    FakeWindow window;
    FakeView view;
    RecordingBox own, console;
    TempFolder folder;
    // Declared after the link, window and view it refers to, so it is built after them and
    // destroyed before them.
    CCalibrationTransfer transfer{link, window, view};

    void SetUp() override {
        transfer.SetBoxes(&own, &console);
        transfer.SetServiceCode("4711");
        transfer.OnInitDialog();
    }
    // Replaces whatever was queued before, then lets the transfer handle the whole batch in a
    // single OnUsbData call, as the window would on one data notice.
    void Deliver(std::vector<IO_BLOCK> blocks) {
        link.queued = std::move(blocks);
        transfer.OnUsbData();
    }
};

TEST_F(CalibrationFixture, DescriptorReadSavesEveryByteAndReportsOnce) {
    const Bytes descriptor = Pattern(100);
    ASSERT_TRUE(transfer.ReadTargetDescriptor(folder / "tdes.bin"));
    ASSERT_EQ(link.commands.size(), 1u);
    // One command string carries the unlock with the fixture's code, the query and a re-lock with
    // 0000, so three results are expected in reply.
    EXPECT_EQ(link.commands[0], "service:unlock 4711\nservice:tdes?\nservice:unlock 0000");

    // The replies come in the sensor's order: the unlock result, the data blocks, then the results
    // of the query and of the re-lock.
    std::vector<IO_BLOCK> replies{Result()};
    for (const auto& b : BinaryBlocks(descriptor)) replies.push_back(b);
    replies.push_back(Result());
    replies.push_back(Result());
    Deliver(replies);

    EXPECT_EQ(ReadBytes(folder / "tdes.bin"), descriptor);
    // Three results arrived, yet the user sees only one success box.
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Operation successful !"});
    EXPECT_EQ(transfer.GetResultCount(), 3);
    // The receive buffer is released once the file is saved.
    EXPECT_FALSE(transfer.HasReceiveBuffer());
}

TEST_F(CalibrationFixture, CalibrationReadSavesAFileThatNamesItsOwnLength) {
    Bytes data = Pattern(1000);
    // Bytes 0 to 13 hold the marker and bytes 16 to 19 the total length, low byte first: 1000 is
    // 0x03E8, so data[16] is 0xE8 and data[17] is 0x03.
    std::memcpy(data.data(), "V&M_CALIB_DATA", 14);
    data[16] = 1000 & 0xFF;
    data[17] = 1000 >> 8;
    data[18] = data[19] = 0;
    ASSERT_TRUE(transfer.ReadCalibrationData(folder / "cal.bin"));
    // The calibration read is a single query, with no unlock or re-lock around it.
    EXPECT_EQ(link.commands.back(), "cal:data?");
    auto blocks = BinaryBlocks(data);
    blocks.push_back(Result());
    Deliver(blocks);
    EXPECT_EQ(ReadBytes(folder / "cal.bin"), data);
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Operation successful !"});

    // The same data set broken off early is not saved.
    own.shown.clear();
    ASSERT_TRUE(transfer.ReadCalibrationData(folder / "short.bin"));
    // Only 504 bytes arrive while the header still announces 1000, so the result ends the read
    // before the announced length is reached.
    blocks = BinaryBlocks(Bytes(data.begin(), data.begin() + 504));
    blocks.push_back(Result());
    Deliver(blocks);
    EXPECT_FALSE(std::filesystem::exists(folder / "short.bin"));
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Block(s) missing"});
}

// Replies that must not produce a file, and what the user is told.
struct BrokenRead {
    const char* name;
    // Each case builds its replies from the 200-byte data set, so a case can break a real block
    // sequence at one chosen point.
    std::function<std::vector<IO_BLOCK>(const Bytes&)> replies;
    // Expected start of the first box's text; further text after it may vary, such as the sensor's
    // error.
    const char* message;
};

class BrokenReadTest : public CalibrationFixture, public ::testing::WithParamInterface<BrokenRead> {};

TEST_P(BrokenReadTest, NothingIsSavedAndTheUserIsTold) {
    const Bytes data = Pattern(200);
    ASSERT_TRUE(transfer.ReadCalibrationData(folder / "cal.bin"));
    Deliver(GetParam().replies(data));
    EXPECT_FALSE(std::filesystem::exists(folder / "cal.bin"));
    ASSERT_FALSE(own.shown.empty());
    // rfind with start position 0 only finds a match at the very start, so this checks that the
    // text begins with the expected message.
    EXPECT_EQ(own.shown.front().text.rfind(GetParam().message, 0), 0u) << own.shown.front().text;
    EXPECT_EQ(own.shown.front().caption, "Error");
    EXPECT_EQ(own.shown.front().icon, MbIcon::Stop);
    // The receive buffer must be released on every failure as well as on success.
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
                                     // Without the first block the transfer receives a
                                     // continuation while no read has been started.
                                     b.erase(b.begin());
                                     b.push_back(Result());
                                     return b;
                                 },
                                 "First binary block missing\r\nDownload canceled"},
                      BrokenRead{"Gap",
                                 [](const Bytes& d) {
                                     auto b = BinaryBlocks(d);
                                     // Removing the sixth block leaves a hole in the middle of the
                                     // data.
                                     b.erase(b.begin() + 5);
                                     b.push_back(Result());
                                     return b;
                                 },
                                 "Block(s) missing"},
                      BrokenRead{"BeyondTheBuffer",
                                 [](const Bytes& d) {
                                     auto b = BinaryBlocks(d);
                                     // A 9-byte block placed at position 65530, inserted before
                                     // the last data block, lies far outside the 200-byte buffer.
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
                                     // Byte 6 of a block holds its byte count; 200 is more than
                                     // the 9 bytes a block can carry.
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
    // The second block arriving first cancels the read; the first and third blocks in the same
    // batch are then dropped.
    Deliver({blocks[1], blocks[0], blocks[2]});  // the rest of the batch is dropped
    EXPECT_TRUE(transfer.IsCancelled());
    // The new batch begins with the unlock result, as a fresh descriptor read would.
    std::vector<IO_BLOCK> again{Result()};
    for (const auto& b : blocks) again.push_back(b);
    again.push_back(Result());
    Deliver(again);
    // The fresh first block restarts the assembly, so the file holds the data exactly once, with
    // nothing left from the cancelled attempt.
    EXPECT_EQ(ReadBytes(folder / "tdes.bin"), data);
}

// ---- a hostile sensor: answers that must neither crash the tool nor pass
// for whole data ----

struct HostileRead {
    const char* name;
    bool descriptor;
    std::size_t size;
    std::function<std::vector<IO_BLOCK>(const Bytes&)> replies;
    // When false, no file may exist afterwards.
    bool saved;  // the file then holds exactly the data
    const char* message;
    std::size_t ignored;  // blocks that came with no read open, each logged
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const HostileRead& c, std::ostream* os) { *os << c.name; }

class HostileReadTest : public CalibrationFixture, public ::testing::WithParamInterface<HostileRead> {};

TEST_P(HostileReadTest, SavesOnlyWholeDataAndSaysSoOnce) {
    const Bytes data = Pattern(GetParam().size, 2);
    const std::string file = folder / "read.bin";
    ASSERT_TRUE(GetParam().descriptor ? transfer.ReadTargetDescriptor(file)
                                      : transfer.ReadCalibrationData(file));
    Deliver(GetParam().replies(data));
    if (GetParam().saved) {
        EXPECT_EQ(ReadBytes(file), data);
    } else {
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    // Exactly one message: a stray or broken block must not add a second box.
    EXPECT_EQ(own.Texts(), std::vector<std::string>{GetParam().message});
    EXPECT_FALSE(transfer.HasReceiveBuffer());
    // Every block that arrives after the read has ended is logged once, so the count of log
    // entries equals the count of such blocks.
    EXPECT_EQ(link.log.size(), GetParam().ignored);
    // Whatever the sensor sent, the transfer has ended, so another one may be started.
    EXPECT_FALSE(transfer.IsRunning());
}

// A descriptor read is answered: unlock result, data blocks, query result, re-lock result.
std::vector<IO_BLOCK> DescriptorReplies(std::vector<IO_BLOCK> blocks, std::vector<IO_BLOCK> afterQuery = {}) {
    // The first Result answers the unlock; the data blocks then precede the query's result.
    std::vector<IO_BLOCK> replies{Result()};
    replies.insert(replies.end(), blocks.begin(), blocks.end());
    replies.push_back(Result());
    // Blocks placed here arrive after the query's result, when no read is open any more.
    replies.insert(replies.end(), afterQuery.begin(), afterQuery.end());
    replies.push_back(Result());
    return replies;
}

INSTANTIATE_TEST_SUITE_P(Sensor, HostileReadTest,
                         ::testing::Values(HostileRead{"SecondBlockRepeatedAfterTheResult", true, 27,
                                                       [](const Bytes& d) {
                                                           const auto b = BinaryBlocks(d);
                                                           // The second block is repeated after the query's
                                                           // result; it is logged and ignored, and the saved
                                                           // file is still exactly the data.
                                                           return DescriptorReplies(b, {b[1]});
                                                       },
                                                       true, "Operation successful !", 1},
                                           HostileRead{"ThirdBlockRepeatedAfterTheResult", true, 20,
                                                       [](const Bytes& d) {
                                                           const auto b = BinaryBlocks(d);
                                                           // Two repeats after the result are logged as two
                                                           // entries, and neither one reaches the file.
                                                           return DescriptorReplies(b, {b[2], b[1]});
                                                       },
                                                       true, "Operation successful !", 2},
                                           HostileRead{"ShortFirstBlock", true, 60,
                                                       [](const Bytes& d) {
                                                           auto b = BinaryBlocks(d);
                                                           b[0].bytes[6] = 5;  // bytes 5 to 8 never arrive
                                                           return DescriptorReplies(b);
                                                       },
                                                       false, "Block(s) missing", 0},
                                           HostileRead{"ShortSecondBlock", false, 60,
                                                       [](const Bytes& d) {
                                                           auto b = BinaryBlocks(d);
                                                           // The second block now claims 4 bytes, so its last
                                                           // bytes never arrive and the total falls short of
                                                           // the announced length.
                                                           b[1].bytes[6] = 4;
                                                           b.push_back(Result());
                                                           return b;
                                                       },
                                                       false, "Block(s) missing", 0},
                                           HostileRead{"ShortThirdBlock", false, 60,
                                                       [](const Bytes& d) {
                                                           auto b = BinaryBlocks(d);
                                                           // The third block now claims a single byte, which
                                                           // leaves a gap in the same way.
                                                           b[2].bytes[6] = 1;
                                                           b.push_back(Result());
                                                           return b;
                                                       },
                                                       false, "Block(s) missing", 0}),
                         [](const ::testing::TestParamInfo<HostileRead>& info) {
                             return std::string(info.param.name);
                         });

// What may happen while a file is being written: the download still sends
// exactly the bytes its header announced, and only the sensor's result after
// the last piece counts.
struct WriteInterference {
    const char* name;
    // Runs after the first piece has been sent and before the remaining ones, with access to the
    // fixture and the file path.
    std::function<void(CalibrationFixture&, const std::string& file)> interfere;
    std::vector<std::string> messages;  // shown before the sensor's final result
    // A Result that arrives before the last piece is not treated as final; it is logged, and the
    // count of such entries is checked.
    std::size_t logged;                 // results not taken as final, each logged
};

void PrintTo(const WriteInterference& c, std::ostream* os) { *os << c.name; }

class WriteInterferenceTest : public CalibrationFixture,
                              public ::testing::WithParamInterface<WriteInterference> {};

// Shown when any start is attempted while a transfer is still running.
constexpr const char* kRunning = "A transfer with the sensor is running; wait until it has ended.";

TEST_P(WriteInterferenceTest, SendsExactlyTheAnnouncedFileAndReportsTheFinalResult) {
    // 10000 bytes give the header "#5" followed by 10000: '#', the number of length digits, then
    // the length.
    const Bytes file = Pattern(10000, 4);
    const std::string path = folder / "write.bin";
    WriteBytes(path, file);
    ASSERT_TRUE(transfer.WriteCalibrationData(path));
    // The header was sent by the start; this first tick sends the first piece, so the interference
    // happens in the middle of the download.
    transfer.OnTimer(CCalibrationTransfer::kSendTimer);
    GetParam().interfere(*this, path);
    // Capped at 10 ticks so that a timer which never stops still ends the loop; the test expects
    // three pieces for 10000 bytes.
    for (int ticks = 0; window.HasTimer(CCalibrationTransfer::kSendTimer) && ticks < 10; ++ticks)
        transfer.OnTimer(CCalibrationTransfer::kSendTimer);
    EXPECT_FALSE(window.HasTimer(CCalibrationTransfer::kSendTimer));
    // A write uses only raw writes on the link, never a command string.
    EXPECT_TRUE(link.commands.empty());
    ASSERT_FALSE(link.writes.empty());
    EXPECT_EQ(std::string(link.writes[0].begin(), link.writes[0].end()), "CAL:DATA #510000");
    Bytes sent;
    for (std::size_t i = 1; i < link.writes.size(); ++i)
        sent.insert(sent.end(), link.writes[i].begin(), link.writes[i].end());
    // Even if the file grew or shrank on disk after the start, the bytes sent equal the 10000
    // bytes it held when the download began.
    EXPECT_EQ(sent, file);
    EXPECT_EQ(own.Texts(), GetParam().messages);
    EXPECT_EQ(link.log.size(), GetParam().logged);
    // After the last piece the transfer keeps running, with starts disabled, until the sensor's
    // result comes in.
    EXPECT_TRUE(transfer.IsRunning());
    EXPECT_FALSE(view.startsEnabled);
    Deliver({Result()});
    auto expected = GetParam().messages;
    expected.push_back("Operation successful !");
    EXPECT_EQ(own.Texts(), expected);
    EXPECT_FALSE(transfer.IsRunning());
    EXPECT_TRUE(view.startsEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Write, WriteInterferenceTest,
    ::testing::Values(
        WriteInterference{"SuccessBeforeTheLastPiece",
                          [](CalibrationFixture& f, const std::string&) { f.Deliver({Result()}); },
                          {},
                          1},
        WriteInterference{"FileGrows",
                          [](CalibrationFixture&, const std::string& path) {
                              // Adds 3000 bytes after the header has announced 10000; none of them
                              // may be sent.
                              std::ofstream(path, std::ios::binary | std::ios::app) << std::string(3000, 'x');
                          },
                          {},
                          0},
        WriteInterference{
            "FileShrinks",
            [](CalibrationFixture&, const std::string& path) { std::filesystem::resize_file(path, 100); },
            {},
            0},
        WriteInterference{"SecondStart",
                          [](CalibrationFixture& f, const std::string& path) {
                              // Each refused start shows kRunning, three boxes in all, and none of
                              // them disturbs the running download.
                              EXPECT_FALSE(f.transfer.ReadCalibrationData(f.folder / "other.bin"));
                              EXPECT_FALSE(f.transfer.ReadTargetDescriptor(f.folder / "other.bin"));
                              EXPECT_FALSE(f.transfer.WriteCalibrationData(path));
                          },
                          {kRunning, kRunning, kRunning},
                          0}),
    [](const ::testing::TestParamInfo<WriteInterference>& info) { return std::string(info.param.name); });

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
        // The sensor confirms the write before: one transfer runs at a time.
        if (transfer.IsRunning()) Deliver({Result()});
        link.writes.clear();
        view.progress.clear();
        const Bytes file = Pattern(c.size, 3);
        WriteBytes(folder / "write.bin", file);
        ASSERT_TRUE(transfer.WriteCalibrationData(folder / "write.bin"));
        ASSERT_EQ(link.writes.size(), 1u);
        EXPECT_EQ(std::string(link.writes[0].begin(), link.writes[0].end()), c.header);
        // The pieces are paced one per 100 ms timer tick.
        EXPECT_EQ(window.TimerPeriod(CCalibrationTransfer::kSendTimer), 100u);
        EXPECT_TRUE(transfer.IsWatchdogRunning());
        int ticks = 0;
        while (window.HasTimer(CCalibrationTransfer::kSendTimer) && ticks < 10) {
            transfer.OnTimer(CCalibrationTransfer::kSendTimer);
            ++ticks;
        }
        // An empty file still takes one tick, which finds nothing left to send and stops the
        // timer.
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
            // After the last piece the view shows 50; an empty file is not checked here.
            EXPECT_EQ(view.Last(), 50);
        }
    }
    // The sensor's own progress and its result.
    IO_BLOCK z = IO_BLOCK::Make('z');
    // A 'z' block carries the sensor's own progress in byte 1, here 77.
    z.bytes[1] = 77;
    Deliver({z, Result()});
    // The result that follows the 'z' block resets the view to 0, so 0 is the last value rather
    // than the sensor's figure.
    EXPECT_EQ(view.progress.back(), 0);
    EXPECT_EQ(own.Texts().back(), "Operation successful !");
}

TEST_F(CalibrationFixture, WriteOfAFolderOrMissingFileDoesNotStart) {
    // Neither a folder nor a missing path can be opened as the file to send.
    for (const std::string& path : {folder.path.string(), folder / "missing.bin"}) {
        own.shown.clear();
        EXPECT_FALSE(transfer.WriteCalibrationData(path));
        EXPECT_TRUE(link.writes.empty());
        ASSERT_EQ(own.shown.size(), 1u);
        // The message starts with the quoted path and ": ", followed by the reason.
        EXPECT_EQ(own.shown[0].text.rfind("'" + path + "': ", 0), 0u) << own.shown[0].text;
    }
}

// A file of 10^9 bytes would need a header with ten length digits: it is
// refused like every file larger than a sensor holds.
TEST_F(CalibrationFixture, WriteOfAFileLargerThanASensorHoldsDoesNotStart) {
    const std::string path = folder / "huge.bin";
    WriteBytes(path, Bytes());
    // Resizing instead of writing makes the file sparse, so no gigabyte of data reaches the disk.
    std::filesystem::resize_file(path, 1000000000);  // sparse
    EXPECT_FALSE(transfer.WriteCalibrationData(path));
    EXPECT_TRUE(link.writes.empty());
    EXPECT_EQ(own.Texts(),
              std::vector<std::string>{"'" + path +
                                       "': The file holds 1000000000 bytes; a sensor holds at most "
                                       "4194304 bytes of calibration data."});
}

// A tick counter the tests move by hand; CTickClock reads it once it is installed as the source.
std::atomic<std::uint32_t> g_now{1000};
std::uint32_t FakeNow() { return g_now.load(); }

TEST_F(CalibrationFixture, WatchdogReportsSilenceOverTheConsole) {
    CTickClock::SetSource(&FakeNow);
    WriteBytes(folder / "write.bin", Pattern(100));
    ASSERT_TRUE(transfer.WriteCalibrationData(folder / "write.bin"));
    // Exactly 40000 ticks after the start the watchdog stays quiet; at 40001 it reports, so only
    // silence longer than 40000 ticks counts.
    g_now += 40000;
    transfer.OnTimer(CCalibrationTransfer::kWatchdogTimer);
    EXPECT_TRUE(console.shown.empty());
    g_now += 1;
    transfer.OnTimer(CCalibrationTransfer::kWatchdogTimer);
    ASSERT_EQ(console.Texts(), std::vector<std::string>{"No response during timeout period !"});
    EXPECT_FALSE(transfer.IsWatchdogRunning());
    // Restores the default source so that later tests do not see the frozen counter.
    CTickClock::SetSource(nullptr);
}

// A sensor that never answers must not keep the window from starting
// another transfer: the watchdog ends a read as it ends a write.
TEST_F(CalibrationFixture, WatchdogEndsASilentTransfer) {
    CTickClock::SetSource(&FakeNow);
    WriteBytes(folder / "write.bin", Pattern(100));
    // All three kinds of start are checked, each followed by silence from the sensor.
    const std::function<bool()> starts[] = {
        [&] { return transfer.ReadCalibrationData(folder / "cal.bin"); },
        [&] { return transfer.ReadTargetDescriptor(folder / "tdes.bin"); },
        [&] { return transfer.WriteCalibrationData(folder / "write.bin"); },
    };
    for (const auto& start : starts) {
        console.shown.clear();
        ASSERT_TRUE(start());
        EXPECT_FALSE(view.startsEnabled);
        // One step past the limit, so the single watchdog tick that follows ends the transfer.
        g_now += 40001;
        transfer.OnTimer(CCalibrationTransfer::kWatchdogTimer);
        EXPECT_EQ(console.Texts(), std::vector<std::string>{"No response during timeout period !"});
        EXPECT_FALSE(transfer.IsRunning());
        EXPECT_TRUE(view.startsEnabled);
    }
    // Timeouts are reported only over the console box and never in the transfer's own box.
    EXPECT_TRUE(own.shown.empty());
    CTickClock::SetSource(nullptr);
}

TEST_F(CalibrationFixture, ClosingStopsTimersAndLeavesTheLink) {
    transfer.OnDestroy();
    // After OnDestroy the watchdog timer must not fire into a transfer that has already gone.
    EXPECT_FALSE(window.HasTimer(CCalibrationTransfer::kWatchdogTimer));
    EXPECT_TRUE(link.exited);
}

}  // namespace
