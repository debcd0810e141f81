#include "lumetra/CMeasurementLog.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}
}  // namespace

bool CMeasurementLog::Open(const std::string& path, std::string& error) {
    Close();
    m_file = std::fopen(path.c_str(), "w");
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
    if (unit == 0 && exponent != 0) line += "e" + std::to_string(exponent);
    line += ' ';
    line += unit == 0 ? std::string("W") : unitText;
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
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
