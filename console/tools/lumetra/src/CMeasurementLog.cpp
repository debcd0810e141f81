/*
 * Writes measurement lines to a file or FIFO. Open creates or truncates the target and keeps it as
 * a stdio stream, Write appends one ready line and flushes it, and Close ends it. FormatLine
 * builds each line from the display's sign, value text, exponent and unit, followed by a local
 * time stamp with milliseconds. A failed write closes the stream, so later writes return false
 * until Open succeeds again.
 */
#include "lumetra/CMeasurementLog.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace {
// Strips blanks only, not tabs; an empty or all-blank text gives an empty string.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
}  // namespace

bool CMeasurementLog::Open(const std::string& path, std::string& error) {
    // A second Open ends the stream of the first before it replaces it.
    Close();
    // Opened without waiting: a FIFO that nobody reads is refused at once
    // (ENXIO) instead of holding the window. Writes block again afterwards,
    // so a reader that is there gets every line.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd >= 0) {
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0 || !(m_file = ::fdopen(fd, "w"))) {
            // errno is kept across close, so the message names the failing fcntl or fdopen rather
            // than close.
            const int saved = errno;
            ::close(fd);
            errno = saved;
        }
    }
    // m_file is also null here when open itself failed, because Close cleared it.
    if (!m_file) {
        error = "Cannot create the log file " + path + ": " + std::strerror(errno);
        return false;
    }
    m_path = path;
    return true;
}

void CMeasurementLog::Close() {
    if (m_file) std::fclose(m_file);
    m_file = nullptr;
}

std::string CMeasurementLog::GetFileName() const {
    const auto slash = m_path.find_last_of('/');
    return slash == std::string::npos ? m_path : m_path.substr(slash + 1);
}

bool CMeasurementLog::Write(const std::string& line, std::string& error) {
    // With no file open it returns false and leaves error as it was.
    if (!m_file) return false;
    // Flushed per line: a full disk shows at once, not when the log closes.
    if (std::fputs(line.c_str(), m_file) >= 0 && std::fflush(m_file) == 0) return true;
    error = "Cannot write to the log file " + m_path + ": " + std::strerror(errno) + "\nLogging has stopped.";
    std::fclose(m_file);
    m_file = nullptr;
    return false;
}

std::string CMeasurementLog::FormatLine(char sign, const std::string& valueText, int unit, int exponent,
                                        const std::string& unitText,
                                        std::chrono::system_clock::time_point when) {
    std::string line(1, sign);
    line += Trim(valueText);
    // Only watt readings carry the exponent: value text "  12.345" with exponent -3 gives
    // "+12.345e-3 W", and with exponent 0 gives "+12.345 W".
    if (unit == 0 && exponent != 0) line += "e" + std::to_string(exponent);
    line += ' ';
    line += unit == 0 ? std::string("W") : unitText;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    // The milliseconds within the second, printed as three digits after the seconds.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%y/%m/%d %X", &local);
    char full[80];
    std::snprintf(full, sizeof full, "%s.%03d", stamp, static_cast<int>(millis));
    return line + " (" + full + ")\n";
}
