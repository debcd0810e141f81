/*
 * Drives the zip reader with malformed and hostile input: names that climb out of the base folder,
 * truncated or non-zip bytes, corrupted stored and deflated data, a broken local header, extra
 * fields whose sizes overrun, host-dependent attribute mapping, impossible DOS stamps and a memory
 * source seeked out of range. Most tests load python_mixed.zip, patch a copy of its bytes and open
 * that copy from memory through OpenBytes. Find locates known content so that each patch lands
 * inside an item. Unpacking goes into CScratchFolder sandboxes, whose listings prove that a
 * failure wrote nothing.
 */
#include "firmware/ZipReader.h"

#include "ZipItemInfo.h"
#include "ZipSource.h"
#include "ZipTargetPath.h"
#include "firmware_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace firmware_test;

namespace {

// This uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
// returning void.
std::size_t Find(const Bytes& haystack, const Bytes& needle) {
    const auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    EXPECT_NE(at, haystack.end());
    return static_cast<std::size_t>(at - haystack.begin());
}

ZipHandle* OpenBytes(const Bytes& bytes) {
    // The size is narrowed to the 32 bits the memory open takes, and no password is passed.
    return ZipOpenMemory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), nullptr);
}

TEST(ZipHostile, EscapingNamesAreRefusedAndNothingIsWritten) {
    ZipHandle* handle = ZipOpenFile(FixturePath("escaping.zip").c_str(), nullptr);
    ASSERT_NE(handle, nullptr);
    CScratchFolder sandbox;
    // The base sits two levels down inside the sandbox, so a name climbing one or two levels would
    // land where List can still see it.
    const std::string base = sandbox / "base/inner";
    ASSERT_TRUE(ZipEnsureFolder(sandbox.Path() + "/", "base/inner"));
    ZipSetBaseFolder(handle, base.c_str());
    ZipItem count{};
    // Index -1 asks for the item count, which comes back in the index field.
    ASSERT_EQ(ZipGetItem(handle, -1, &count), ZipResult::kSuccess);
    ASSERT_EQ(count.index, 6);
    for (int i = 0; i < count.index; ++i) {
        ZipItem item{};
        ASSERT_EQ(ZipGetItem(handle, i, &item), ZipResult::kSuccess);
        SCOPED_TRACE(item.name);
        // Only ok.bin may unpack. Every other name in the fixture must be refused with
        // kBadArguments before anything is created.
        const bool harmless = std::strcmp(item.name, "ok.bin") == 0;
        EXPECT_EQ(ZipUnzipToFile(handle, i, item.name),
                  harmless ? ZipResult::kSuccess : ZipResult::kBadArguments);
    }
    // base and base/inner were made by the test itself, so ok.bin is the only thing the reader
    // wrote.
    const std::vector<std::string> expected = {"base", "base/inner", "base/inner/ok.bin"};
    EXPECT_EQ(sandbox.List(), expected);
    // An absolute name would bypass the sandbox, so the filesystem root is checked directly.
    EXPECT_NE(access("/abs.bin", F_OK), 0);
    ZipClose(handle);
}

TEST(ZipHostile, NamesLeavingTheFolder) {
    const struct {
        const char* name;
        bool leaves;
    } cases[] = {
        {"ok.bin", false},     {"sub/dir/ok.bin", false},
        {"..data", false},     {"a/..b/c", false},
        {"dir/", false},       {"", true},
        {"..", true},          {"../x", true},
        {"a/../../x", true},   {"a/..", true},
        {"..\\x", true},       {"/etc/passwd", true},
        {"\\server\\x", true}, {"C:x", true},
        {"c:/x", true},
    };
    // The cases show that ".." counts only as a whole path component ("..data" and "a/..b/c" stay
    // inside). Backslash counts as a separator. A leading slash or backslash, a drive prefix in
    // either case and the empty name all count as leaving.
    for (const auto& c : cases) EXPECT_EQ(ZipNameLeavesFolder(c.name), c.leaves) << c.name;
}

