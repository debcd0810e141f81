/*
 * Supplies the file, folder and time-zone helpers the firmware zip tests share. FixturePath
 * resolves a fixture name against an environment override or a compiled-in folder, and ReadBytes
 * and WriteBytes move whole files as byte vectors, throwing on failure. CScratchFolder creates a
 * unique temporary folder with mkdtemp and deletes it recursively on destruction. CScopedTimeZone
 * sets TZ and later restores the earlier value, or its absence, calling tzset each time so
 * local-time conversions follow. The three generators rebuild the expected contents of archive
 * items, so tests can compare unpacked data with them.
 */
#include "firmware_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace firmware_test {

std::string FixturePath(const std::string& name) {
    // When the environment variable is set it takes precedence over FIRMWARE_TEST_DATA_DIR, so
    // fixtures can be moved without a rebuild.
    const char* folder = std::getenv("FIRMWARE_TEST_DATA");
    if (folder == nullptr) folder = FIRMWARE_TEST_DATA_DIR;
    return std::string(folder) + "/" + name;
}

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    // istreambuf_iterator copies every byte unformatted, so whitespace and zero bytes survive.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked after the write, so a failure to open and a failure to write both
    // throw.
    if (!out) throw std::runtime_error("cannot write " + path);
}

Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

CScratchFolder::CScratchFolder() {
    std::string pattern = (fs::temp_directory_path() / "firmware-test-XXXXXX").string();
    // mkdtemp replaces the trailing six X's in place, which is why the pattern is a writable
    // string and is kept afterwards as the path.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

CScratchFolder::~CScratchFolder() {
    std::error_code ignored;
    // Owner permissions are added first so that remove_all can enter and empty folders a test made
    // read-only. Errors are ignored because a destructor must not throw.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

std::vector<std::string> CScratchFolder::List() const {
    std::vector<std::string> names;
    // The iteration is recursive, so folders appear alongside their contents at every depth, for
    // example "Sub" and "Sub/Beta.TXT".
    for (const auto& entry : fs::recursive_directory_iterator(m_path))
        names.push_back(fs::relative(entry.path(), m_path).string());
    // Sorting makes comparisons with expected lists independent of the directory iteration order.
    std::sort(names.begin(), names.end());
    return names;
}

CScopedTimeZone::CScopedTimeZone(const char* zone) {
    // The code records whether TZ existed at all, because the destructor must restore an unset TZ
    // with unsetenv rather than set it to some value.
    if (const char* previous = std::getenv("TZ")) {
        m_hadZone = true;
        m_previous = previous;
    }
    setenv("TZ", zone, 1);
    // tzset makes the C library reread TZ. Without it, local-time conversions could keep the old
    // zone.
    tzset();
}

CScopedTimeZone::~CScopedTimeZone() {
    if (m_hadZone)
        setenv("TZ", m_previous.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

Bytes AlphaBytes() {
    Bytes bytes;
    // Four rounds of the values 0 to 255 give 1024 bytes, the size the tests expect for alpha.bin.
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<std::uint8_t>(i));
    return bytes;
}

Bytes BetaBytes() {
    std::string text;
    char line[32];
    for (int i = 0; i < 500; ++i) {
        std::snprintf(line, sizeof line, "firmware line %04d\n", i);
        text += line;
    }
    return ToBytes(text);
}

Bytes ImageOneBytes() {
    Bytes bytes;
    // This produces 5000 bytes: i=0 gives 3 and i=1 gives 10, wrapping through & 0xFF. The result
    // is neither constant nor sorted, so misplaced bytes show.
    for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<std::uint8_t>((i * 7 + 3) & 0xFF));
    return bytes;
}

}  // namespace firmware_test
