// The pipe threads of the link: replies queued and handed out, window
// messages and callbacks, thread ends, the file writer and response time.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "link_support.h"

namespace {
using namespace linktest;

// The text form of the sensor's result reply to one *rst, as ReadResponse hands it out; whole
// responses are compared against copies of it.
const std::string kRstReply = "R;Errcde:000 NO ERROR;Cmd:(11/ 1) *rst;\r\n";

// Four commands sent at once give four 16-byte reply blocks in one 64-byte packet, so the owner
// gets a single WM_USB_DATA whose lParam counts blocks, not bytes.
TEST_F(LinkFixture, RepliesAreQueuedAndAnnouncedToTheOwner) {
    ASSERT_EQ(link->Initialize(&window, false), 1);
    window.Clear();
    ASSERT_TRUE(link->SendCommand("*rst\n*rst\n*rst\n*rst"));
    ASSERT_TRUE(Eventually([&] { return !window.Of(WM_USB_DATA).empty(); }));
    const auto data = window.Of(WM_USB_DATA);
    ASSERT_EQ(data.size(), 1u);  // one packet of 64 bytes
    EXPECT_EQ(data[0].lParam, 4);
    std::string text;
    // ReadResponse returns the length of the text it hands out, four replies here; the next call
    // returns 0 because this one took everything queued.
    EXPECT_EQ(link->ReadResponse(0, 0, text), static_cast<int>(4 * kRstReply.size()));
    EXPECT_EQ(text, kRstReply + kRstReply + kRstReply + kRstReply);
    EXPECT_EQ(link->ReadResponse(0, 0, text), 0);
}

TEST_F(LinkFixture, PacketsCutIntoWholeBlocksOnly) {
    SimTiming timing;
    // With 20-byte IN packets, the 32 bytes of two replies arrive as 20 and 12. Only whole 16-byte
    // blocks of a packet are kept, so the text read back holds a single reply.
    timing.inPacketSize = 20;
    sensor->SetTiming(timing);
    ASSERT_EQ(link->Initialize(&window, false), 1);
    window.Clear();
    ASSERT_TRUE(link->SendCommand("*rst\n*rst"));
    ASSERT_TRUE(Eventually([&] { return window.Of(WM_USB_DATA).size() == 2; }));
    const auto data = window.Of(WM_USB_DATA);
    EXPECT_EQ(data[0].lParam, 1);  // 20 bytes: one block, 4 bytes dropped
    EXPECT_EQ(data[1].lParam, 0);  // 12 bytes: none
    std::string text;
    link->ReadResponse(0, 0, text);
    EXPECT_EQ(text, kRstReply);
}

TEST_F(LinkFixture, CallbackGetsTheBlocksAndTheyAreHandedOut) {
    // With a callback set, blocks go to OnDataReceived instead of a WM_USB_DATA post; this query's
    // two blocks come in one call of 32 bytes. FetchBlocks then makes the same two available to
    // GetBlockCount and GetNextBlock, in arrival order.
    OpenWithCallback();
    window.Clear();
    ASSERT_TRUE(link->SendCommand("sens:aver:coun?"));
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(callback.mutex);
        return callback.blocks.size() == 2;
    }));
    EXPECT_TRUE(window.Of(WM_USB_DATA).empty());
    EXPECT_EQ(callback.byteCounts, std::vector<int>{32});
    EXPECT_TRUE(link->FetchBlocks());
    ASSERT_EQ(link->GetBlockCount(), 2);
    const IO_BLOCK value = link->GetNextBlock();
    EXPECT_EQ(value.Type(), 'N');
    EXPECT_EQ(value.Group(), 3);
    EXPECT_EQ(value.Param(), 1);
    EXPECT_EQ(value.I32(4), 16);
    const IO_BLOCK result = link->GetNextBlock();
    EXPECT_EQ(result.Type(), 'R');
    EXPECT_EQ(result.Error(), 0);
    EXPECT_EQ(link->GetNextBlock().Type(), 0);  // nothing left: an empty block
}

TEST_F(LinkFixture, ThreadEndsAreReported) {
    OpenWithCallback();
    // A zero-length write starts a writer that ends at once.
    EXPECT_EQ(link->Write("", 0), 0);
    // The writer tells the callback first and logs after: wait for the line.
    ASSERT_TRUE(
        Eventually([&] { return callback.Log().find("Write thread terminated\r\n") != std::string::npos; }));
    EXPECT_EQ(callback.writeEnds, 1);
    EXPECT_FALSE(link->IsWriting());
    // Close ends the read thread, which raises readEnds and logs its end before Close returns, so
    // the checks after it need no waiting.
    link->Close();
    EXPECT_EQ(callback.readEnds, 1);
    EXPECT_FALSE(link->IsReading());
    EXPECT_NE(callback.Log().find("\r\nRead thread terminated\r\n"), std::string::npos);
    EXPECT_TRUE(callback.Errors().empty());  // the abort of the shutdown is no error
}