TEST(ZipHostile, TruncatedOrNonZipBytesDoNotOpen) {
    const Bytes archive = ReadBytes(FixturePath("python_mixed.zip"));
    // The four inputs are: half the archive, the archive without its last 10 bytes, an end-record
    // signature followed by plain text, and a single zero byte.
    const Bytes cases[] = {
        Bytes(archive.begin(), archive.begin() + static_cast<long>(archive.size() / 2)),
        Bytes(archive.begin(), archive.end() - 10),  // end record cut
        ToBytes("PK\x05\x06 but nothing else of an archive"),
        Bytes(1, 0),
    };
    for (const auto& bytes : cases) {
        // ZipLastResult is reset before each attempt, so the following check proves this failed
        // open set it.
        ZipLastResult = ZipResult::kSuccess;
        EXPECT_EQ(OpenBytes(bytes), nullptr) << bytes.size();
        EXPECT_EQ(ZipLastResult, ZipResult::kOpenFile);
    }
    // A zero-length block is refused with the same code.
    EXPECT_EQ(ZipOpenMemory("", 0, nullptr), nullptr);
    EXPECT_EQ(ZipLastResult, ZipResult::kOpenFile);
}

TEST(ZipHostile, CorruptStoredDataFailsItsChecksumAndKeepsTheOldFile) {
    Bytes archive = ReadBytes(FixturePath("python_mixed.zip"));
    const Bytes alpha = AlphaBytes();
    // Stored data appears verbatim, so the first 64 bytes of alpha mark where its data begins.
    // Flipping one bit 500 bytes in changes only content, leaving the headers intact, so only the
    // checksum can catch it.
    archive[Find(archive, Bytes(alpha.begin(), alpha.begin() + 64)) + 500] ^= 0x01;
    ZipHandle* handle = OpenBytes(archive);
    ASSERT_NE(handle, nullptr);
    CScratchFolder folder;
    ZipSetBaseFolder(handle, folder.Path().c_str());
    // A file already in place shows that a failed unpack neither truncates nor replaces it. The
    // later listing shows no leftover temporary file.
    WriteBytes(folder / "alpha.bin", ToBytes("the previous image"));
    EXPECT_EQ(ZipUnzipToFile(handle, 0, "alpha.bin"), ZipResult::kCorrupt);
    EXPECT_EQ(ReadBytes(folder / "alpha.bin"), ToBytes("the previous image"));
    EXPECT_EQ(folder.List(), std::vector<std::string>{"alpha.bin"});

    Bytes piece(4096);
    // One 4096-byte piece covers all 1024 bytes yet reports kMoreData. The verdict comes with the
    // next call, which reports kCorrupt where an intact item would give kSuccess.
    EXPECT_EQ(ZipUnzipToMemory(handle, 0, piece.data(), 4096), ZipResult::kMoreData);
    EXPECT_EQ(ZipUnzipToMemory(handle, 0, piece.data(), 4096), ZipResult::kCorrupt);
    ZipClose(handle);
}

TEST(ZipHostile, CorruptDeflateStreamIsAnError) {
    Bytes archive = ReadBytes(FixturePath("python_mixed.zip"));
    ZipHandle* handle = OpenBytes(archive);
    ZipItem beta{};
    // Item 1 is read first for its packed size, and the handle is closed before the bytes it was
    // opened on are patched.
    ASSERT_EQ(ZipGetItem(handle, 1, &beta), ZipResult::kSuccess);
    ZipClose(handle);
    // The deflated data follow the local header of "Sub/Beta.TXT" (30 bytes + name).
    const std::size_t data = Find(archive, ToBytes("Sub/Beta.TXT")) + 12;
    // The first and last 10 bytes of the stream are kept and everything between becomes 0xFF.
    // Either the inflater or the checksum may reject it, so both codes are accepted.
    for (std::size_t i = data + 10; i < data + static_cast<std::size_t>(beta.packedSize) - 10; ++i)
        archive[i] = 0xFF;
    handle = OpenBytes(archive);
    ASSERT_NE(handle, nullptr);
    CScratchFolder folder;
    ZipSetBaseFolder(handle, folder.Path().c_str());
    const std::uint32_t result = ZipUnzipToFile(handle, 1, "beta.txt");
    EXPECT_TRUE(result == ZipResult::kInflate || result == ZipResult::kCorrupt) << std::hex << result;
    EXPECT_TRUE(folder.List().empty());
    ZipClose(handle);
}

