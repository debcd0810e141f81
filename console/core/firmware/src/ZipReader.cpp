/*
 * Exposes zip reading through opaque handles. ZipOpenFile, ZipOpenHandle and ZipOpenMemory build a
 * ZipReader over a ZipSource and wrap it in a ZipHandle tagged as a reader. Every later call goes
 * through WithReader, which checks the tag, runs the operation and records its result in
 * ZipLastResult. The reader walks minizip's item list by index and caches the last item's ZipItem
 * record. It unpacks items through one CZipItemStream to a file under its base folder, to a
 * descriptor, or into memory piece by piece across calls, checking sizes against a per-reader
 * limit before and during unpacking.
 */
#include "firmware/ZipReader.h"

#include "ZipItemInfo.h"
#include "ZipItemStream.h"
#include "ZipSource.h"
#include "ZipTargetPath.h"

#include <unzip.h>

#include "suite/FileIO.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// The result of the last open or handle call; ZipResultText reads it when given kUseLastResult.
std::uint32_t ZipLastResult = ZipResult::kSuccess;

namespace {

using namespace ZipResult;

constexpr std::size_t kChunkSize = 16384;
constexpr std::uint32_t kLargestRead = 1U << 30;  // minizip answers byte counts as int

// Yields an empty string when the working folder cannot be read, which leaves targets relative to
// the working folder at the time they are written.
std::string CurrentFolder() {
    std::vector<char> buffer(PATH_MAX);
    if (getcwd(buffer.data(), buffer.size()) == nullptr) return std::string();
    return buffer.data();
}

// Example: "out" becomes "out/" and "out/" stays as it is; an empty folder stays empty, so names
// are used as they stand.
std::string WithTrailingSlash(std::string folder) {
    folder = ZipWithSlashes(std::move(folder));
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// Writes until every byte is out, resuming after short writes and retrying calls interrupted by a
// signal; any other error, or a write of nothing, fails.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Example: 116444736015000000 ticks give 11644473601 seconds and 5000000 leftover ticks, so tv_sec
// is 1 and tv_nsec is 500000000.
timespec ToTimespec(std::uint64_t fileTime) {
    constexpr std::int64_t kTicksPerSecond = 10000000;
    constexpr std::int64_t kSeconds1601To1970 = 11644473600LL;
    const auto ticks = static_cast<std::int64_t>(fileTime);
    timespec result{};
    result.tv_sec = static_cast<time_t>(ticks / kTicksPerSecond - kSeconds1601To1970);
    result.tv_nsec = static_cast<long>((ticks % kTicksPerSecond) * 100);
    return result;
}

// Sets access and write time; a zero time (no valid stamp) is left alone.
void SetTimes(int fd, const ZipItem& item) {
    timespec times[2] = {ToTimespec(item.accessTime), ToTimespec(item.writeTime)};
    if (item.accessTime == 0) times[0].tv_nsec = UTIME_OMIT;
    if (item.writeTime == 0) times[1].tv_nsec = UTIME_OMIT;
    // The call's result is not checked, so times that cannot be set do not fail the unpacking.
    futimens(fd, times);
}

// Holds one open archive together with the state of its item walk, its cache and the item being
// unpacked; the public Zip functions reach it only through a handle.
class ZipReader {
public:
    // A null password stays distinct from an empty one: Password() passes null on to
    // CZipItemStream, which then reports kPassword for encrypted items.
    explicit ZipReader(const char* password) {
        if (password != nullptr) m_password = std::make_unique<std::string>(password);
    }
    // An open item is closed before the stream that reads it is destroyed, and the stream is
    // destroyed before the archive it reads from.
    ~ZipReader() {
        EndItem();
        m_item.reset();
        if (m_archive != nullptr) unzClose(m_archive);
    }
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    std::uint32_t Open(const void* target, std::uint64_t length, ZipSourceKind kind) {
        // A reader opens one archive, once.
        if (m_archive != nullptr || m_openItem != -1) return kNotInitialised;
        m_baseFolder = WithTrailingSlash(CurrentFolder());
        // A descriptor must be seekable, since the zip directory sits at the end of the archive.
        if (kind == ZipSourceKind::Handle && lseek(*static_cast<const int*>(target), 0, SEEK_CUR) < 0)
            return kUnseekable;
        std::uint32_t result = kSuccess;
        ZipSource* source = ZipSourceOpen(target, length, kind, &result);
        if (source == nullptr) return result;
        // minizip takes an end record at offset 0 for a missing one, so the
        // archive that holds nothing would not open; it has no items to read.
        if (HoldsOnlyAnEmptyEndRecord(source)) {
            // In this case m_archive stays null and m_count stays 0, so item calls find nothing:
            // indices other than -1 are bad arguments, and searches find no item.
            ZipSourceClose(source);
            return kSuccess;
        }
        zlib_filefunc64_def functions = ZipSourceFunctions();
        m_archive = unzOpen2_64(source, &functions);  // closes the source when it fails
        if (m_archive == nullptr) return kOpenFile;
        m_item = std::make_unique<CZipItemStream>(m_archive);
        unz_global_info64 info{};
        // An end record that points nowhere (a cut archive) does not open either.
        if (unzGetGlobalInfo64(m_archive, &info) != UNZ_OK ||
            (info.number_entry > 0 && unzGoToFirstFile(m_archive) != UNZ_OK))
            return kOpenFile;
        // Item indices are int, so a count above INT_MAX is cut off there.
        m_count = info.number_entry > static_cast<ZPOS64_T>(INT_MAX) ? INT_MAX
                                                                     : static_cast<int>(info.number_entry);
        return kSuccess;
    }

    // Index -1 answers with an empty record whose index holds the item count. Other indices are
    // served from the one-entry cache when they repeat; otherwise they are read from the central
    // directory and the local header. Any memory unpacking in progress ends first.
    std::uint32_t GetItem(int index, ZipItem* item) {
        if (item == nullptr || index < -1 || index >= m_count) return kBadArguments;
        EndItem();
        if (index == m_cachedIndex && index != -1) {
            *item = m_cached;
            return kSuccess;
        }
        if (index == -1) {
            *item = ZipItem{};
            item->index = m_count;
            return kSuccess;
        }
        std::uint32_t result = Position(index);
        if (result != kSuccess) return result;
        unz_file_info64 info{};
        ZipItem record{};
        if (unzGetCurrentFileInfo64(m_archive, &info, record.name, sizeof record.name, nullptr, 0, nullptr,
                                    0) != UNZ_OK)
            return kCorrupt;
        record.name[sizeof record.name - 1] = '\0';  // a stored name of 260 bytes or more is cut
        std::vector<std::uint8_t> extra;
        // Fails the item when its local header cannot be read, before any field is taken.
        result = ReadLocalExtraField(&extra);
        if (result != kSuccess) return result;
        record.index = index;
        record.attributes = ZipAttributesFrom(static_cast<std::uint32_t>(info.external_fa),
                                              static_cast<std::uint32_t>(info.version));
        record.packedSize = ClampSize(info.compressed_size);
        record.size = ClampSize(info.uncompressed_size);
        // Kept unclamped so that size-limit checks see items above 2 GiB as they are.
        m_cachedSize = info.uncompressed_size;
        // minizip packs the DOS date in the high 16 bits and the time in the low 16 bits.
        const std::uint64_t stamp = DosStampToFileTime(static_cast<std::uint16_t>(info.dosDate >> 16),
                                                       static_cast<std::uint16_t>(info.dosDate & 0xFFFF));
        // All three times start from the one DOS stamp; an extended-timestamp block then replaces
        // the ones it carries.
        record.accessTime = record.creationTime = record.writeTime = stamp;
        ApplyExtendedTimestamp(extra.data(), extra.size(), record);
        m_cached = record;
        m_cachedIndex = index;
        *item = record;
        return kSuccess;
    }

    // Longer names are cut to kZipNameSize - 1 bytes before the search. For minizip, 1 compares
    // names case-sensitively and 2 ignores case. The index found comes from the directory position
    // the search left, so GetItem then reads from there without walking.
    std::uint32_t FindItem(const char* name, bool ignoreCase, int* index, ZipItem* item) {
        if (name == nullptr) return kBadArguments;
        char wanted[kZipNameSize] = {};
        std::strncpy(wanted, name, sizeof wanted - 1);
        EndItem();
        // m_count 0 also covers the archive that was never opened because it holds no items.
        if (m_count == 0 || unzLocateFile(m_archive, wanted, ignoreCase ? 2 : 1) != UNZ_OK) {
            if (index != nullptr) *index = -1;
            if (item != nullptr) {
                *item = ZipItem{};
                item->index = -1;
            }
            return kNotFound;
        }
        unz64_file_pos position{};
        if (unzGetFilePos64(m_archive, &position) != UNZ_OK) return kCorrupt;
        const int found = static_cast<int>(position.num_of_file);
        if (index != nullptr) *index = found;
        return item != nullptr ? GetItem(found, item) : kSuccess;
    }

    // Names that would leave the base folder are refused first. Directory items only create their
    // folder. For files, the stated size is checked against the limit before anything is written,
    // and the parent folders are created without checking the result.
    std::uint32_t UnzipToFile(int index, const char* target) {
        if (target == nullptr) return kBadArguments;
        EndItem();
        if (ZipNameLeavesFolder(target)) return kBadArguments;
        ZipItem item{};
        std::uint32_t result = PositionAndGet(index, &item);
        if (result != kSuccess) return result;
        const std::string name = ZipWithSlashes(target);
        if ((item.attributes & kZipAttrDirectory) != 0)
            return ZipEnsureFolder(m_baseFolder, name) ? kSuccess : kOpenFile;
        if (m_cachedSize > m_sizeLimit) return kTooLarge;
        const std::size_t slash = name.rfind('/');
        if (slash != std::string::npos) ZipEnsureFolder(m_baseFolder, name.substr(0, slash));
        // The target is only replaced once the item has unpacked completely.
        // A link in the base folder is replaced, never followed out of it;
        // a read-only file is replaced by a writable one.
        suite::AtomicWriteOptions options;
        options.followLinks = false;
        options.keepMode = false;
        options.refuseWriteProtected = false;
        suite::AtomicFileWriter file(options);
        if (!file.Open((m_baseFolder + name).c_str())) return kOpenFile;
        result = Stream(file.Descriptor(), item);
        if (result != kSuccess) return result;
        const suite::FileResult committed = file.Commit();
        if (committed) return kSuccess;
        // A failed replace of the target counts as an open failure, and any other failed commit
        // step as a write failure.
        return committed.step == suite::FileStep::replace ? kOpenFile : kWriteFile;
    }

    // Writes at the descriptor's current position and never truncates it; directory items succeed
    // without touching it, even when it is invalid.
    std::uint32_t UnzipToHandle(int index, int fd) {
        EndItem();
        ZipItem item{};
        const std::uint32_t result = PositionAndGet(index, &item);
        if (result != kSuccess) return result;
        if ((item.attributes & kZipAttrDirectory) != 0) return kSuccess;
        if (fd < 0) return kOpenFile;
        if (m_cachedSize > m_sizeLimit) return kTooLarge;
        return Stream(fd, item);
    }

    // Unpacks across repeated calls. The first call for an index opens the item, and each call
    // with the same index fills the buffer with the next piece and answers kMoreData. The call
    // that finds no more data closes the item and answers kSuccess with nothing in the buffer.
    // Another index, or a call that starts another lookup or unpacking, abandons the item.
    std::uint32_t UnzipToMemory(int index, void* buffer, std::uint32_t length) {
        // A call that may deliver nothing could never tell data from the end.
        if (buffer == nullptr || length == 0) return kBadArguments;
        // Index -1 names no item, also while no item is open.
        if (index != m_openItem || index == -1) {
            EndItem();
            ZipItem item{};
            const std::uint32_t result = PositionAndGet(index, &item);
            if (result != kSuccess) return result;
            if (m_cachedSize > m_sizeLimit) return kTooLarge;
            const std::uint32_t opened = m_item->Open(Password());
            if (opened != kSuccess) return opened;
            m_openItem = index;
            m_delivered = 0;
        }
        const unsigned wanted = length < kLargestRead ? length : kLargestRead;
        const int got = m_item->Read(buffer, wanted);
        // Delivered bytes are counted against the limit as well, since an unencrypted item is read
        // as far as its data go, not only to its stated size.
        if (got > 0) {
            m_delivered += static_cast<std::uint64_t>(got);
            if (m_delivered <= m_sizeLimit) return kMoreData;
            EndItem();
            return kTooLarge;
        }
        // On the end or on an error the item is closed either way; Close reports the CRC check, so
        // a read that ran to the end can still fail here.
        m_openItem = -1;
        const int closed = m_item->Close();
        if (got < 0) return ReadFailure();
        return closed == UNZ_OK ? kSuccess : CloseFailure();
    }

    void SetBaseFolder(const char* folder) { m_baseFolder = WithTrailingSlash(folder); }
    void SetSizeLimit(std::uint64_t bytes) { m_sizeLimit = bytes; }

private:
    // The end record of an archive without items, with nothing before it:
    // signature, zero disk numbers, counts, sizes and offset, and the comment
    // whose length it names up to the end.
    static bool HoldsOnlyAnEmptyEndRecord(ZipSource* source) {
        // Example: a 22-byte source whose record names a comment length of 0 matches, while a
        // comment length of 5 needs exactly 27 bytes. The source is set back to its start in every
        // case, so minizip reads it from there.
        constexpr std::size_t kEndRecordSize = 22;
        std::uint8_t record[kEndRecordSize] = {};
        if (ZipSourceSeek(source, 0, 2) != 0) return false;
        const std::int64_t size = ZipSourceTell(source);
        const bool read =
            ZipSourceSeek(source, 0, 0) == 0 && ZipSourceRead(source, record, sizeof record, 1) == 1;
        ZipSourceSeek(source, 0, 0);
        if (!read || std::memcmp(record, "PK\x05\x06", 4) != 0) return false;
        for (std::size_t i = 4; i < 20; ++i)
            if (record[i] != 0) return false;
        const std::int64_t comment = record[20] | (record[21] << 8);
        return size == static_cast<std::int64_t>(kEndRecordSize) + comment;
    }

    // Example: a 3 GiB item reports INT32_MAX, while the exact size stays in m_cachedSize.
    static std::int32_t ClampSize(ZPOS64_T size) {
        return size > static_cast<ZPOS64_T>(INT32_MAX) ? INT32_MAX : static_cast<std::int32_t>(size);
    }

    const char* Password() const { return m_password ? m_password->c_str() : nullptr; }

    // Encrypted items that fail to unpack were given the wrong password.
    std::uint32_t ReadFailure() const { return m_item->IsEncrypted() ? kPassword : kInflate; }
    std::uint32_t CloseFailure() const { return m_item->IsEncrypted() ? kPassword : kCorrupt; }

    // The close result is dropped, so an abandoned item is not checked.
    void EndItem() {
        if (m_openItem != -1) m_item->Close();
        m_openItem = -1;
    }

    // Unlike GetItem, this refuses -1, since that index names no item to unpack.
    std::uint32_t PositionAndGet(int index, ZipItem* item) {
        if (index < 0 || index >= m_count) return kBadArguments;
        const std::uint32_t result = Position(index);
        return result == kSuccess ? GetItem(index, item) : result;
    }

    // minizip only steps forward, so the walk starts from the current item when it lies at or
    // before the target, and from the first item otherwise. At item 5, index 7 takes two steps,
    // while index 3 rewinds and takes three.
    std::uint32_t Position(int index) {
        unz64_file_pos position{};
        int current = 0;
        if (unzGetFilePos64(m_archive, &position) == UNZ_OK &&
            static_cast<ZPOS64_T>(index) >= position.num_of_file) {
            current = static_cast<int>(position.num_of_file);
        } else if (unzGoToFirstFile(m_archive) != UNZ_OK) {
            return kCorrupt;
        }
        for (; current < index; ++current)
            if (unzGoToNextFile(m_archive) != UNZ_OK) return kCorrupt;
        return kSuccess;
    }

    // The local header is checked by opening the item raw; its extra field
    // carries the extended timestamp.
    std::uint32_t ReadLocalExtraField(std::vector<std::uint8_t>* extra) {
        if (unzOpenCurrentFile2(m_archive, nullptr, nullptr, 1) != UNZ_OK) return kCorrupt;
        std::uint32_t result = kSuccess;
        // The first query, with no buffer, gives the field's size; the second call fills a buffer
        // of that size.
        const int size = unzGetLocalExtrafield(m_archive, nullptr, 0);
        if (size < 0) {
            result = kReadFile;
        } else if (size > 0) {
            extra->resize(static_cast<std::size_t>(size));
            if (unzGetLocalExtrafield(m_archive, extra->data(), static_cast<unsigned>(size)) != size)
                result = kReadFile;
        }
        unzCloseCurrentFile(m_archive);
        return result;
    }

    // Opens the item with the reader's password, copies it in 16 KiB chunks and stops at the first
    // read, limit or write failure. The times are set on the descriptor only when everything
    // succeeded, including the CRC check at close.
    std::uint32_t Stream(int fd, const ZipItem& item) {
        const std::uint32_t opened = m_item->Open(Password());
        if (opened != kSuccess) return opened;
        std::vector<char> chunk(kChunkSize);
        std::uint32_t result = kSuccess;
        std::uint64_t written = 0;
        for (;;) {
            const int got = m_item->Read(chunk.data(), static_cast<unsigned>(chunk.size()));
            if (got == 0) break;
            if (got < 0) {
                result = ReadFailure();
                break;
            }
            written += static_cast<std::uint64_t>(got);
            // The stated size was checked before; this catches data that run past the limit
            // anyway.
            if (written > m_sizeLimit) {
                result = kTooLarge;
                break;
            }
            if (!WriteAll(fd, chunk.data(), static_cast<std::size_t>(got))) {
                result = kWriteFile;
                break;
            }
        }
        // Closing after the whole item was read checks its CRC.
        const int closed = m_item->Close();
        if (result == kSuccess && closed != UNZ_OK) result = CloseFailure();
        if (result == kSuccess) SetTimes(fd, item);
        return result;
    }

    unzFile m_archive = nullptr;
    std::unique_ptr<CZipItemStream> m_item;  // the item being unpacked
    int m_count = 0;
    // The item being unpacked into memory across calls, or -1 for none.
    int m_openItem = -1;
    ZipItem m_cached{};
    // The index of m_cached, or -1 before any item was read.
    int m_cachedIndex = -1;
    std::uint64_t m_cachedSize = 0;  // the cached item's size, unclamped
    // No limit until ZipSetSizeLimit sets one.
    std::uint64_t m_sizeLimit = UINT64_MAX;
    std::uint64_t m_delivered = 0;  // of the item being unpacked into memory
    std::unique_ptr<std::string> m_password;
    // Ends in a slash unless it is empty; unpacked names are appended to it.
    std::string m_baseFolder;
};

// The reader is destroyed if opening fails, and the handle owns it otherwise; ZipLastResult holds
// the open's result in both cases.
ZipHandle* ZipOpenReader(const void* target, std::uint64_t length, ZipSourceKind kind, const char* password) {
    auto reader = std::make_unique<ZipReader>(password);
    ZipLastResult = reader->Open(target, length, kind);
    if (ZipLastResult != kSuccess) return nullptr;
    return new ZipHandle{kZipReaderKind, reader.release()};
}

// The reader behind a handle, or null with the result for a null or a
// writer handle.
ZipReader* ReaderOf(ZipHandle* handle, std::uint32_t* result) {
    if (handle != nullptr && handle->kind != kZipReaderKind) {
        *result = kWrongMode;
        return nullptr;
    }
    if (handle == nullptr || handle->object == nullptr) {
        *result = kBadArguments;
        return nullptr;
    }
    return static_cast<ZipReader*>(handle->object);
}

// Every handle call funnels through here, so ZipLastResult reflects the latest call, including
// handle errors.
template <typename Operation>
std::uint32_t WithReader(ZipHandle* handle, Operation operation) {
    std::uint32_t result = kSuccess;
    ZipReader* reader = ReaderOf(handle, &result);
    if (reader != nullptr) result = operation(*reader);
    ZipLastResult = result;
    return result;
}

struct ResultTextEntry {
    std::uint32_t code;
    const char* text;
};

// Entries are looked up by code, so their order does not matter; codes not listed get a generic
// text.
constexpr ResultTextEntry kResultTexts[] = {
    {kSuccess, "Success"},
    {kDuplicateHandle, "Culdn't duplicate handle"},
    {kOpenFile, "Couldn't create/open file"},
    {kAllocate, "Failed to allocate memory"},
    {kWriteFile, "Error writing to file"},
    {kNotFound, "File not found in the zipfile"},
    {kMoreData, "Still more data to unzip"},
    {kCorrupt, "Zipfile is corrupt or not a zipfile"},
    {kReadFile, "Error reading file"},
    {kPassword, "Correct password required"},
    {kBadArguments, "Caller: faulty arguments"},
    {kNotMemoryZip, "Caller: can only get memory of a memory zipfile"},
    {kMemoryTooSmall, "Caller: not enough space allocated for memory zipfile"},
    {kPreviousError, "Caller: there was a previous error"},
    {kAdditionsEnded, "Caller: additions to the zip have already been ended"},
    {kSizeMismatch, "Zip-bug: the anticipated size turned out wrong"},
    {kPartlyUnzipped, "Caller: the file had already been partially unzipped"},
    {kWrongMode, "Caller: mixing creation and opening of zip"},
    {kNotInitialised, "Zip-bug: internal initialisation not completed"},
    {kUnseekable, "Zip-bug: trying to seek the unseekable"},
    {kNoChange, "Zip-bug: tried to change mind, but not allowed"},
    {kInflate, "Zip-bug: an internal error during flation"},
    {kTooLarge, "The item is larger than the size limit"},
};

const char* TextOf(std::uint32_t code) {
    for (const auto& entry : kResultTexts)
        if (entry.code == code) return entry.text;
    return "unknown zip result code";
}

}  // namespace

ZipHandle* ZipOpenFile(const char* path, const char* password) {
    if (path == nullptr) {
        ZipLastResult = kBadArguments;
        return nullptr;
    }
    return ZipOpenReader(path, 0, ZipSourceKind::File, password);
}

// The descriptor is passed by address, since ZipSourceOpen takes every kind of target through a
// void pointer.
ZipHandle* ZipOpenHandle(int fd, const char* password) {
    return ZipOpenReader(&fd, 0, ZipSourceKind::Handle, password);
}

ZipHandle* ZipOpenMemory(const void* block, std::uint32_t length, const char* password) {
    if (block == nullptr) {
        ZipLastResult = kBadArguments;
        return nullptr;
    }
    return ZipOpenReader(block, length, ZipSourceKind::Memory, password);
}

std::uint32_t ZipGetItem(ZipHandle* handle, int index, ZipItem* item) {
    return WithReader(handle, [&](ZipReader& reader) { return reader.GetItem(index, item); });
}

std::uint32_t ZipFindItem(ZipHandle* handle, const char* name, bool ignoreCase, int* index, ZipItem* item) {
    return WithReader(handle,
                      [&](ZipReader& reader) { return reader.FindItem(name, ignoreCase, index, item); });
}

std::uint32_t ZipUnzipToFile(ZipHandle* handle, int index, const char* target) {
    return WithReader(handle, [&](ZipReader& reader) { return reader.UnzipToFile(index, target); });
}

std::uint32_t ZipUnzipToHandle(ZipHandle* handle, int index, int fd) {
    return WithReader(handle, [&](ZipReader& reader) { return reader.UnzipToHandle(index, fd); });
}

std::uint32_t ZipUnzipToMemory(ZipHandle* handle, int index, void* buffer, std::uint32_t length) {
    return WithReader(handle, [&](ZipReader& reader) { return reader.UnzipToMemory(index, buffer, length); });
}

std::uint32_t ZipSetBaseFolder(ZipHandle* handle, const char* folder) {
    return WithReader(handle, [&](ZipReader& reader) {
        if (folder == nullptr) return kBadArguments;
        reader.SetBaseFolder(folder);
        return kSuccess;
    });
}

std::uint32_t ZipSetSizeLimit(ZipHandle* handle, std::uint64_t bytes) {
    return WithReader(handle, [&](ZipReader& reader) {
        reader.SetSizeLimit(bytes);
        return kSuccess;
    });
}

// The reader is deleted inside the operation and the handle after it; for a null or writer handle
// neither is touched and the error is returned.
std::uint32_t ZipClose(ZipHandle* handle) {
    const std::uint32_t result = WithReader(handle, [](ZipReader& reader) {
        delete &reader;
        return kSuccess;
    });
    if (result == kSuccess) delete handle;
    return result;
}

// A null handle counts as a reader handle.
bool ZipIsReaderHandle(const ZipHandle* handle) {
    return handle == nullptr || handle->kind == kZipReaderKind;
}

// Returns the text's full length whatever the buffer holds, so a caller can size a buffer: for
// kSuccess with a buffer of 4, it copies "Suc" with a terminating null and returns 7.
std::uint32_t ZipResultText(std::uint32_t code, char* buffer, std::uint32_t length) {
    if (code == kUseLastResult) code = ZipLastResult;
    const char* text = TextOf(code);
    const std::size_t size = std::strlen(text);
    if (buffer != nullptr && length > 0) {
        const std::size_t copied = size < length - 1 ? size : length - 1;
        std::memcpy(buffer, text, copied);
        buffer[copied] = '\0';
    }
    return static_cast<std::uint32_t>(size);
}
