/*
 * Provides the file and framing helpers of the calibration transfer. FormatBlockHeader builds the
 * "CAL:DATA #" length prefix of a block written to the sensor, and CPieceSender then sends a
 * regular file through a CTransferLink one piece per call, waiting until each write has drained.
 * CBlockPosition turns wrapping block positions into a rising count. WriteWholeFile stores
 * received bytes by writing a temporary file beside the target and renaming it, so a failed save
 * never leaves a half-written target; CopyWholeFile reads a file whole and saves it the same way.
 */
#include "calibration/BlockTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace {
std::string FileError(const std::string& path, const std::string& reason) {
    return "'" + path + "': " + reason;
}

bool IsRegularFile(const std::string& path, std::string& error) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        error = FileError(path, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = FileError(path, "not a regular file");
        return false;
    }
    return true;
}
}  // namespace

// The count of digits comes before the digits: a size of 1234 gives "CAL:DATA #41234".
std::string FormatBlockHeader(std::uint64_t size) {
    const std::string digits = std::to_string(size);
    return "CAL:DATA #" + std::to_string(digits.size()) + digits;
}

// Polls the link every millisecond until its write has finished, so the caller's thread is held
// for the whole write.
void WaitWhileWriting(CTransferLink& link) {
    while (link.IsWriting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

CPieceSender::~CPieceSender() { Close(); }

bool CPieceSender::Open(const std::string& path, std::string& error) {
    Close();
    m_sent = 0;
    m_size = 0;
    // A FIFO or device would block or never end: only regular files are sent.
    if (!IsRegularFile(path, error)) return false;
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        error = FileError(path, std::strerror(errno));
        return false;
    }
    struct stat info;
    // Checked again on the open stream, because the path may have been replaced between the stat
    // and the fopen.
    if (::fstat(::fileno(m_file), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = FileError(path, "not a regular file");
        Close();
        return false;
    }
    m_path = path;
    // The size is taken from the opened file, so it matches the bytes the reads will return.
    m_size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

void CPieceSender::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

long CPieceSender::SendNextPiece(CTransferLink& link, std::string& error) {
    if (!m_file) return 0;
    const std::size_t n = std::fread(m_piece.data(), 1, m_piece.size(), m_file);
    // A short read is the end of the file unless the stream's error flag says otherwise.
    if (n < m_piece.size() && std::ferror(m_file)) {
        error = FileError(m_path, std::strerror(errno));
        return -1;
    }
    // Zero tells the caller there is nothing more to send; an unopened sender answers the same.
    if (n == 0) return 0;
    if (!link.Write(m_piece.data(), static_cast<int>(n))) {
        error = FileError(m_path, "the sensor link did not take the data");
        return -1;
    }
    WaitWhileWriting(link);
    // m_sent counts only pieces the link took, so after a failure it still shows what really went
    // out.
    m_sent += n;
    return static_cast<long>(n);
}

std::int64_t CBlockPosition::Extend(std::int64_t position) {
    std::int64_t p = position;
    while (p < m_highest) p += 0x10000;
    m_highest = p;
    return p;
}

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size, std::string& error) {
    if (path.empty()) {
        error = FileError(path, "no file name");
        return false;
    }
    // The bytes go to a sibling file first and replace the target only through the rename once all
    // are written and synced.
    const std::string temporary = path + ".tmp~";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = FileError(path, std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    bool good = true;
    while (good && done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        // A write interrupted by a signal is tried again rather than failing the save.
        if (n < 0 && errno == EINTR) continue;
        // A write that takes zero bytes also ends the loop, as a failure, so it can never spin.
        good = n > 0;
        if (good) done += static_cast<std::size_t>(n);
    }
    good = good && ::fsync(fd) == 0;
    // errno is kept before close, which may overwrite it, so a write or fsync failure reports its
    // own cause.
    const int savedErrno = errno;
    good = ::close(fd) == 0 && good;
    if (good && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    // A failed rename reports the rename's errno; an earlier failure reports the saved one. The
    // temporary file is removed in both cases.
    error = FileError(path, std::strerror(good ? errno : savedErrno));
    ::unlink(temporary.c_str());
    return false;
}

bool CopyWholeFile(const std::string& from, const std::string& to, std::string& error) {
    // Only a regular file is copied, the same rule the piece sender keeps.
    if (!IsRegularFile(from, error)) return false;
    std::ifstream in(from, std::ios::binary);
    if (!in) {
        error = FileError(from, std::strerror(errno));
        return false;
    }
    // The whole source is read into memory before anything is written, so the size of a copy is
    // bounded by memory.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = FileError(from, "read error");
        return false;
    }
    return WriteWholeFile(to, bytes.data(), bytes.size(), error);
}
