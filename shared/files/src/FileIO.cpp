#include "suite/FileIO.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace suite {

namespace {

// Links followed at most, as the kernel does.
constexpr int kMaxLinks = 40;
constexpr std::size_t kChunk = 1u << 16;

FileFailure FailureOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileFailure::notFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return FileFailure::accessDenied;
    case EISDIR:
    case ENXIO:
    case ENODEV:
        return FileFailure::notRegular;
    case ENOMEM:
        return FileFailure::outOfMemory;
    case ENOSPC:
    case EDQUOT:
        return FileFailure::noSpace;
    case EFBIG:
        return FileFailure::fileTooLarge;
    default:
        return FileFailure::ioError;
    }
}

FileResult Failed(FileStep step, int error) { return FileResult{FailureOf(error), step, error}; }

// A folder reads as EISDIR; a FIFO, device or socket has no errno of its own.
FileResult NotRegular(FileStep step, mode_t mode) {
    return FileResult{FileFailure::notRegular, step, S_ISDIR(mode) ? EISDIR : 0};
}

class OwnedFd {
public:
    explicit OwnedFd(int fd) : m_fd(fd) {}
    ~OwnedFd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OwnedFd(const OwnedFd&) = delete;
    OwnedFd& operator=(const OwnedFd&) = delete;
    int Get() const { return m_fd; }
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Opens a regular file for reading and tells its size as it is now.
FileResult OpenWithSize(const char* path, int& fd, std::uint64_t& size) noexcept {
    size = 0;
    const FileResult opened = OpenRegularFile(path, fd);
    if (!opened) return opened;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        return Failed(FileStep::read, error);
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return FileResult{};
}

template <typename Container>
FileResult ReadInto(const char* path, Container& content, std::size_t spare = 0) noexcept {
    content.clear();
    int raw = -1;
    std::uint64_t size = 0;
    const FileResult opened = OpenWithSize(path, raw, size);
    if (!opened) return opened;
    const OwnedFd fd(raw);
    // The size is a hint: a file may change while it is read, and some
    // (in /proc) report none at all.
    if (size >= content.max_size() - spare)
        return FileResult{FileFailure::outOfMemory, FileStep::read, ENOMEM};
    try {
        std::size_t filled = 0;
        // One byte more than the size, so that the end shows without growing,
        // and room for what the caller appends.
        content.reserve(static_cast<std::size_t>(size) + 1 + spare);
        content.resize(static_cast<std::size_t>(size) + 1);
        for (;;) {
            if (filled == content.size()) {
                if (content.size() > content.max_size() - kChunk) {
                    content.clear();
                    return FileResult{FileFailure::outOfMemory, FileStep::read, ENOMEM};
                }
                content.resize(content.size() + kChunk);
            }
            const ssize_t got = ::read(fd.Get(), &content[filled], content.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                const int error = errno;
                content.clear();
                return Failed(FileStep::read, error);
            }
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
        }
        content.resize(filled);
    } catch (const std::bad_alloc&) {
        content.clear();
        return FileResult{FileFailure::outOfMemory, FileStep::read, ENOMEM};
    }
    return FileResult{};
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The file a path names with every symbolic link followed, also when the
// last link points to a file that does not exist yet.
FileResult ResolveLinks(const char* path, std::string& resolved) {
    resolved = path;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return FileResult{};
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(resolved.c_str(), &link[0], link.size());
        if (length < 0) return Failed(FileStep::open, errno);
        if (static_cast<std::size_t>(length) == link.size()) continue;  // the link grew meanwhile: read again
        if (length == 0) return Failed(FileStep::open, ENOENT);
        link.resize(static_cast<std::size_t>(length));
        resolved = link.front() == '/' ? link : FolderOf(resolved) + link;
    }
    return Failed(FileStep::open, ELOOP);
}

}  // namespace

const char* FileResult::Text() const noexcept {
    if (error != 0) return std::strerror(error);
    switch (failure) {
    case FileFailure::none:
        return "Success";
    case FileFailure::notRegular:
        return "Not a regular file";
    default:
        return "Input/output error";
    }
}

