#pragma once
// Reader of zip containers: a small handle-based interface of free functions.
// Every operation that takes a handle answers a result code (ZipResult) and
// leaves it in ZipLastResult; nothing is shown to the user here.

#include <cstdint>

// Result codes and their texts (ZipResultText). The reader produces only a
// part of them; the others belong to the archive writer of the same family.
namespace ZipResult {
constexpr std::uint32_t kSuccess = 0x0;
constexpr std::uint32_t kDuplicateHandle = 0x100;
constexpr std::uint32_t kOpenFile = 0x200;
constexpr std::uint32_t kAllocate = 0x300;
constexpr std::uint32_t kWriteFile = 0x400;
constexpr std::uint32_t kNotFound = 0x500;
constexpr std::uint32_t kMoreData = 0x600;
constexpr std::uint32_t kCorrupt = 0x700;
constexpr std::uint32_t kReadFile = 0x800;
constexpr std::uint32_t kPassword = 0x1000;
constexpr std::uint32_t kBadArguments = 0x10000;
constexpr std::uint32_t kNotMemoryZip = 0x20000;
constexpr std::uint32_t kMemoryTooSmall = 0x30000;
constexpr std::uint32_t kPreviousError = 0x40000;
constexpr std::uint32_t kAdditionsEnded = 0x50000;
constexpr std::uint32_t kSizeMismatch = 0x60000;
constexpr std::uint32_t kPartlyUnzipped = 0x70000;
constexpr std::uint32_t kWrongMode = 0x80000;
constexpr std::uint32_t kNotInitialised = 0x1000000;
constexpr std::uint32_t kUnseekable = 0x2000000;
constexpr std::uint32_t kNoChange = 0x4000000;
constexpr std::uint32_t kInflate = 0x5000000;
// An item larger than the handle's size limit (ZipSetSizeLimit).
constexpr std::uint32_t kTooLarge = 0x90000;
// Not a result: given to ZipResultText it stands for ZipLastResult.
constexpr std::uint32_t kUseLastResult = 1;
}  // namespace ZipResult

// Handle kinds.
constexpr std::int32_t kZipReaderKind = 1;
constexpr std::int32_t kZipWriterKind = 2;

// What the open operations return and every other operation takes.
struct ZipHandle {
    std::int32_t kind;
    void* object;  // the reader (kind 1)
};

// File attribute bits of a ZipItem.
constexpr std::uint32_t kZipAttrReadOnly = 0x01;
constexpr std::uint32_t kZipAttrHidden = 0x02;
constexpr std::uint32_t kZipAttrSystem = 0x04;
constexpr std::uint32_t kZipAttrDirectory = 0x10;
constexpr std::uint32_t kZipAttrArchive = 0x20;

constexpr int kZipNameSize = 260;

// One item of an archive. Times count 100 ns steps since 1601-01-01 UTC.
struct ZipItem {
    std::int32_t index;       // 0..count-1; the count for index -1; -1 after a failed find
    char name[kZipNameSize];  // as stored, NUL-terminated (cut at 259 bytes)
    std::uint32_t attributes;
    std::uint64_t accessTime;
    std::uint64_t creationTime;
    std::uint64_t writeTime;
    std::int32_t packedSize;
    std::int32_t size;
};

// Result of the last reader operation (not changed by ZipIsReaderHandle and
// ZipResultText).
extern std::uint32_t ZipLastResult;

// Open an archive from a named file, an open file descriptor (stays the
// caller's; the archive may start at its current position) or a memory block
// (must outlive the handle). Null on failure, the reason in ZipLastResult.
ZipHandle* ZipOpenFile(const char* path, const char* password);
ZipHandle* ZipOpenHandle(int fd, const char* password);
ZipHandle* ZipOpenMemory(const void* block, std::uint32_t length, const char* password);

// Index -1 gives the item count in item->index.
std::uint32_t ZipGetItem(ZipHandle* handle, int index, ZipItem* item);
// Locates an item by its stored name; index and item may be null.
std::uint32_t ZipFindItem(ZipHandle* handle, const char* name, bool ignoreCase, int* index, ZipItem* item);

// Unpacks to base folder + target name. A name that would leave the base
// folder is refused and nothing is written; an existing file is replaced only
// when the item unpacked completely.
std::uint32_t ZipUnzipToFile(ZipHandle* handle, int index, const char* target);
std::uint32_t ZipUnzipToHandle(ZipHandle* handle, int index, int fd);
// Delivers the item in pieces of the buffer's length: kMoreData while bytes
// came, kSuccess for the first call that delivers none.
std::uint32_t ZipUnzipToMemory(ZipHandle* handle, int index, void* buffer, std::uint32_t length);

std::uint32_t ZipSetBaseFolder(ZipHandle* handle, const char* folder);
// From now on an item whose directory entry names more than `bytes` is not
// unpacked, and one that unpacks to more (a directory can lie) stops there:
// kTooLarge. Nothing beyond the limit is written; a file target stays as it
// was. Without a limit any size is unpacked.
std::uint32_t ZipSetSizeLimit(ZipHandle* handle, std::uint64_t bytes);
std::uint32_t ZipClose(ZipHandle* handle);
bool ZipIsReaderHandle(const ZipHandle* handle);

// Copies at most length-1 characters and a NUL; answers the text's full length.
std::uint32_t ZipResultText(std::uint32_t code, char* buffer, std::uint32_t length);