TEST(ZipHostile, BrokenLocalHeaderIsCorrupt) {
    Bytes archive = ReadBytes(FixturePath("python_mixed.zip"));
    // Only the first item's local header is damaged. The open still succeeds and the damage shows
    // up only when item 0 is read.
    archive[3] = 0x05;  // "PK\3\4" of the first local header
    ZipHandle* handle = OpenBytes(archive);
    ASSERT_NE(handle, nullptr);
    ZipItem item{};
    EXPECT_EQ(ZipGetItem(handle, 0, &item), ZipResult::kCorrupt);
    EXPECT_EQ(ZipGetItem(handle, 1, &item), ZipResult::kSuccess);  // the handle stays usable
    EXPECT_STREQ(item.name, "Sub/Beta.TXT");
    ZipClose(handle);
}

TEST(ZipHostile, ExtendedTimestampIsReadWithinItsBounds) {
    const std::uint64_t untouched = 7;
    // Values are read little-endian, so the bytes 4, 3, 2, 1 give t1. Four 0xFF bytes are read as
    // a signed -1, giving t3.
    const std::uint64_t t1 = FileTimeOf(0x01020304), t2 = FileTimeOf(0x05060708), t3 = FileTimeOf(-1);
    // Each extra field is paired with the times expected after parsing. The flag byte selects
    // which times follow, and a value is taken only when both the buffer and the block's stated
    // size hold all of it. A preceding block that runs past the buffer ends the search.
    const struct {
        const char* name;
        Bytes extra;
        std::uint64_t write, access, creation;
    } cases[] = {
        {"empty", {}, untouched, untouched, untouched},
        {"all three", {'U', 'T', 13, 0, 7, 4, 3, 2, 1, 8, 7, 6, 5, 0xFF, 0xFF, 0xFF, 0xFF}, t1, t2, t3},
        {"access only", {'U', 'T', 5, 0, 2, 8, 7, 6, 5}, untouched, t2, untouched},
        {"size zero", {'U', 'T', 0, 0, 7, 4, 3, 2, 1}, untouched, untouched, untouched},
        {"value cut by the buffer", {'U', 'T', 9, 0, 3, 4, 3, 2, 1, 8, 7}, t1, untouched, untouched},
        {"value cut by the size", {'U', 'T', 7, 0, 3, 4, 3, 2, 1, 8, 7, 6, 5}, t1, untouched, untouched},
        {"other block first", {0xFE, 0xCA, 1, 0, 9, 'U', 'T', 5, 0, 1, 4, 3, 2, 1}, t1, untouched, untouched},
        {"other block beyond the buffer",
         {0xFE, 0xCA, 200, 0, 'U', 'T', 5, 0, 1, 4, 3, 2, 1},
         untouched,
         untouched,
         untouched},
        {"header only at the end", {'U', 'T', 0, 0}, untouched, untouched, untouched},
        {"three bytes", {'U', 'T', 5}, untouched, untouched, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZipItem item{};
        // All three times start at `untouched`, so each case shows exactly which times the block
        // replaced.
        item.writeTime = item.accessTime = item.creationTime = untouched;
        // An exact-size heap copy, so that any read beyond it is caught.
        auto copy = std::make_unique<std::uint8_t[]>(c.extra.size() + 0);
        if (!c.extra.empty()) std::memcpy(copy.get(), c.extra.data(), c.extra.size());
        // An empty case passes nullptr with size 0, so the parser must not touch the pointer at
        // all.
        ApplyExtendedTimestamp(c.extra.empty() ? nullptr : copy.get(), c.extra.size(), item);
        EXPECT_EQ(item.writeTime, c.write);
        EXPECT_EQ(item.accessTime, c.access);
        EXPECT_EQ(item.creationTime, c.creation);
    }
}

TEST(ZipHostile, AttributesByHost) {
    const struct {
        std::uint32_t external, madeBy, expected;
    } cases[] = {
        {0x40000000 | 0x800000, 3 << 8, 0x30},   // Unix directory, writable
        {0x81A40000, 3 << 8, 0x20},              // Unix file 0644
        {0x81240000, 3 << 8, 0x21},              // Unix file 0444: read-only
        {0x40000000 | 0x800000, 19 << 8, 0x30},  // any other host like Unix
        {0x37, 0 << 8, 0x37},                    // DOS: every bit as stored
        {0x10, 7 << 8, 0x10},
        {0x01, 11 << 8, 0x01},
        {0x22, 14 << 8, 0x22},
    };
    // The host comes from the high byte of madeBy. Unix (3) and an unlisted host such as 19 derive
    // attributes from the mode in the high 16 bits of external: a directory gives 0x30, a writable
    // file 0x20 and a file without write bits 0x21. Hosts 0, 7, 11 and 14 keep the stored low bits
    // unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(ZipAttributesFrom(c.external, c.madeBy), c.expected)
            << std::hex << c.external << " " << c.madeBy;
}

TEST(ZipHostile, ImpossibleDosStampGivesNoTime) {
    // UTC keeps local-time conversion from adding an offset to the expected values.
    CScopedTimeZone utc("UTC0");
    // 1980-01-01 00:00:00 is the first stamp; month 0, day 0, hour 24 are none.
    EXPECT_EQ(DosStampToFileTime((0 << 9) | (1 << 5) | 1, 0), FileTimeOf(315532800));
    EXPECT_EQ(DosStampToFileTime((0 << 9) | (0 << 5) | 1, 0), 0u);
    EXPECT_EQ(DosStampToFileTime((0 << 9) | (1 << 5) | 0, 0), 0u);
    EXPECT_EQ(DosStampToFileTime((0 << 9) | (1 << 5) | 1, 24 << 11), 0u);
    // The epoch gap of 11644473600 seconds times 10^7 steps per second gives this constant.
    EXPECT_EQ(UnixTimeToFileTime(0), 116444736000000000ULL);
}

TEST(ZipHostile, MemorySourceStaysWithinItsBlock) {
    const std::uint8_t block[4] = {1, 2, 3, 4};
    // result starts nonzero, so the check below proves the open wrote kSuccess.
    std::uint32_t result = 1;
    ZipSource* source = ZipSourceOpen(block, sizeof block, ZipSourceKind::Memory, &result);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(result, ZipResult::kSuccess);
    std::uint8_t out[8] = {};
    // Origins 0, 1 and 2 seek from the start, the current position and the end. A target of 10,
    // past the 4-byte end, is accepted, and a read there returns 0 items.
    EXPECT_EQ(ZipSourceSeek(source, 10, 0), 0);  // beyond the end: reads nothing
    EXPECT_EQ(ZipSourceRead(source, out, 1, 8), 0u);
    // Moving -20 from position 10 would land before the start, so the seek is refused and the
    // position stays 10.
    EXPECT_NE(ZipSourceSeek(source, -20, 1), 0);  // before the start: refused
    EXPECT_EQ(ZipSourceTell(source), 10);
    EXPECT_EQ(ZipSourceSeek(source, -3, 2), 0);
    // Seeking -3 from the end gives position 1. Three bytes remain, so only one whole 2-byte item
    // counts, and out[0] is block[1]. The position then stands at 4, the end.
    EXPECT_EQ(ZipSourceRead(source, out, 2, 4), 1u);  // three bytes left: one whole pair
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(ZipSourceTell(source), 4);
    // Origin 3 is not valid and is refused.
    EXPECT_NE(ZipSourceSeek(source, 0, 3), 0);
    EXPECT_FALSE(ZipSourceError(source));
    EXPECT_EQ(ZipSourceClose(source), 0);
    // Closing nullptr reports -1 rather than 0.
    EXPECT_EQ(ZipSourceClose(nullptr), -1);
}

}  // namespace