FileResult OpenRegularFile(const char* path, int& fd) noexcept {
    fd = -1;
    if (path == nullptr || *path == '\0') return Failed(FileStep::open, ENOENT);
    // Looking first keeps devices from being opened at all; the check on the
    // opened descriptor covers a file swapped in between.
    struct stat info {};
    if (::stat(path, &info) != 0) return Failed(FileStep::open, errno);
    if (!S_ISREG(info.st_mode)) return NotRegular(FileStep::open, info.st_mode);
    // O_NONBLOCK: opening a FIFO returns at once instead of waiting for a writer.
    OwnedFd opened(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.Get() < 0) return Failed(FileStep::open, errno);
    if (::fstat(opened.Get(), &info) != 0) return Failed(FileStep::open, errno);
    if (!S_ISREG(info.st_mode)) return NotRegular(FileStep::open, info.st_mode);
    const int flags = ::fcntl(opened.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(opened.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return Failed(FileStep::open, errno);
    fd = opened.Release();
    return FileResult{};
}

FileResult CheckRegularFile(const char* path) noexcept {
    int raw = -1;
    const FileResult result = OpenRegularFile(path, raw);
    const OwnedFd fd(raw);
    return result;
}

FileResult ReadWholeFile(const char* path, std::string& content, std::size_t spare) noexcept {
    return ReadInto(path, content, spare);
}

FileResult ReadWholeFile(const char* path, std::vector<std::uint8_t>& content) noexcept {
    return ReadInto(path, content);
}

FileResult MappedFile::Open(const char* path) noexcept {
    Close();
    int raw = -1;
    std::uint64_t fileSize = 0;
    const FileResult opened = OpenWithSize(path, raw, fileSize);
    if (!opened) return opened;
    const OwnedFd fd(raw);
    if (fileSize == 0) return FileResult{};
    if (fileSize > std::numeric_limits<std::size_t>::max())
        return FileResult{FileFailure::outOfMemory, FileStep::read, ENOMEM};
    const auto size = static_cast<std::size_t>(fileSize);
    // Populated at once: one call instead of a page fault every few pages.
    void* mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd.Get(), 0);
    if (mapping == MAP_FAILED) return Failed(FileStep::read, errno);
    m_mapping = mapping;
    m_data = static_cast<const char*>(mapping);
    m_size = size;
    return FileResult{};
}

void MappedFile::Close() noexcept {
    if (m_mapping != nullptr) ::munmap(m_mapping, m_size);
    m_mapping = nullptr;
    m_data = nullptr;
    m_size = 0;
}

// ---------------------------------------------------------------- writing

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

FileResult AtomicFileWriter::Open(const char* path) {
    Discard();
    m_target.clear();
    m_temporary.clear();
    if (path == nullptr || *path == '\0') return Failed(FileStep::open, ENOENT);
    try {
        if (m_options.followLinks) {
            const FileResult resolved = ResolveLinks(path, m_target);
            if (!resolved) return resolved;
        } else {
            m_target = path;
        }
        // What is no file at all stays as it is; a link not followed is
        // replaced like a file.
        struct stat existing {};
        const bool exists = ::lstat(m_target.c_str(), &existing) == 0;
        if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode))
            return NotRegular(FileStep::open, existing.st_mode);
        if (exists && m_options.refuseWriteProtected &&
            ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0)
            return Failed(FileStep::open, errno);
        const bool keepMode = exists && m_options.keepMode && S_ISREG(existing.st_mode);

        static std::atomic<unsigned> counter{0};
        for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
            m_temporary = m_target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
            // The kernel applies the umask to a new file's mode.
            m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST) break;
        }
        m_created = m_fd >= 0;
        // The name stays for the caller's message; it names no file of ours.
        if (m_fd < 0) return Failed(FileStep::create, errno);
        if (keepMode && ::fchmod(m_fd, existing.st_mode & 07777) != 0) {
            const int error = errno;
            Discard();
            return Failed(FileStep::create, error);
        }
    } catch (const std::bad_alloc&) {
        Discard();
        return FileResult{FileFailure::outOfMemory, FileStep::open, ENOMEM};
    }
    return FileResult{};
}

FileResult AtomicFileWriter::Write(const void* data, std::size_t size) {
    if (m_fd < 0) return Failed(FileStep::write, EBADF);
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(m_fd, at, std::min<std::size_t>(size, 1u << 20));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return Failed(FileStep::write, written < 0 ? errno : ENOSPC);
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return FileResult{};
}

FileResult AtomicFileWriter::Commit() {
    if (m_fd < 0) return Failed(FileStep::write, EBADF);
    FileResult result;
    if (::fsync(m_fd) != 0) result = Failed(FileStep::sync, errno);
    const int closed = ::close(m_fd);
    m_fd = -1;
    if (result && closed != 0) result = Failed(FileStep::write, errno);
    if (result && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        result = Failed(FileStep::replace, errno);
    if (!result) {
        Discard();
        return result;
    }
    m_created = false;
    // The new name reaches the disk with the folder; the file is replaced
    // either way, so a failure here changes nothing for the caller.
    try {
        const std::string folder = FolderOf(m_target);
        const OwnedFd directory(
            ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (directory.Get() >= 0) ::fsync(directory.Get());
    } catch (const std::bad_alloc&) {}
    return result;
}

void AtomicFileWriter::Discard() noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (m_created) ::unlink(m_temporary.c_str());
    m_created = false;
}

FileResult WriteFileAtomically(const char* path, const void* data, std::size_t size,
                               const AtomicWriteOptions& options) {
    AtomicFileWriter writer(options);
    FileResult result = writer.Open(path);
    if (result) result = writer.Write(data, size);
    if (result) result = writer.Commit();
    return result;
}

}  // namespace suite
