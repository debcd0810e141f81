#include "terminal/CommandFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CCommandFile::Open(const std::string& path) {
    Close();
    m_error.clear();
    // Opened without blocking so that a FIFO or device name cannot hang the
    // window; only regular files are read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const int error = fd < 0 ? errno : (S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        if (fd >= 0) ::close(fd);
        m_error = "'" + path + "': " + std::strerror(error);
        return false;
    }
    m_file = ::fdopen(fd, "rb");
    if (!m_file) {
        m_error = "'" + path + "': " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    return true;
}

bool CCommandFile::ReadLine(std::string& line) {
    line.clear();
    if (!m_file) return false;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(m_file)) != EOF) {
        any = true;
        if (c == '\n') return true;
        line += static_cast<char>(c);
    }
    return any;
}

void CCommandFile::Rewind() {
    if (m_file) std::rewind(m_file);
}

void CCommandFile::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}
