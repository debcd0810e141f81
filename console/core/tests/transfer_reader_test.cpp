// The reader of 'B' reply blocks under both tools' policies: only the bytes
// blocks carry count, a gap is never whole data, and a block that comes when
// no read is open is logged and ignored.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

#include "transfer/BlockReader.h"
#include "transfer_test_support.h"

namespace {

using namespace transfertest;

// An unknown length with a 65535-byte buffer: blocks are counted but never cancel at a gap.
BlockReadPolicy Lenient() {
    BlockReadPolicy policy;
    policy.length = BlockReadPolicy::Length::Unknown;
    policy.capacity = 65535;
    return policy;
}

// The length is taken from the head of the data, and a gap cancels the read with cancelLine.
BlockReadPolicy Strict() {
    BlockReadPolicy policy;
    policy.length = BlockReadPolicy::Length::FromHead;
    policy.cancelAtGap = true;
    policy.cancelLine = "Download cancelled";
    return policy;
}

// A calibration data buffer that names its own length.
Bytes NamedLength(std::size_t size) {
    Bytes data = Pattern(size, 3);
    // Bytes 16 to 19 take the size, low byte first: 70000 gives 0x70, 0x11, 0x01, 0x00. Sizes of
    // 16 or less are left as the plain pattern.
    for (std::size_t i = 0; i < 4 && 16 + i < size; ++i)
        data[16 + i] = static_cast<std::uint8_t>(size >> (8 * i));
    return data;
}

// In `blocks` an 'R' block stands for the tool closing the read (its result
// came); the steps are one letter per 'B' block: Taken, Complete, Ignored,
// Xcancelled (which drops the rest of the blocks, as the tools drop the rest
// of a batch).
struct ReadCase {
    // name gives the test its name; strict picks Strict() over Lenient(); received is checked only
    // while the read is still open and not cancelled; cancelText must match exactly.
    const char* name;
    bool strict;
    std::size_t size;
    std::function<std::vector<IO_BLOCK>(const Bytes&)> blocks;
    std::string steps;
    bool whole;
    std::int64_t received;
    const char* cancelText;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class BlockReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BlockReaderTest, CountsWhatBlocksCarry) {
    const ReadCase& c = GetParam();
    FakeLink link;
    CBlockReader reader(link, c.strict ? Strict() : Lenient());
    const Bytes data = NamedLength(c.size);
    reader.Open();
    std::string steps;
    for (const IO_BLOCK& block : c.blocks(data)) {
        // An 'R' entry closes the read in the same order the blocks arrive, so the blocks after it
        // test a reader with no open read.
        if (block.Type() == 'R') {
            reader.Close();
            continue;
        }
        switch (reader.Take(block)) {
        case CBlockReader::Step::Taken:
            steps += 'T';
            break;
        case CBlockReader::Step::Complete:
            steps += 'C';
            break;
        case CBlockReader::Step::Ignored:
            steps += 'I';
            break;
        case CBlockReader::Step::Cancelled:
            steps += 'X';
            break;
        }
        if (steps.back() == 'X') break;  // as a tool drops the rest of the batch
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(reader.IsWhole(), c.whole);
    // After Close or a cancel the count is not checked, so received in those cases is not
    // compared.
    if (reader.IsOpen() && !reader.IsCancelled()) {
        EXPECT_EQ(reader.GetReceived(), c.received);
    }
    // A whole read must hold exactly the first received bytes of the source buffer.
    if (c.whole) {
        EXPECT_EQ(Bytes(reader.GetData(), reader.GetData() + reader.GetReceived()),
                  Bytes(data.begin(), data.begin() + c.received));
    }
    EXPECT_EQ(reader.GetCancelText(), c.cancelText);
    // Every ignored block is in the link's log.
    EXPECT_EQ(link.log.size(), static_cast<std::size_t>(std::count(steps.begin(), steps.end(), 'I')));
}

std::vector<IO_BLOCK> With(std::vector<IO_BLOCK> blocks, std::initializer_list<IO_BLOCK> more) {
    blocks.insert(blocks.end(), more.begin(), more.end());
    return blocks;
}

// Byte 6 of a block is its byte count: a 40-byte buffer goes out as 9, 9, 9, 9 and 4 bytes, so
// shortening the first block to 5 leaves 36 counted.
IO_BLOCK Shortened(IO_BLOCK block, int count) {
    block.bytes[6] = static_cast<std::uint8_t>(count);
    return block;
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockReaderTest,
    ::testing::Values(
        ReadCase{"LenientWhole", false, 40, [](const Bytes& d) { return BinaryBlocks(d); }, "TTTTT", true, 40,
                 ""},
        ReadCase{"LenientRepeatAfterTheResult", false, 27,
                 [](const Bytes& d) {
                     // The 27 bytes fill three 9-byte blocks; after the result closes the read,
                     // all three repeats are ignored and logged.
                     const auto b = BinaryBlocks(d);
                     return With(b, {Result(), b[1], b[2], b[0]});
                 },
                 "TTTIII", false, 0, ""},
        ReadCase{"LenientShortFirstBlock", false, 40,
                 [](const Bytes& d) {
                     auto b = BinaryBlocks(d);
                     b[0] = Shortened(b[0], 5);
                     return b;
                 },
                 "TTTTT", false, 36, ""},
        ReadCase{"LenientShortThirdBlock", false, 40,
                 [](const Bytes& d) {
                     // Shortening the third block from 9 to 2 bytes removes 7 of the 40, leaving
                     // 33; under the lenient policy the gap does not cancel, but the data is not
                     // whole.
                     auto b = BinaryBlocks(d);
                     b[2] = Shortened(b[2], 2);
                     return b;
                 },
                 "TTTTT", false, 33, ""},
        ReadCase{"LenientShortLastBlockIsWhole", false, 5, [](const Bytes& d) { return BinaryBlocks(d); },
                 "T", true, 5, ""},
        ReadCase{"LenientSecondBlockFirst", false, 40,
                 [](const Bytes& d) {
                     // Even the lenient policy cancels when the first block to arrive is not the
                     // one at position 0.
                     auto b = BinaryBlocks(d);
                     return std::vector<IO_BLOCK>{b[1], b[0], b[2]};
                 },
                 "X", false, 0, "First binary block missing\r\nDownload canceled"},
        // A block sent twice leaves a gap behind it and counts once.
        ReadCase{"LenientRepeatedBlock", false, 40,
                 [](const Bytes& d) {
                     // Under the lenient policy, repeating a block cancels nothing: each repeat
                     // returns Taken.
                     const auto b = BinaryBlocks(d);
                     return std::vector<IO_BLOCK>{b[0], b[1], b[1], b[2], b[3], b[3], b[4]};
                 },
                 "TTTTTTT", false, 40, ""},
        ReadCase{"LenientBeyondTheBuffer", false, 40,
                 [](const Bytes& d) { return With(BinaryBlocks(d), {BinaryBlock(65530, d.data(), 9)}); },
                 "TTTTTT", false, 40, ""},
        ReadCase{"StrictWhole", true, 100, [](const Bytes& d) { return BinaryBlocks(d); }, "TTTTTTTTTTTC",
                 true, 100, ""},
        // 7778 blocks: their 16-bit positions wrap past 65535.
        ReadCase{"StrictWrapsPast65535", true, 70000, [](const Bytes& d) { return BinaryBlocks(d); },
                 std::string(7777, 'T') + "C", true, 70000, ""},
        ReadCase{"StrictRepeatAfterComplete", true, 30,
                 [](const Bytes& d) {
                     const auto b = BinaryBlocks(d);
                     // Once Complete, repeats of earlier blocks are Ignored and the data stays
                     // whole.
                     return With(b, {b[1], b[2]});
                 },
                 "TTTCII", true, 30, ""},
        ReadCase{"StrictFillingPastTheLength", true, 30,
                 [](const Bytes& d) {
                     auto b = BinaryBlocks(d);
                     // The last block carries 9 bytes where only 3 remain; the count stops at the
                     // named 30 and the read still completes.
                     b[3] = Shortened(b[3], 9);  // 6 bytes beyond the named length
                     return b;
                 },
                 "TTTC", true, 30, ""},
        ReadCase{"StrictShortFirstBlock", true, 100,
                 [](const Bytes& d) {
                     auto b = BinaryBlocks(d);
                     // The 4 bytes the first block no longer carries leave a gap that the strict
                     // policy cancels at the next block.
                     b[0] = Shortened(b[0], 5);
                     return b;
                 },
                 "TX", false, 0, "Block(s) missing"},
        ReadCase{"StrictShortSecondBlock", true, 100,
                 [](const Bytes& d) {
                     auto b = BinaryBlocks(d);
                     b[1] = Shortened(b[1], 8);
                     return b;
                 },
                 "TTX", false, 0, "Block(s) missing"},
        ReadCase{"StrictBlockAfterTheLength", true, 30,
                 [](const Bytes& d) {
                     auto b = BinaryBlocks(d);
                     // A block placed at position 40, past the named length of 30, cancels the
                     // read instead of being stored.
                     b.back() = BinaryBlock(40, d.data(), 3);
                     return b;
                 },
                 "TTTX", false, 0, "Too many blocks"},
        ReadCase{"StrictHeadShorterThanItself", true, 20, [](const Bytes& d) { return BinaryBlocks(d); },
                 "TTX", false, 0, "Filelength 20 out of range\r\nDownload cancelled"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// With no Open call, any block is ignored, stores no data and logs one line that names its
// position.
TEST(BlockReader, ABlockWithNoReadOpenIsLoggedAndIgnored) {
    FakeLink link;
    CBlockReader reader(link, Lenient());
    const Bytes data = Pattern(9);
    EXPECT_EQ(reader.Take(BinaryBlock(9, data.data(), 9)), CBlockReader::Step::Ignored);
    EXPECT_FALSE(reader.HasData());
    ASSERT_EQ(link.log.size(), 1u);
    EXPECT_EQ(link.log[0], "'B' block at position 9 ignored: no read is open.");
}

}  // namespace
