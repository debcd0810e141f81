/*
 * Reads and writes zip archives in memory through minizip. Callback functions make a MemoryFile,
 * holding a data pointer, size, position and, for writing, an owned string, act as minizip's file,
 * with the file passed as the opaque pointer. heap_miniz_writer opens an archive on its own
 * growing buffer, AddEntry deflates one entry at a time, and FinalizeHeap writes the central
 * directory and returns the bytes. heap_miniz_reader points at the caller's buffer without copying
 * it, so that buffer must outlive the reader, and ReadEntry inflates one named entry under a size
 * cap.
 */
#include "v4/HeapZip.h"

#include <algorithm>
#include <cstring>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include "model/QuorraErrors.h"

namespace quorra_v4 {

namespace {

using quorra_error::Throw;

// ---- minizip's file layer over a MemoryFile; the opaque pointer is the file.

voidpf ZCALLBACK OpenMemory(voidpf opaque, const void*, int) { return opaque; }

// At or past the end this returns 0; otherwise it returns a short count. With 100 bytes, position
// 90 and a 16-byte request, 10 bytes come back.
uLong ZCALLBACK ReadMemory(voidpf, voidpf stream, void* buf, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    if (file->position >= file->size) return 0;
    const std::uint64_t count = std::min<std::uint64_t>(size, file->size - file->position);
    std::memcpy(buf, file->data + file->position, static_cast<std::size_t>(count));
    file->position += count;
    return static_cast<uLong>(count);
}

// The owned string grows to cover position + size, so writes can both extend the archive and
// overwrite bytes when minizip seeks back to patch headers. data and size are refreshed because
// resize may reallocate.
uLong ZCALLBACK WriteMemory(voidpf, voidpf stream, const void* buf, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    // A reader's file returns 0 for every write.
    if (!file->writable) return 0;
    try {
        const std::uint64_t end = file->position + size;
        if (end > file->owned.size()) file->owned.resize(static_cast<std::size_t>(end));
        std::memcpy(&file->owned[static_cast<std::size_t>(file->position)], buf, size);
        file->position = end;
        file->data = file->owned.data();
        file->size = file->owned.size();
        return size;
    } catch (const std::exception&) {
        return 0;  // minizip reports the short write as an error
    }
}

ZPOS64_T ZCALLBACK TellMemory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

long ZCALLBACK SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<MemoryFile*>(stream);
    std::uint64_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = file->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = file->size;
        break;
    default:
        return -1;
    }
    // On a read-only file, a target past the end is refused. The min keeps the subtraction from
    // wrapping when the position already lies beyond the size. With size 100, SEEK_END and offset
    // 1, the seek is refused.
    if (offset > file->size - std::min<std::uint64_t>(base, file->size) && !file->writable) return -1;
    file->position = base + offset;
    return 0;
}

// Memory holds nothing to release or report, so both callbacks return success.
int ZCALLBACK CloseMemory(voidpf, voidpf) { return 0; }
int ZCALLBACK ErrorMemory(voidpf, voidpf) { return 0; }

zlib_filefunc64_def MemoryLayer(MemoryFile& file) {
    zlib_filefunc64_def layer{};
    layer.zopen64_file = OpenMemory;
    layer.zread_file = ReadMemory;
    layer.zwrite_file = WriteMemory;
    layer.ztell64_file = TellMemory;
    layer.zseek64_file = SeekMemory;
    layer.zclose_file = CloseMemory;
    layer.zerror_file = ErrorMemory;
    // minizip keeps this pointer, so the MemoryFile must stay in place while the archive handle is
    // open.
    layer.opaque = &file;
    return layer;
}

const char kMemoryName[] = "memory";
// General purpose bit 11: the entry name is UTF-8.
constexpr uLong kUtf8NameFlag = 0x800;
// The deflate level passed for every entry.
constexpr int kDefaultLevel = 6;

}  // namespace

// ---------------------------------------------------------------- writer

heap_miniz_writer::heap_miniz_writer(std::size_t initialAllocation) { ResetHeap(initialAllocation); }

heap_miniz_writer::~heap_miniz_writer() { End(); }

void heap_miniz_writer::End() {
    if (m_zip != nullptr) zipClose(static_cast<zipFile>(m_zip), nullptr);
    m_zip = nullptr;
}

void heap_miniz_writer::ResetHeap(std::size_t initialAllocation) {
    // The open handle is closed before m_file is reset, because the handle still points at it.
    End();
    m_file = MemoryFile();
    m_file.writable = true;
    // The initial allocation is a hint; a capacity far beyond need is not reserved.
    quorra_error::ReportingHeapExhaustion(
        [&] { m_file.owned.reserve(std::min<std::size_t>(initialAllocation, std::size_t{1} << 20)); });
    zlib_filefunc64_def layer = MemoryLayer(m_file);
    m_zip = zipOpen2_64(kMemoryName, APPEND_STATUS_CREATE, nullptr, &layer);
    if (m_zip == nullptr) Throw(quorra_error::outOfMemory);
}

