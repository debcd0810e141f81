// Whole-file reading and atomic file writing for every program and library
// of the suite. Failures are values: each caller maps them to its own error
// codes and texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

// What went wrong, in the terms callers report.
enum class FileFailure {
    none,
    notFound,      // no such file, or a folder on the way is missing
    accessDenied,  // permission bits, a read-only file system, a write-protected target
    notRegular,    // a folder, FIFO, device or socket
    outOfMemory,   // the content does not fit in memory
    noSpace,       // the file system or the quota is full
    fileTooLarge,  // beyond the process's file size limit or the file system's
    ioError        // any other failure of the system
};

// The step that failed. open and replace concern the target; create, write
// and sync the temporary file of an atomic write.
enum class FileStep { open, read, create, write, sync, replace };

struct FileResult {
    FileFailure failure = FileFailure::none;
    FileStep step = FileStep::open;
    int error = 0;  // errno of the failed call; 0 when no call failed

    explicit operator bool() const noexcept { return failure == FileFailure::none; }
    // The system's text for the failure, e.g. "No such file or directory".
    const char* Text() const noexcept;
};

// Opens a regular file for reading without ever blocking on a FIFO or a
// device: anything else is refused as notRegular. On success 'fd' is an open,
// blocking descriptor that the caller closes; on failure it is -1.
FileResult OpenRegularFile(const char* path, int& fd) noexcept;

// Whether 'path' names a readable regular file (for callers that open it by
// name themselves, such as a file mapping).
FileResult CheckRegularFile(const char* path) noexcept;

// The whole content of a regular file. Never throws: running out of memory
// is reported as outOfMemory. On failure 'content' is empty. A text has room
// for 'spare' more bytes, so that appending them does not copy it.
FileResult ReadWholeFile(const char* path, std::string& content, std::size_t spare = 0) noexcept;
FileResult ReadWholeFile(const char* path, std::vector<std::uint8_t>& content) noexcept;

// A regular file mapped read-only as a whole, for readers of large texts:
// the pages come straight from the page cache, nothing is copied. Opening
// refuses what ReadWholeFile refuses; a file system that cannot map fails
// with the system's reason, and the caller may read the file instead. The
// file must not shrink while it is mapped.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile() { Close(); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    FileResult Open(const char* path) noexcept;
    void Close() noexcept;
    // An empty file maps to no bytes at all.
    const char* Data() const noexcept { return m_data; }
    std::size_t Size() const noexcept { return m_size; }

private:
    const char* m_data = nullptr;
    std::size_t m_size = 0;
    void* m_mapping = nullptr;
};

// How an atomic write treats the file it replaces. The defaults are those of
// a document saved in place; an unpacker that must never write outside its
// folder and always leaves writable files turns all three off.
struct AtomicWriteOptions {
    bool followLinks = true;           // replace the file a symbolic link names, keeping the link
    bool keepMode = true;              // a replaced file keeps its mode
    bool refuseWriteProtected = true;  // an existing file that may not be written stays
};

// Writes a file as a whole or not at all. The bytes go to a temporary file
// beside the target, which is synced and then renamed over it. A new file
// gets the usual mode (0666 less the umask); what else happens to an existing
// one the options say. A target that is no regular file is refused. Until
// Commit succeeds the old file stays as it was, and a writer that is not
// committed removes its temporary file.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    explicit AtomicFileWriter(const AtomicWriteOptions& options) : m_options(options) {}
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    FileResult Open(const char* path);
    FileResult Write(const void* data, std::size_t size);
    FileResult Commit();
    // Drops the temporary file; the target stays as it was.
    void Discard() noexcept;

    // The temporary file's descriptor, for callers that stream into it
    // themselves; -1 when not open.
    int Descriptor() const noexcept { return m_fd; }
    // The file that is replaced (links resolved) and the temporary file (also
    // the name tried when creating it failed).
    const std::string& Target() const noexcept { return m_target; }
    const std::string& Temporary() const noexcept { return m_temporary; }

private:
    AtomicWriteOptions m_options;
    std::string m_target;
    std::string m_temporary;
    int m_fd = -1;
    bool m_created = false;  // the temporary file exists and is ours to remove
};

FileResult WriteFileAtomically(const char* path, const void* data, std::size_t size,
                               const AtomicWriteOptions& options = AtomicWriteOptions());
inline FileResult WriteFileAtomically(const std::string& path, std::string_view content,
                                      const AtomicWriteOptions& options = AtomicWriteOptions()) {
    return WriteFileAtomically(path.c_str(), content.data(), content.size(), options);
}

}  // namespace suite
