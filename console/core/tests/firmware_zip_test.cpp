/*
 * Checks the zip reader's normal behaviour on fixture archives: the item count and records, record
 * caching, name lookup, piecewise unpacking to memory, unpacking to files and descriptors, size
 * limits, an Info-ZIP archive with extended times, password handling, archives read from a
 * descriptor or memory, handle checks and result texts. The ZipArchive fixture opens
 * python_mixed.zip before each test under a UTC zone, so DOS stamps compare with kDosStampUtc, and
 * it expects the close afterwards to succeed. Many calls also leave their code in the shared
 * ZipLastResult, which tests reset or read. Files are unpacked into CScratchFolder sandboxes whose
 * sorted listings show exactly what was written.
 */
#include "firmware/ZipReader.h"

#include "firmware_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace firmware_test;

namespace {

// 2021-03-04 05:06:08, the DOS stamp of the zipfile-made items, read as UTC.
constexpr std::uint64_t kDosStampUtc = FileTimeOf(1614834368);

// Gives each test a reader handle on python_mixed.zip, opened while TZ is UTC0.
class ZipArchive : public ::testing::Test {
protected:
    void SetUp() override { OpenFixture("python_mixed.zip"); }
    void TearDown() override {
        if (m_handle != nullptr) {
            // The close is checked, so a test that leaves the handle unusable fails here too.
            EXPECT_EQ(ZipClose(m_handle), ZipResult::kSuccess);
        }
    }
    void OpenFixture(const char* name) {
        // Any earlier handle is closed first, so a test switching fixtures does not leak one.
        if (m_handle != nullptr) ZipClose(m_handle);
        m_handle = ZipOpenFile(FixturePath(name).c_str(), nullptr);
        // This ASSERT leaves only this helper. ZipLastResult is printed in hex to show why the
        // open failed.
        ASSERT_NE(m_handle, nullptr) << name << ": " << std::hex << ZipLastResult;
    }
    ZipItem Item(int index) {
        ZipItem item{};
        EXPECT_EQ(ZipGetItem(m_handle, index, &item), ZipResult::kSuccess) << index;
        return item;
    }

