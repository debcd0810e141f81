#pragma once
// Helpers shared by the firmware tests: fixture files, scratch folders and
// the time zone the DOS stamps are read in.

#include <cstdint>
#include <string>
#include <vector>

namespace firmware_test {

using Bytes = std::vector<std::uint8_t>;

std::string FixturePath(const std::string& name);
Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
Bytes ToBytes(const std::string& text);

// A fresh folder below the system's temporary folder, removed with everything in it.
class CScratchFolder {
public:
    CScratchFolder();
    ~CScratchFolder();
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Every file and folder below, relative, sorted.
    std::vector<std::string> List() const;

private:
    std::string m_path;
};

// Sets TZ for the lifetime of the object.
class CScopedTimeZone {
public:
    explicit CScopedTimeZone(const char* zone);
    ~CScopedTimeZone();
    CScopedTimeZone(const CScopedTimeZone&) = delete;
    CScopedTimeZone& operator=(const CScopedTimeZone&) = delete;

private:
    bool m_hadZone = false;
    std::string m_previous;
};

// 100 ns steps since 1601 for seconds since 1970, worked out by hand:
// 11644473600 seconds lie between the two epochs.
constexpr std::uint64_t FileTimeOf(std::int64_t unixSeconds) {
    return static_cast<std::uint64_t>(unixSeconds + 11644473600LL) * 10000000ULL;
}

// The contents the fixture script put into the archives.
Bytes AlphaBytes();
Bytes BetaBytes();
Bytes ImageOneBytes();

}  // namespace firmware_test