TEST_F(LinkFixture, ANewWriteReplacesARunningOne) {
    OpenWithCallback();
    sensor->Transcript().Clear();
    const std::string first(20000, 'a');
    link->Write(first.data(), static_cast<int>(first.size()));
    // Started while the 20000-byte write may still run. The checks below allow any cut of the
    // first write but require the new six bytes to be the last on the wire.
    EXPECT_EQ(link->Write("*rst\n\r", 6), 6);
    WaitWritten();
    const std::string wire = sensor->Transcript().BulkOutText();
    ASSERT_GE(wire.size(), 6u);
    EXPECT_EQ(wire.substr(wire.size() - 6), "*rst\n\r");
    EXPECT_LE(wire.size(), first.size() + 6);
}

// The bulk OUT transfers of the sensor's transcript, by length.
std::vector<std::uint32_t> BulkOutLengths(SimSensor& sensor) {
    std::vector<std::uint32_t> lengths;
    for (const auto& e : sensor.Transcript().Entries(SimTranscriptEntry::BulkOut))
        lengths.push_back(e.length);
    return lengths;
}

TEST_F(LinkFixture, AWriteEndsWithAZeroLengthTransfer) {
    OpenWithCallback();
    sensor->Transcript().Clear();
    // Two whole buffers: only the empty transfer after them ends the data.
    const std::string text(2 * 4096, 'x');
    ASSERT_EQ(link->Write(text.data(), static_cast<int>(text.size())), static_cast<int>(text.size()));
    WaitWritten();
    // 8192 bytes fill two 4096-byte transfers exactly, so a zero-length transfer follows them.
    EXPECT_EQ(BulkOutLengths(*sensor), (std::vector<std::uint32_t>{4096, 4096, 0}));
}

TEST_F(LinkFixture, FileStreamFromAnOffsetIntoTheBootLoader) {
    const auto path =
        std::filesystem::temp_directory_path() / ("link-image-" + std::to_string(::getpid()) + ".bin");
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 1000; ++i) out.put(static_cast<char>(i));
    }
    OpenWithCallback();
    // The tolerated error is set per phase: not responding while the pipes stop and the boot
    // loader starts, cancel while device changes are delivered around the 200 ms advance, then 0
    // so later failures count.
    link->SetToleratedError(kTolerateNotResponding);
    link->StopPipes();
    ASSERT_TRUE(link->StartBootLoader());
    link->SetToleratedError(kTolerateCancel);
    DeliverDeviceChanges();
    clock->Advance(200);
    DeliverDeviceChanges();
    link->SetToleratedError(0);
    ASSERT_EQ(link->QueryDeviceMode(), CUsbLayer::kModeBootLoader);
    // 764 equals the part of the file left after offset 236: 1000 − 236.
    ASSERT_TRUE(link->VendorOutRequest(2, 1, 764));
    ASSERT_TRUE(link->VendorOutRequest(2, 2, 0));
    ASSERT_TRUE(link->VendorOutRequest(3, 0x40, 0));
    ASSERT_TRUE(link->SetConfiguration(-1));
    ASSERT_TRUE(link->BindPipe(CUsbLayer::kFileWriter));
    const int ends = callback.writeEnds;
    // Streams the file from byte 236 on; the writer thread's end shows as one more writeEnds.
    ASSERT_TRUE(link->StartFileWrite(path.string().c_str(), 236));
    ASSERT_TRUE(Eventually([&] { return callback.writeEnds == ends + 1; }));
    // 764 of the file's 1000 bytes, in whole percent: 76400 / 1000 = 76.4, truncated to 76.
    EXPECT_EQ(link->GetWritePercent(), 76);
    std::uint8_t status[8] = {};
    ASSERT_TRUE(link->VendorInRequest(status, 8, 4, 1));
    EXPECT_EQ(status[0], 1);                                                   // all 764 bytes arrived
    EXPECT_EQ(BulkOutLengths(*sensor), (std::vector<std::uint32_t>{764, 0}));  // the end of the file
    // A missing file fails at once and is only logged; it is not reported through OnError.
    EXPECT_FALSE(link->StartFileWrite("/nonexistent/image.bin", 0));
    EXPECT_NE(callback.Log().find("Unable to open file '/nonexistent/image.bin'\r\n"), std::string::npos);
    EXPECT_TRUE(callback.Errors().empty());
    std::filesystem::remove(path);
}

