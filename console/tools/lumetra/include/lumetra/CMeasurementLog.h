#pragma once
// The measurement log: one line per shown reading,
//   <sign><value>[e<exponent>] <unit> (<yy/mm/dd hh:mm:ss>.<ms>)
// A file that cannot be written is reported once and logging stops, so no
// line is lost without the user knowing.
#include <chrono>
#include <cstdio>
#include <string>

class CMeasurementLog {
public:
    CMeasurementLog() = default;
    ~CMeasurementLog() { Close(); }
    CMeasurementLog(const CMeasurementLog&) = delete;
    CMeasurementLog& operator=(const CMeasurementLog&) = delete;

    // Creates (or empties) the file; false with the reason in `error`.
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    const std::string& GetPath() const { return m_path; }
    // The file's name without its folder (for the window title).
    std::string GetFileName() const;

    // Writes one line; on a failure the log is closed and false returned
    // with the reason in `error`.
    bool Write(const std::string& line, std::string& error);

    // unit: 0 = W (the text gets "e<exponent>" unless it is 0), else the
    // unit text as shown.
    static std::string FormatLine(char sign, const std::string& valueText, int unit, int exponent,
                                  const std::string& unitText, std::chrono::system_clock::time_point when);

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
};