void heap_miniz_writer::AddEntry(const std::string& name, const std::string& bytes) {
    if (m_zip == nullptr) Throw(quorra_error::outOfMemory);
    auto* zip = static_cast<zipFile>(m_zip);
    zip_fileinfo info{};
    // -MAX_WBITS selects raw deflate, which zip entries store. 20 is the version-made-by argument,
    // and the flag marks the name as UTF-8.
    bool added = zipOpenNewFileInZip4_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         Z_DEFLATED, kDefaultLevel, 0, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY,
                                         nullptr, 0, 20, kUtf8NameFlag, 0) == ZIP_OK;
    // minizip takes at most 4 GiB less one per write; entries are far smaller.
    if (added && !bytes.empty())
        added = zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    // The entry is closed even after a failed write, so the handle returns to a consistent state
    // before End.
    if (zipCloseFileInZip(zip) != ZIP_OK) added = false;
    if (!added) {
        // After a failure the writer is closed, so every later AddEntry or FinalizeHeap throws.
        End();
        Throw(quorra_error::outOfMemory);
    }
}

const std::string& heap_miniz_writer::FinalizeHeap() {
    if (m_zip == nullptr) Throw(quorra_error::outOfMemory);
    // Closing the archive writes its central directory, which the returned bytes need.
    const int closed = zipClose(static_cast<zipFile>(m_zip), nullptr);
    m_zip = nullptr;
    if (closed != ZIP_OK) Throw(quorra_error::outOfMemory);
    m_file.owned.resize(static_cast<std::size_t>(m_file.size));
    return m_file.owned;
}

// ---------------------------------------------------------------- reader

heap_miniz_reader::heap_miniz_reader(const char* bytes, std::size_t size) {
    if (bytes != nullptr) OpenBuffer(bytes, size);
}

heap_miniz_reader::~heap_miniz_reader() { End(); }

void heap_miniz_reader::End() {
    if (m_unzip != nullptr) unzClose(static_cast<unzFile>(m_unzip));
    m_unzip = nullptr;
}

void heap_miniz_reader::OpenBuffer(const char* bytes, std::size_t size) {
    End();
    m_file = MemoryFile();
    // Only the pointer is kept; the caller's bytes are not copied.
    m_file.data = bytes;
    m_file.size = bytes != nullptr ? size : 0;
    // The archive must begin at the first byte (a local entry header or an
    // empty archive's end record): bytes in front, such as a firmware
    // update header, are not skipped.
    if (m_file.size < 4 ||
        (std::memcmp(bytes, "PK\x03\x04", 4) != 0 && std::memcmp(bytes, "PK\x05\x06", 4) != 0))
        Throw(quorra_error::outOfMemory);
    zlib_filefunc64_def layer = MemoryLayer(m_file);
    m_unzip = unzOpen2_64(kMemoryName, &layer);
    if (m_unzip == nullptr) Throw(quorra_error::outOfMemory);
}

void heap_miniz_reader::ReadEntry(const std::string& name, std::string& out) {
    if (m_unzip == nullptr) Throw(quorra_error::outOfMemory);
    auto* unzip = static_cast<unzFile>(m_unzip);
    const int caseSensitive = 1;
    // Name lookup is case-sensitive. A missing entry fails as fileRead and leaves the reader open
    // for further entries.
    if (unzLocateFile(unzip, name.c_str(), caseSensitive) != UNZ_OK) Throw(quorra_error::fileRead);
    if (unzOpenCurrentFile(unzip) != UNZ_OK) {
        End();
        Throw(quorra_error::outOfMemory);
    }
    // The entry grows with the bytes that really inflate, never by the size
    // its header announces, and a bomb stops at the limit.
    const std::uint64_t limit =
        std::min(kMaxEntryBytes, kMaxInflationRatio * std::max<std::uint64_t>(m_file.size, 1));
    std::string entry;
    char chunk[16384];
    bool good = true;
    try {
        for (;;) {
            const int read = unzReadCurrentFile(unzip, chunk, sizeof chunk);
            // The limit is tested before appending, so the entry never exceeds it.
            if (read < 0 || entry.size() + static_cast<std::uint64_t>(read) > limit) {
                good = false;
                break;
            }
            if (read == 0) break;
            entry.append(chunk, static_cast<std::size_t>(read));
        }
    } catch (const std::exception&) {
        good = false;
    }
    // Closing checks the CRC-32 of what was inflated.
    if (unzCloseCurrentFile(unzip) != UNZ_OK) good = false;
    if (!good) {
        End();
        Throw(quorra_error::outOfMemory);
    }
    // Bytes are appended to out only after every check has passed, so out never receives a partial
    // entry. Callers in the parser pass empty strings.
    quorra_error::ReportingHeapExhaustion([&] { out += entry; });
}

}  // namespace quorra_v4