    // This member is built before SetUp and destroyed after TearDown, so all reading in the
    // fixture happens under UTC.
    CScopedTimeZone m_utc{"UTC0"};
    ZipHandle* m_handle = nullptr;
};

TEST_F(ZipArchive, IndexMinusOneGivesTheCountAndNothingElse) {
    ZipItem item;
    // Filling the record with 0x5A means any field the count call skipped would show. The checks
    // prove it clears everything except the count.
    std::memset(&item, 0x5A, sizeof item);
    ASSERT_EQ(ZipGetItem(m_handle, -1, &item), ZipResult::kSuccess);
    EXPECT_EQ(item.index, 9);
    EXPECT_STREQ(item.name, "");
    EXPECT_EQ(item.attributes, 0u);
    EXPECT_EQ(item.writeTime, 0u);
    EXPECT_EQ(item.accessTime, 0u);
    EXPECT_EQ(item.creationTime, 0u);
    EXPECT_EQ(item.size, 0);
    EXPECT_EQ(item.packedSize, 0);
    // Nine items means valid indexes 0 to 8, so 9 is refused, as is any negative index other than
    // -1.
    EXPECT_EQ(ZipGetItem(m_handle, 9, &item), ZipResult::kBadArguments);
    EXPECT_EQ(ZipGetItem(m_handle, -2, &item), ZipResult::kBadArguments);
    EXPECT_EQ(ZipLastResult, ZipResult::kBadArguments);
}

TEST_F(ZipArchive, ItemRecordsCarryNamesAttributesSizesAndTimes) {
    const struct {
        int index;
        const char* name;
        std::uint32_t attributes;
        std::int32_t size;
        std::uint64_t write, access, creation;
    } cases[] = {
        // DOS host: read-only and archive bits as stored.
        {0, "alpha.bin", 0x21, 1024, kDosStampUtc, kDosStampUtc, kDosStampUtc},
        // Unix host with a writable mode: archive only.
        {1, "Sub/Beta.TXT", 0x20, 9500, kDosStampUtc, kDosStampUtc, kDosStampUtc},
        {2, "dir/", 0x30, 0, kDosStampUtc, kDosStampUtc, kDosStampUtc},
        // NTFS host: hidden and system, no archive bit.
        {3, "hidden.sys", 0x06, 1, kDosStampUtc, kDosStampUtc, kDosStampUtc},
        // Unix host, bits 0x40000000 and 0x800000: a directory, not read-only.
        {4, "unixdir/", 0x30, 0, kDosStampUtc, kDosStampUtc, kDosStampUtc},
        // "UT" flags 3 behind another block: write and access time replaced.
        {5, "stamped.bin", 0x20, 5, FileTimeOf(1600000000), FileTimeOf(1600000100), kDosStampUtc},
        // Flags name three times, the block holds one.
        {6, "short_ut.bin", 0x20, 5, FileTimeOf(1500000000), kDosStampUtc, kDosStampUtc},
        // The block states 200 bytes; only what the field holds is read.
        {7, "overlong_ut.bin", 0x20, 8, FileTimeOf(1400000000), kDosStampUtc, kDosStampUtc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ZipItem item = Item(c.index);
        EXPECT_EQ(item.index, c.index);
        EXPECT_STREQ(item.name, c.name);
        EXPECT_EQ(item.attributes, c.attributes);
        EXPECT_EQ(item.size, c.size);
        EXPECT_EQ(item.writeTime, c.write);
        EXPECT_EQ(item.accessTime, c.access);
        EXPECT_EQ(item.creationTime, c.creation);
    }
    // A stored item's packed size equals its size, while the deflated beta packs below its 9500
    // bytes.
    EXPECT_EQ(Item(0).packedSize, 1024);  // stored
    EXPECT_LT(Item(1).packedSize, 9500);  // deflated
}

TEST_F(ZipArchive, NameOf260BytesOrMoreIsCutAndTerminated) {
    const ZipItem item = Item(8);
    // A 260-byte or longer name keeps its first 259 characters plus the terminator.
    EXPECT_EQ(std::string(item.name), std::string(259, 'n'));
}

TEST_F(ZipArchive, DosStampIsReadAsLocalTime) {
    // The POSIX zone "XXX-1" is UTC+1. Item 0 is read only after the change, so its DOS stamp,
    // taken as local time, lies one hour earlier in UTC (3600 × 10^7 steps).
    CScopedTimeZone east("XXX-1");  // one hour ahead of UTC, no daylight saving
    EXPECT_EQ(Item(0).writeTime, kDosStampUtc - 3600ULL * 10000000ULL);
}

TEST_F(ZipArchive, RecordsAreCachedAndEarlierItemsRewind) {
    const ZipItem first = Item(2);
    const ZipItem again = Item(2);
    // Reading the same index twice yields byte-identical records. The reads that follow go back to
    // 0, jump ahead to 7 and go back to 1, and each must give the right name.
    EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
    EXPECT_STREQ(Item(0).name, "alpha.bin");
    EXPECT_STREQ(Item(7).name, "overlong_ut.bin");
    EXPECT_STREQ(Item(1).name, "Sub/Beta.TXT");
}

TEST_F(ZipArchive, FindItemExactlyOrIgnoringCase) {
    int index = 99;
    ZipItem item{};
    // The true flag ignores case, so "SUB/BETA.txt" finds item 1 and fills both outputs.
    EXPECT_EQ(ZipFindItem(m_handle, "SUB/BETA.txt", true, &index, &item), ZipResult::kSuccess);
    EXPECT_EQ(index, 1);
    EXPECT_STREQ(item.name, "Sub/Beta.TXT");
    EXPECT_EQ(ZipFindItem(m_handle, "SUB/BETA.txt", false, &index, &item), ZipResult::kNotFound);
    // On a miss, the index output and item.index become -1 and the name is emptied.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(item.index, -1);
    EXPECT_STREQ(item.name, "");
    // Both outputs may be null when only the result matters.
    EXPECT_EQ(ZipFindItem(m_handle, "hidden.sys", false, nullptr, nullptr), ZipResult::kSuccess);
    // Stored names are cut at 259 characters, so a 300-character query matches nothing.
    EXPECT_EQ(ZipFindItem(m_handle, std::string(300, 'n').c_str(), false, &index, nullptr),
              ZipResult::kNotFound);
}

TEST_F(ZipArchive, UnzipToMemoryDeliversPiecesUntilACallBringsNothing) {
    // The sizes fall below, exactly at and above the 1024-byte item.
    for (std::uint32_t pieceSize : {100u, 1024u, 4096u}) {
        SCOPED_TRACE(pieceSize);
        Bytes all, piece(pieceSize);
        int calls = 0;
        std::uint32_t result;
        do {
            result = ZipUnzipToMemory(m_handle, 0, piece.data(), pieceSize);
            ++calls;
            if (result == ZipResult::kMoreData) {
                // The test works out how many bytes of the last, partial piece are valid from the
                // known 1024-byte total.
                const std::size_t got = std::min<std::size_t>(pieceSize, 1024 - all.size());
                all.insert(all.end(), piece.begin(), piece.begin() + static_cast<long>(got));
            }
        } while (result == ZipResult::kMoreData && calls < 100);
        EXPECT_EQ(result, ZipResult::kSuccess);
        EXPECT_EQ(all, AlphaBytes());
        // Full pieces, the last partial one, then the empty call.
        EXPECT_EQ(calls, static_cast<int>((1024 + pieceSize - 1) / pieceSize) + 1);
    }
}

TEST_F(ZipArchive, AnotherOperationEndsAnUnpackingInMemory) {
    Bytes piece(100);
    ASSERT_EQ(ZipUnzipToMemory(m_handle, 1, piece.data(), 100), ZipResult::kMoreData);
    // Reading another item in between abandons the unpacking in progress, so the next call on item
    // 1 starts again and delivers its first 100 bytes.
    Item(0);
    ASSERT_EQ(ZipUnzipToMemory(m_handle, 1, piece.data(), 100), ZipResult::kMoreData);
    const Bytes beta = BetaBytes();
    EXPECT_EQ(piece, Bytes(beta.begin(), beta.begin() + 100));
}

TEST_F(ZipArchive, UnzipToFileCreatesFoldersAndReplacesReadOnlyFiles) {
    CScratchFolder folder;
    ASSERT_EQ(ZipSetBaseFolder(m_handle, folder.Path().c_str()), ZipResult::kSuccess);
    WriteBytes(folder / "alpha.bin", ToBytes("old contents"));
    // A read-only old file must still be replaced, and the new file ends up writable even though
    // alpha's record carries the read-only bit (0x21).
    ASSERT_EQ(chmod((folder / "alpha.bin").c_str(), 0444), 0);
    // Items 0 to 7 are unpacked, leaving out item 8 with its over-long name.
    for (int i = 0; i < 8; ++i) {
        const ZipItem item = Item(i);
        EXPECT_EQ(ZipUnzipToFile(m_handle, i, item.name), ZipResult::kSuccess) << item.name;
    }
    EXPECT_EQ(ReadBytes(folder / "alpha.bin"), AlphaBytes());
    struct stat info {};
    ASSERT_EQ(stat((folder / "alpha.bin").c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IWUSR, 0u);
    EXPECT_EQ(ReadBytes(folder / "Sub/Beta.TXT"), BetaBytes());
    ASSERT_EQ(stat((folder / "stamped.bin").c_str(), &info), 0);
    // The write and access times from stamped.bin's "UT" block are applied to the file.
    EXPECT_EQ(info.st_mtime, 1600000000);
    EXPECT_EQ(info.st_atime, 1600000100);
    // Names ending in "/" become folders ("dir", "unixdir"). "Sub" is created for Beta.TXT. Byte
    // order sorts uppercase names first.
    const std::vector<std::string> expected = {"Sub",          "Sub/Beta.TXT", "alpha.bin",
                                               "dir",          "hidden.sys",   "overlong_ut.bin",
                                               "short_ut.bin", "stamped.bin",  "unixdir"};
    EXPECT_EQ(folder.List(), expected);
}

TEST_F(ZipArchive, UnzipToFileReplacesALinkInsteadOfWritingThroughIt) {
    CScratchFolder folder;
    CScratchFolder outside;
    WriteBytes(outside / "victim.bin", ToBytes("untouched"));
    // alpha.bin in the base is a symbolic link to a file in a second scratch folder.
    ASSERT_EQ(symlink((outside / "victim.bin").c_str(), (folder / "alpha.bin").c_str()), 0);
    ASSERT_EQ(ZipSetBaseFolder(m_handle, folder.Path().c_str()), ZipResult::kSuccess);
    EXPECT_EQ(ZipUnzipToFile(m_handle, 0, "alpha.bin"), ZipResult::kSuccess);
    // The target keeps its contents, while the link's path now holds the unpacked data, so the
    // link was replaced rather than written through.
    EXPECT_EQ(ReadBytes(outside / "victim.bin"), ToBytes("untouched"));
    EXPECT_EQ(ReadBytes(folder / "alpha.bin"), AlphaBytes());
}

TEST_F(ZipArchive, UnzipToHandleLeavesTheHandleOpen) {
    CScratchFolder folder;
    const int fd = open((folder / "out.bin").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Data goes to the caller's descriptor, which stays open, so the later write of '!' lands
    // right after Beta's 9500 bytes.
    EXPECT_EQ(ZipUnzipToHandle(m_handle, 1, fd), ZipResult::kSuccess);
    EXPECT_EQ(ZipUnzipToHandle(m_handle, 2, fd), ZipResult::kSuccess);  // a folder: nothing written
    EXPECT_EQ(write(fd, "!", 1), 1);
    close(fd);
    Bytes expected = BetaBytes();
    expected.push_back('!');
    EXPECT_EQ(ReadBytes(folder / "out.bin"), expected);
    // A descriptor of -1 is reported as kOpenFile.
    EXPECT_EQ(ZipUnzipToHandle(m_handle, 1, -1), ZipResult::kOpenFile);
}

TEST_F(ZipArchive, UnpackFailuresAreReportedAndLeaveNothingBehind) {
    CScratchFolder folder;
    ZipSetBaseFolder(m_handle, folder.Path().c_str());
    // A folder named like the item blocks creating the file, and it is left exactly as it was.
    ASSERT_EQ(mkdir((folder / "alpha.bin").c_str(), 0755), 0);  // a folder in the way
    EXPECT_EQ(ZipUnzipToFile(m_handle, 0, "alpha.bin"), ZipResult::kOpenFile);
    EXPECT_EQ(folder.List(), std::vector<std::string>{"alpha.bin"});

    // A folder descriptor opens read-only but cannot be written, so the unpack reports kWriteFile.
    const int readOnly = open((folder / "alpha.bin").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(readOnly, 0);
    EXPECT_EQ(ZipUnzipToHandle(m_handle, 0, readOnly), ZipResult::kWriteFile);
    close(readOnly);
    // A null name, index 9 (one past the last item), a zero piece size, a null buffer, and indexes
    // -1 or 9 for memory all give kBadArguments. Here -1 is not the count request it is for
    // ZipGetItem.
    EXPECT_EQ(ZipUnzipToFile(m_handle, 0, nullptr), ZipResult::kBadArguments);
    EXPECT_EQ(ZipUnzipToFile(m_handle, 9, "x"), ZipResult::kBadArguments);
    char piece[4];
    EXPECT_EQ(ZipUnzipToMemory(m_handle, 0, piece, 0), ZipResult::kBadArguments);
    EXPECT_EQ(ZipUnzipToMemory(m_handle, 0, nullptr, 4), ZipResult::kBadArguments);
    for (int index : {-1, 9})
        EXPECT_EQ(ZipUnzipToMemory(m_handle, index, piece, 4), ZipResult::kBadArguments) << index;
}

// An item larger than the handle's size limit is unpacked by none of the
// three roads: no file appears, a handle gets no byte, memory no piece.
// An item of exactly the limit unpacks.
TEST_F(ZipArchive, ItemsLargerThanTheSizeLimitAreNotUnpacked) {
    CScratchFolder folder;
    ASSERT_EQ(ZipSetBaseFolder(m_handle, folder.Path().c_str()), ZipResult::kSuccess);
    // The limit is set one byte below alpha's 1024.
    ASSERT_EQ(ZipSetSizeLimit(m_handle, 1023), ZipResult::kSuccess);  // alpha.bin holds 1024 bytes
    EXPECT_EQ(ZipUnzipToFile(m_handle, 0, "alpha.bin"), ZipResult::kTooLarge);
    EXPECT_TRUE(folder.List().empty());
    const int fd = open((folder / "out.bin").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ZipUnzipToHandle(m_handle, 0, fd), ZipResult::kTooLarge);
    close(fd);
    // The descriptor received no bytes, so out.bin stays empty.
    EXPECT_TRUE(ReadBytes(folder / "out.bin").empty());
    char piece[100];
    EXPECT_EQ(ZipUnzipToMemory(m_handle, 0, piece, sizeof piece), ZipResult::kTooLarge);
    EXPECT_EQ(ZipLastResult, ZipResult::kTooLarge);

    // A limit equal to the item's size is allowed: the limit is inclusive.
    ASSERT_EQ(ZipSetSizeLimit(m_handle, 1024), ZipResult::kSuccess);
    EXPECT_EQ(ZipUnzipToFile(m_handle, 0, "alpha.bin"), ZipResult::kSuccess);
    EXPECT_EQ(ReadBytes(folder / "alpha.bin"), AlphaBytes());
    EXPECT_EQ(ZipUnzipToFile(m_handle, 1, "beta.txt"), ZipResult::kTooLarge);  // 9500 bytes
    // Only alpha.bin and the descriptor's out.bin exist. The refused beta.txt was never created.
    EXPECT_EQ(folder.List(), (std::vector<std::string>{"alpha.bin", "out.bin"}));
}

TEST(ZipInfoZip, StoredAndDeflatedItemsWithExtendedTimes) {
    // The DOS stamps in this archive equal the modification times only when read in UTC, as the
    // creation-time check relies on.
    CScopedTimeZone utc("UTC0");
    ZipHandle* handle = ZipOpenFile(FixturePath("infozip.zip").c_str(), nullptr);
    ASSERT_NE(handle, nullptr);
    CScratchFolder folder;
    // The base folder has no trailing slash, so the reader must add the separator. "out" exists,
    // but sub/deep must be created by the reader.
    ZipSetBaseFolder(handle, (folder.Path() + "/out").c_str());  // no trailing slash
    const struct {
        const char* name;
        std::int64_t mtime, atime;
        bool stored;
        Bytes contents;
    } cases[] = {
        {"image1.bin", 1700000000, 1700001000, true, ImageOneBytes()},
        {"notes.txt", 1690000000, 1690000500, false, BetaBytes()},
        {"sub/deep/third.bin", 1680000000, 1680000000, true, ToBytes("third image")},
    };
    ASSERT_EQ(mkdir((folder / "out").c_str(), 0755), 0);
    for (int i = 0; i < 3; ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        ZipItem item{};
        ASSERT_EQ(ZipGetItem(handle, i, &item), ZipResult::kSuccess);
        EXPECT_STREQ(item.name, c.name);
        EXPECT_EQ(item.attributes, 0x20u);
        EXPECT_EQ(item.writeTime, FileTimeOf(c.mtime));
        EXPECT_EQ(item.accessTime, FileTimeOf(c.atime));
        EXPECT_EQ(item.creationTime, FileTimeOf(c.mtime));  // the DOS stamp, made in UTC
        EXPECT_EQ(item.size, static_cast<std::int32_t>(c.contents.size()));
        // Stored items pack to exactly their size. notes.txt is deflated, so its packed size
        // differs.
        EXPECT_EQ(item.packedSize == item.size, c.stored);
        ASSERT_EQ(ZipUnzipToFile(handle, i, item.name), ZipResult::kSuccess);
        EXPECT_EQ(ReadBytes(folder.Path() + "/out/" + c.name), c.contents);
        struct stat info {};
        ASSERT_EQ(stat((folder.Path() + "/out/" + c.name).c_str(), &info), 0);
        // The file's modification time comes from the item's extended timestamp.
        EXPECT_EQ(info.st_mtime, c.mtime);
    }
    EXPECT_EQ(ZipClose(handle), ZipResult::kSuccess);
}

TEST(ZipEncrypted, PasswordDecidesWhetherTheItemUnpacks) {
    const struct {
        const char* password;
        std::uint32_t result;
    } cases[] = {
        {nullptr, ZipResult::kPassword}, {"wrong", ZipResult::kPassword}, {"secret", ZipResult::kSuccess}};
    const struct {
        const char* name;
        Bytes contents;
    } items[] = {{"notes.txt", BetaBytes()}, {"image1.bin", ImageOneBytes()}};  // deflated, stored
    for (const auto& c : cases) {
        ZipHandle* handle = ZipOpenFile(FixturePath("encrypted.zip").c_str(), c.password);
        ASSERT_NE(handle, nullptr);
        CScratchFolder folder;
        ZipSetBaseFolder(handle, folder.Path().c_str());
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << (c.password ? c.password : "(none)") << " " << items[i].name);
            EXPECT_EQ(ZipUnzipToFile(handle, i, items[i].name), c.result);
            Bytes all, piece(3000);
            std::uint32_t result;
            // Pieces are trimmed to the remaining content: image1's 5000 bytes come as 3000 +
            // 2000, and notes' 9500 as three times 3000 + 500.
            while ((result = ZipUnzipToMemory(handle, i, piece.data(), 3000)) == ZipResult::kMoreData)
                all.insert(all.end(), piece.begin(),
                           piece.begin() + static_cast<long>(std::min<std::size_t>(
                                               3000, items[i].contents.size() - all.size())));
            EXPECT_EQ(result, c.result);
            if (c.result == ZipResult::kSuccess) {
                EXPECT_EQ(ReadBytes(folder / items[i].name), items[i].contents);
                EXPECT_EQ(all, items[i].contents);
            }
        }
        if (c.result != ZipResult::kSuccess) {
            // A failed password leaves no file behind, not even a partial one.
            EXPECT_TRUE(folder.List().empty());
        }
        ZipClose(handle);
    }
}

TEST(ZipSources, HandleAndMemoryReadAnArchiveBehindAFileHeader) {
    CScopedTimeZone utc("UTC0");
    // A 236-byte prefix of 0xEE lies in front of the archive.
    Bytes container(236, 0xEE);
    const Bytes archive = ReadBytes(FixturePath("infozip.zip"));
    container.insert(container.end(), archive.begin(), archive.end());
    CScratchFolder folder;
    WriteBytes(folder / "container.zul", container);

    const int fd = open((folder / "container.zul").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The descriptor is placed on the archive's first byte and the memory open gets that same
    // address, so each source must read the archive behind the prefix.
    ASSERT_EQ(lseek(fd, 236, SEEK_SET), 236);
    ZipHandle* fromHandle = ZipOpenHandle(fd, nullptr);
    ZipHandle* fromMemory =
        ZipOpenMemory(container.data() + 236, static_cast<std::uint32_t>(archive.size()), nullptr);
    for (ZipHandle* handle : {fromHandle, fromMemory}) {
        ASSERT_NE(handle, nullptr);
        Bytes piece(6000);
        // A piece larger than the 5000-byte item still reports kMoreData on the first call, as the
        // empty final call comes later.
        ASSERT_EQ(ZipUnzipToMemory(handle, 0, piece.data(), 6000), ZipResult::kMoreData);
        EXPECT_EQ(Bytes(piece.begin(), piece.begin() + 5000), ImageOneBytes());
        EXPECT_EQ(ZipClose(handle), ZipResult::kSuccess);
    }
    // lseek succeeds only on an open descriptor, so ZipClose did not close the caller's one.
    EXPECT_NE(lseek(fd, 0, SEEK_CUR), -1) << "the caller's descriptor stays open";
    close(fd);
}

TEST(ZipSources, UnseekableHandleAndUnreadableFilesAreRefused) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // A pipe cannot seek, which ZipOpenHandle reports as kUnseekable.
    EXPECT_EQ(ZipOpenHandle(pipeEnds[0], nullptr), nullptr);
    EXPECT_EQ(ZipLastResult, ZipResult::kUnseekable);
    close(pipeEnds[0]);
    close(pipeEnds[1]);

    CScratchFolder folder;
    WriteBytes(folder / "readme.txt", ToBytes("this is just text, no archive\n"));
    ASSERT_EQ(mkfifo((folder / "pipe.zip").c_str(), 0600), 0);  // refused without waiting for a writer
    // Plain text, a missing file, a folder and a FIFO must each fail to open with kOpenFile.
    const std::string paths[] = {folder / "readme.txt", folder / "missing.zip", folder.Path(),
                                 folder / "pipe.zip"};
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        ZipLastResult = ZipResult::kSuccess;
        EXPECT_EQ(ZipOpenFile(path.c_str(), nullptr), nullptr);
        EXPECT_EQ(ZipLastResult, ZipResult::kOpenFile);
    }
}

TEST(ZipHandles, NullAndWriterHandlesAreRefusedEverywhere) {
    // The handle's kind marks a writer, so reader calls must turn it away.
    ZipHandle writer{kZipWriterKind, nullptr};
    ZipItem item{};
    char buffer[8];
    int index = 0;
    for (ZipHandle* handle : {static_cast<ZipHandle*>(nullptr), &writer}) {
        // Every reader call, including ZipClose, refuses a null handle with kBadArguments and a
        // writer with kWrongMode, recording the code in ZipLastResult.
        const std::uint32_t expected = handle ? ZipResult::kWrongMode : ZipResult::kBadArguments;
        EXPECT_EQ(ZipGetItem(handle, 0, &item), expected);
        EXPECT_EQ(ZipFindItem(handle, "a", false, &index, &item), expected);
        EXPECT_EQ(ZipUnzipToFile(handle, 0, "a"), expected);
        EXPECT_EQ(ZipUnzipToHandle(handle, 0, 1), expected);
        EXPECT_EQ(ZipUnzipToMemory(handle, 0, buffer, sizeof buffer), expected);
        EXPECT_EQ(ZipSetBaseFolder(handle, "/tmp"), expected);
        EXPECT_EQ(ZipSetSizeLimit(handle, 1), expected);
        EXPECT_EQ(ZipClose(handle), expected);
        EXPECT_EQ(ZipLastResult, expected);
    }
    // The check returns true for nullptr and false only for the writer kind, so it cannot be used
    // to reject null.
    EXPECT_TRUE(ZipIsReaderHandle(nullptr));
    EXPECT_FALSE(ZipIsReaderHandle(&writer));
}

TEST(ZipResultTexts, TextsAreLookedUpAndCutToTheBuffer) {
    char buffer[64];
    // The return value is the text's full length without the terminator, 35 here.
    EXPECT_EQ(ZipResultText(0x700, buffer, sizeof buffer), 35u);
    EXPECT_STREQ(buffer, "Zipfile is corrupt or not a zipfile");
    EXPECT_EQ(ZipResultText(0x100, buffer, sizeof buffer), 24u);
    EXPECT_STREQ(buffer, "Culdn't duplicate handle");

    std::memset(buffer, 'x', sizeof buffer);
    // An unknown code has a 23-character text. A 10-byte buffer receives 9 characters and the
    // terminator, byte 10 keeps its 'x', and the full length is still returned.
    EXPECT_EQ(ZipResultText(0x12345, buffer, 10), 23u);
    EXPECT_STREQ(buffer, "unknown z");
    EXPECT_EQ(buffer[10], 'x');

    std::memset(buffer, 'x', sizeof buffer);
    // A zero size or a null buffer writes nothing but still returns the text's length, 29.
    EXPECT_EQ(ZipResultText(0x500, buffer, 0), 29u);
    EXPECT_EQ(ZipResultText(0x500, nullptr, 100), 29u);
    EXPECT_EQ(buffer[0], 'x');

    // ZipLastResult is set beforehand and checked afterwards: the lookup for code 1 returns the
    // password text and leaves ZipLastResult unchanged.
    ZipLastResult = 0x1000;
    EXPECT_EQ(ZipResultText(1, buffer, sizeof buffer), 25u);
    EXPECT_STREQ(buffer, "Correct password required");
    EXPECT_EQ(ZipLastResult, 0x1000u);
}

}  // namespace

TEST(ZipSources, AnEmptyArchiveOpensWithNoItems) {
    // Only the end record: a valid archive that holds nothing.
    Bytes archive = {'P', 'K', 5, 6};
    // 22 bytes is the length of a ZIP end record. After the "PK\5\6" signature, 18 zero bytes
    // state no entries, an empty central directory and offset 0.
    archive.resize(22, 0);
    CScratchFolder folder;
    WriteBytes(folder / "empty.zip", archive);
    ZipHandle* fromMemory =
        ZipOpenMemory(archive.data(), static_cast<std::uint32_t>(archive.size()), nullptr);
    ZipHandle* fromFile = ZipOpenFile((folder / "empty.zip").c_str(), nullptr);
    // Memory and file opens alike give a count of 0, and index 0 is already out of range.
    for (ZipHandle* handle : {fromMemory, fromFile}) {
        ASSERT_NE(handle, nullptr) << ZipLastResult;
        ZipItem count{};
        EXPECT_EQ(ZipGetItem(handle, -1, &count), ZipResult::kSuccess);
        EXPECT_EQ(count.index, 0);
        EXPECT_EQ(ZipGetItem(handle, 0, &count), ZipResult::kBadArguments);
        EXPECT_EQ(ZipClose(handle), ZipResult::kSuccess);
    }
}
