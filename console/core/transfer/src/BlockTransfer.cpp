#include "transfer/BlockTransfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "suite/FileIO.h"

namespace {
std::string FileError(const std::string& path, const std::string& reason) {
    return "'" + path + "': " + reason;
}
}  // namespace

std::string FormatBlockHeader(std::uint64_t size) {
    const std::string digits = std::to_string(size);
    return "CAL:DATA #" + std::to_string(digits.size()) + digits;
}

void WaitWhileWriting(CTransferLink& link) {
    while (link.IsWriting()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

CPieceSender::~CPieceSender() { Close(); }

bool CPieceSender::Open(const std::string& path, std::string& error) {
    Close();
    m_sent = 0;
    m_size = 0;
    // A FIFO or device would block or never end: only regular files are sent.
    int fd = -1;
    const suite::FileResult opened = suite::OpenRegularFile(path.c_str(), fd);
    if (!opened) {
        error = FileError(path, opened.Text());
        return false;
    }
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        error = FileError(path, std::strerror(errno));
        ::close(fd);
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        error = FileError(path, std::strerror(errno));
        Close();
        return false;
    }
    m_path = path;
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
    if (n < m_piece.size() && std::ferror(m_file)) {
        error = FileError(m_path, std::strerror(errno));
        return -1;
    }
    if (n == 0) return 0;
    if (!link.Write(m_piece.data(), static_cast<int>(n))) {
        error = FileError(m_path, "the sensor link did not take the data");
        return -1;
    }
    WaitWhileWriting(link);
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
    const suite::FileResult written = suite::WriteFileAtomically(path.c_str(), data, size);
    if (!written) error = FileError(path, written.Text());
    return static_cast<bool>(written);
}

bool CopyWholeFile(const std::string& from, const std::string& to, std::string& error) {
    std::vector<std::uint8_t> bytes;
    const suite::FileResult read = suite::ReadWholeFile(from.c_str(), bytes);
    if (!read) {
        error = FileError(from, read.Text());
        return false;
    }
    return WriteWholeFile(to, bytes.data(), bytes.size(), error);
}
