/*
 * Tests CChecksum::Compute, which reads a file from a byte offset to its end and returns the
 * bitwise complement of the standard CRC-32 of those bytes. Each test writes its data into a
 * CScratchFolder and opens it with stdio. Results are checked against known CRC-32 values and
 * against zlib's crc32 over random data.
 */
#include "firmware/Checksum.h"

#include "firmware_support.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <memory>
#include <random>

using namespace firmware_test;

namespace {

// Closes the FILE when its File owner goes out of scope; unique_ptr never calls the deleter for a
// null pointer.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::string& path) { return File(std::fopen(path.c_str(), "rb")); }

TEST(Checksum, KnownVectorsAreTheComplementOfTheStandardCrc) {
    // Standard CRC-32 values: "" 0x00000000, "123456789" 0xCBF43926, the fox 0x414FA339.
    const struct {
        const char* text;
        std::uint32_t expected;
    } cases[] = {
        {"", 0xFFFFFFFFu},
        {"123456789", 0x340BC6D9u},
        {"The quick brown fox jumps over the lazy dog", 0xBEB05CC6u},
    };
    CScratchFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteBytes(folder / "f.bin", ToBytes(c.text));
        File file = Open(folder / "f.bin");
        EXPECT_EQ(CChecksum().Compute(file.get(), 0), c.expected);
    }
}

TEST(Checksum, CoversTheFileFromTheOffsetOnly) {
    CScratchFolder folder;
    // 236 filler bytes come before "123456789", so starting at offset 236 must give the same value
    // as the digits alone.
    Bytes bytes(236, 0xA5);
    const Bytes tail = ToBytes("123456789");
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    WriteBytes(folder / "f.bin", bytes);
    File file = Open(folder / "f.bin");
    EXPECT_EQ(CChecksum().Compute(file.get(), 236), 0x340BC6D9u);
}

TEST(Checksum, StartsAtTheOffsetWhereverTheFileStood) {
    CScratchFolder folder;
    WriteBytes(folder / "f.bin", ToBytes("123456789"));
    File file = Open(folder / "f.bin");
    // Position 9 is the end of the file and position 4 is mid-file. Compute is expected to seek to
    // the offset first, so both give the value of all the digits.
    for (long position : {9L, 4L}) {
        SCOPED_TRACE(position);
        ASSERT_EQ(std::fseek(file.get(), position, SEEK_SET), 0);
        EXPECT_EQ(CChecksum().Compute(file.get(), 0), 0x340BC6D9u);
    }
}

TEST(Checksum, AgreesWithZlibOverRandomData) {
    CScratchFolder folder;
    std::mt19937 random(20240611);
    // The sizes fall on both sides of 256 and well past 64 KiB. The offset is a third of each
    // size, for example 85 for 257.
    for (std::size_t size : {1u, 255u, 256u, 257u, 65536u, 200003u}) {
        SCOPED_TRACE(size);
        Bytes bytes(size);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        WriteBytes(folder / "r.bin", bytes);
        const std::uint32_t offset = static_cast<std::uint32_t>(size / 3);
        // zlib's crc32 with seed 0 gives the standard CRC, so its complement is what Compute must
        // return.
        const auto expected =
            static_cast<std::uint32_t>(~crc32(0L, bytes.data() + offset, static_cast<uInt>(size - offset)));
        File file = Open(folder / "r.bin");
        EXPECT_EQ(CChecksum().Compute(file.get(), static_cast<std::int32_t>(offset)), expected);
    }
}

TEST(Checksum, NegativeOffsetIsNeverSought) {
    CScratchFolder folder;
    WriteBytes(folder / "f.bin", ToBytes("123456789"));
    File file = Open(folder / "f.bin");
    // A negative offset returns 0 without seeking, so the file position stays at 0.
    EXPECT_EQ(CChecksum().Compute(file.get(), -1), 0u);
    EXPECT_EQ(std::ftell(file.get()), 0);
}

}  // namespace