// The file writer streams only a regular file: a FIFO is refused without
// waiting for a writer, a folder or a device without being read.
TEST_F(LinkFixture, FileStreamRefusesWhatIsNoRegularFile) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("link-refusals-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string fifo = (folder / "image.bin").string();
    // Opening a FIFO for reading blocks until a writer opens it, so a writer that tried would hang
    // here instead of failing.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    OpenWithCallback();
    for (const std::string& path : {fifo, folder.string(), std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(link->StartFileWrite(path.c_str(), 0));
        EXPECT_NE(callback.Log().find("Unable to open file '" + path + "'\r\n"), std::string::npos);
    }
    std::filesystem::remove_all(folder);
}

TEST_F(LinkFixture, CalibrationBlockWrittenInPiecesGivesProgressAndOneResult) {
    ASSERT_EQ(link->Initialize(&window, false), 1);
    // A buffer of 10000 bytes: magic, total length 0x2710 at 16.
    std::vector<std::uint8_t> buffer(10000);
    // Filler that varies along the buffer; the magic and length below overwrite bytes 0–13 and
    // 16–19.
    for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 7);
    std::memcpy(buffer.data(), "V&M_CALIB_DATA", 14);
    // 0x2710 = 10000 in little-endian order, the buffer's own size.
    const std::uint8_t total[4] = {0x10, 0x27, 0, 0};
    std::memcpy(buffer.data() + 16, total, 4);
    window.Clear();
    // The header alone, then pieces of 4096, 4096 and 1808 bytes, one write each.
    const std::string header = "CAL:DATA #510000";
    ASSERT_EQ(link->Write(header.data(), static_cast<int>(header.size())), 16);
    WaitWritten();
    for (std::size_t sent = 0; sent < buffer.size(); sent += 4096) {
        const int n = static_cast<int>(std::min<std::size_t>(4096, buffer.size() - sent));
        ASSERT_EQ(link->Write(buffer.data() + sent, n), n);
        WaitWritten();
    }
    auto queued = [&] {
        std::intptr_t blocks = 0;
        for (const auto& m : window.Of(WM_USB_DATA)) blocks += m.lParam;
        return blocks;
    };
    // Waits for at least four announced blocks, then requires exactly four, so an extra progress
    // or result block fails the check.
    ASSERT_TRUE(Eventually([&] { return queued() >= 4; }));
    EXPECT_EQ(queued(), 4);
    link->FetchBlocks();
    ASSERT_EQ(link->GetBlockCount(), 4);
    // Progress in percent after each unfinished piece (4096 and 8192 of
    // 10000), 100 at the end, then exactly one result.
    const std::pair<char, int> expected[] = {{'z', 40}, {'z', 81}, {'z', 100}, {'R', 0}};
    // Percents are truncated: 4096·100/10000 = 40.96 gives 40, 8192 gives 81.92 and so 81; 'z'
    // blocks carry the percent where Error() reads it.
    for (const auto& e : expected) {
        const IO_BLOCK block = link->GetNextBlock();
        EXPECT_EQ(block.Type(), e.first);
        EXPECT_EQ(block.Error(), e.second);
        if (e.first == 'R') {
            EXPECT_EQ(block.Group(), 1);
            EXPECT_EQ(block.Param(), 1);
        }
    }
    // The flash holds the whole buffer, magic and length included, not just the bytes after the
    // header.
    EXPECT_EQ(sensor->Flash()->calibrationData, buffer);
}

// A tick count set by hand, atomic because the test writes it while the link reads it through
// CTickClock.
std::atomic<std::uint32_t> g_ticks{0};
std::uint32_t Ticks() { return g_ticks; }

TEST_F(LinkFixture, ResponseTimeRunsFromTheFlushToTheLastArrival) {
    CTickClock::SetSource(&Ticks);
    g_ticks = 1000;
    OpenWithCallback();
    ASSERT_TRUE(link->SendCommand("init:imm"));  // 'R' now, the reading after 320 ms
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(callback.mutex);
        return callback.blocks.size() == 1;
    }));
    // The ticks move before the clock, so the reading that the advance releases is stamped 1320;
    // the response time is 1320 − 1000 = 320.
    g_ticks = 1320;
    clock->Advance(320);
    ASSERT_TRUE(Eventually([&] {
        std::lock_guard<std::mutex> lock(callback.mutex);
        return callback.blocks.size() == 2;
    }));
    std::uint32_t ms = 0;
    EXPECT_TRUE(link->GetResponseTime(&ms));
    EXPECT_EQ(ms, 320u);
    link->Close();
    // Unsets the hand-set source so it does not outlive this test.
    CTickClock::SetSource(nullptr);
}

}  // namespace
