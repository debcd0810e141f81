// The "CAL:DATA #" block download: the header announces what the pieces then
// carry, read once before the header, and only a result after the last piece
// is the download's outcome.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <ostream>

#include "transfer/BlockDownload.h"
#include "transfer/BlockTransfer.h"
#include "transfer_test_support.h"

namespace {

using namespace transfertest;

// Each case gives a file size and the exact header text Start must write; afterHeader then changes
// the file on disk, yet every case expects the original bytes, so the pieces must carry the
// content Start read and not what the file holds later.
struct DownloadCase {
    const char* name;
    std::size_t size;
    const char* header;
    // What happens to the file once the header is sent.
    std::function<void(const std::string& path)> afterHeader;
};

// gtest finds this through argument lookup, so a failing case is printed by its name rather than
// as raw bytes.
void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.name; }

class BlockDownloadTest : public ::testing::TestWithParam<DownloadCase> {};

// The first write on the link is the header and every later write is one piece; joined, the pieces
// must be exactly the file as written before Start.
TEST_P(BlockDownloadTest, SendsExactlyTheAnnouncedBytes) {
    const DownloadCase& c = GetParam();
    TempFolder folder;
    FakeLink link;
    CBlockDownload download(link);
    const Bytes file = Pattern(c.size, 6);
    const std::string path = folder / "data.bin";
    WriteBytes(path, file);
    std::string error;
    ASSERT_TRUE(download.Start(path, error)) << error;
    ASSERT_EQ(link.writes.size(), 1u);
    // The header is the digit count of the length, then the length: 10000 has 5 digits, giving
    // "#510000"; 0 gives "#10"; 8192 gives "#48192".
    EXPECT_EQ(std::string(link.writes[0].begin(), link.writes[0].end()), c.header);
    c.afterHeader(path);
    int pieces = 0;
    // The limit of 10 stops a download that never completes from looping forever; each piece sent
    // must report a positive count.
    while (!download.IsComplete() && pieces < 10) {
        ASSERT_GT(download.SendNextPiece(error), 0);
        ++pieces;
    }
    // Once complete, a further call sends nothing and returns 0.
    EXPECT_EQ(download.SendNextPiece(error), 0);
    Bytes sent;
    for (std::size_t i = 1; i < link.writes.size(); ++i) {
        EXPECT_LE(link.writes[i].size(), CBlockDownload::kPieceSize);
        sent.insert(sent.end(), link.writes[i].begin(), link.writes[i].end());
    }
    EXPECT_EQ(sent, file);
    // Even for the Grows and Shrinks cases, the count sent is the size announced in the header.
    EXPECT_EQ(download.GetSent(), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BlockDownloadTest,
    ::testing::Values(DownloadCase{"Unchanged", 10000, "CAL:DATA #510000", [](const std::string&) {}},
                      DownloadCase{"Empty", 0, "CAL:DATA #10", [](const std::string&) {}},
                      DownloadCase{"Grows", 10000, "CAL:DATA #510000",
                                   [](const std::string& path) {
                                       std::ofstream(path, std::ios::binary | std::ios::app)
                                           << std::string(5000, 'x');
                                   }},
                      DownloadCase{"Shrinks", 10000, "CAL:DATA #510000",
                                   [](const std::string& path) { std::filesystem::resize_file(path, 10); }},
                      DownloadCase{"Replaced", 8192, "CAL:DATA #48192",
                                   [](const std::string& path) { WriteBytes(path, Pattern(100, 1)); }}),
    [](const ::testing::TestParamInfo<DownloadCase>& info) { return std::string(info.param.name); });

// The first log line reports progress from 0 of the 5000 bytes at Start, and a second line is
// logged once the last piece is sent.
TEST(BlockDownload, OnlyAResultAfterTheLastPieceIsFinal) {
    TempFolder folder;
    FakeLink link;
    CBlockDownload download(link);
    WriteBytes(folder / "data.bin", Pattern(5000));
    std::string error;
    ASSERT_TRUE(download.Start(folder / "data.bin", error));
    // A success reply before any piece is sent belongs to an earlier step, so it does not end the
    // download.
    EXPECT_FALSE(download.IsFinalResult(true));
    ASSERT_EQ(link.log.size(), 1u);
    EXPECT_NE(link.log[0].find("0 of 5000 bytes"), std::string::npos) << link.log[0];
    EXPECT_TRUE(download.IsFinalResult(false));  // a refusal ends it at any time
    download.SendNextPiece(error);
    // One piece does not cover 5000 bytes, so a success reply here is still not final; a second
    // piece completes the file.
    EXPECT_FALSE(download.IsFinalResult(true));
    download.SendNextPiece(error);
    EXPECT_TRUE(download.IsComplete());
    EXPECT_TRUE(download.IsFinalResult(true));
    EXPECT_EQ(link.log.size(), 2u);
}

// A path that does not exist, a folder and a FIFO must each fail in Start, before any write
// reaches the link.
TEST(BlockDownload, NothingIsSentOfAFileThatCannotBeRead) {
    TempFolder folder;
    const std::string fifo = folder / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {folder / "missing.bin", folder.path.string(), fifo}) {
        FakeLink link;
        CBlockDownload download(link);
        std::string error;
        EXPECT_FALSE(download.Start(path, error));
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the quoted path and ": ".
        EXPECT_EQ(error.rfind("'" + path + "': ", 0), 0u) << error;
        EXPECT_TRUE(link.writes.empty());
        EXPECT_FALSE(download.IsRunning());
    }
}

// When the link refuses the header, Start fails with a fixed message and leaves no download
// running, so no piece can follow.
TEST(BlockDownload, ALinkThatRefusesTheHeaderEndsIt) {
    TempFolder folder;
    FakeLink link;
    link.acceptWrites = false;
    CBlockDownload download(link);
    WriteBytes(folder / "data.bin", Pattern(100));
    std::string error;
    EXPECT_FALSE(download.Start(folder / "data.bin", error));
    EXPECT_EQ(error, "The sensor link did not take the data.");
    EXPECT_FALSE(download.IsRunning());
}

// A file larger than a sensor holds is refused before anything is sent, with
// the limit in the message; no such size ever gets a header.
TEST(BlockDownload, AFileLargerThanASensorHoldsIsNotSent) {
    TempFolder folder;
    for (const std::uint64_t size : {kMaxCalibrationDataLength + 1, std::uint64_t{1000000000}}) {
        SCOPED_TRACE(size);
        const std::string path = folder / "large.bin";
        WriteBytes(path, Bytes());
        std::filesystem::resize_file(path, size);  // sparse: nothing is written
        FakeLink link;
        CBlockDownload download(link);
        std::string error;
        EXPECT_FALSE(download.Start(path, error));
        EXPECT_EQ(error, "'" + path + "': The file holds " + std::to_string(size) +
                             " bytes; a sensor holds at most 4194304 bytes of calibration data.");
        EXPECT_TRUE(link.writes.empty());
        EXPECT_FALSE(download.IsRunning());
    }
    // A nine-digit length still fits one digit-count character, but 1000000000 has ten digits, so
    // no header can be formed and the result is empty.
    EXPECT_EQ(FormatBlockHeader(999999999), "CAL:DATA #9999999999");
    EXPECT_EQ(FormatBlockHeader(1000000000), "");
}

}  // namespace
