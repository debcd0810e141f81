#include "terminal/CommandFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CFormat.h"
#include "CInterface.h"

bool CCommandFile::Open(const std::string& path) {
    Close();
    m_error.clear();
    m_path = path;
    m_lineNumber = 0;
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
    // No line of the file goes out when one of them cannot.
    if (const std::size_t longLine = FirstLongLine()) {
        RefuseLine(longLine);
        Close();
        return false;
    }
    std::rewind(m_file);
    return true;
}

std::size_t CCommandFile::FirstLongLine() {
    char chunk[65536];
    std::size_t number = 1;
    std::size_t length = 0;
    bool carriageReturn = false;
    bool passedOver = true;  // an empty line is
    for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, m_file)) > 0;) {
        for (std::size_t i = 0; i < got; ++i) {
            if (chunk[i] == '\n') {
                if (!passedOver && !FitsLine(length, carriageReturn)) return number;
                ++number;
                length = 0;
                carriageReturn = false;
                passedOver = true;
                continue;
            }
            if (length == 0) passedOver = IsPassedOverCommand(std::string_view(chunk + i, 1));
            ++length;
            carriageReturn = chunk[i] == '\r';
            // Beyond one more character a carriage return cannot save the line.
            if (!passedOver && length > m_maxLineLength + 1) return number;
        }
    }
    return passedOver || FitsLine(length, carriageReturn) ? 0 : number;
}

bool CCommandFile::FitsLine(std::size_t length, bool endsInCarriageReturn) const {
    return (endsInCarriageReturn ? length - 1 : length) <= m_maxLineLength;
}

void CCommandFile::RefuseLine(std::size_t number) {
    m_error =
        FormatC("'%s': line %zu is longer than %zu characters.", m_path.c_str(), number, m_maxLineLength);
}

bool CCommandFile::ReadLine(std::string& line) {
    line.clear();
    if (!m_file) return false;
    int c = 0;
    bool any = false;
    while ((c = std::getc(m_file)) != EOF) {
        any = true;
        if (c == '\n') break;
        // One character beyond the maximum is room for a carriage return.
        if (line.size() <= m_maxLineLength) {
            line += static_cast<char>(c);
            continue;
        }
        // A line that is not sent is cut; one to be sent has grown since
        // the file was opened.
        if (IsPassedOverCommand(line)) continue;
        RefuseLine(m_lineNumber + 1);
        line.clear();
        return false;
    }
    if (!any) return false;
    ++m_lineNumber;
    if (!IsPassedOverCommand(line) && !FitsLine(line.size(), !line.empty() && line.back() == '\r')) {
        RefuseLine(m_lineNumber);
        line.clear();
        return false;
    }
    return true;
}

void CCommandFile::Rewind() {
    if (m_file) std::rewind(m_file);
    m_lineNumber = 0;
}

void CCommandFile::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}
