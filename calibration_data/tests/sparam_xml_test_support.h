#pragma once
// Helpers of the S-parameter exchange tests: fixtures, a temporary file, the
// outside tools (xmllint, the Python reader in tools/) and exact comparison
// of doubles (NaN by its sign, everything else bit for bit).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <streambuf>
#include <string>

#include "model_test_support.h"
#include "quorra/Quorra.h"

namespace sparamtest {

inline std::string TestDataFolder() {
    const char* folder = std::getenv("QUORRA_TEST_DATA");
    return folder != nullptr ? folder : "calibration_data/tests/data";
}

inline std::string ReadFixture(const std::string& name) {
    const std::string path = TestDataFolder() + "/sparam/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file in the temporary folder, removed again at the end of the test.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        std::string pattern = (std::filesystem::temp_directory_path() / "sparam-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            close(fd);
        }
        m_path = pattern;
        std::ofstream(m_path, std::ios::binary) << content;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() { std::remove(m_path.c_str()); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

inline std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Runs a command line and returns what it printed; 'status' gets its exit status.
inline std::string Run(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return output;
    }
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    status = pclose(pipe);
    return output;
}

// What the independent Python reader finds in the document.
inline std::string ReadWithPython(const std::string& document) {
    TempFile file(document);
    int status = 0;
    const std::string output =
        Run("python3 " + Quoted(TestDataFolder() + "/../tools/sparam_read.py") + " " + Quoted(file.Path()),
            status);
    EXPECT_EQ(status, 0) << output;
    return output;
}

inline bool IsWellFormed(const std::string& document) {
    TempFile file(document);
    int status = 0;
    const std::string output = Run("xmllint --noout " + Quoted(file.Path()) + " 2>&1", status);
    EXPECT_EQ(output, "");
    return status == 0;
}

// The 16 hexadecimal digits of a double's IEEE 754 bits, as the reader prints them.
inline std::string Bits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
    return text;
}

// Exact equality: NaN equals NaN of the same sign, anything else by its bits
// (so 0 and -0 differ).
inline ::testing::AssertionResult SameDouble(double expected, double actual) {
    const bool same = std::isnan(expected)
                          ? std::isnan(actual) && std::signbit(expected) == std::signbit(actual)
                          : Bits(expected) == Bits(actual);
    if (same) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << Bits(expected) << " (" << expected << "), got "
                                         << Bits(actual) << " (" << actual << ")";
}

// A stream buffer that fails as an exhausted heap would, in both directions.
struct ExhaustedHeapBuffer : std::streambuf {
    int_type overflow(int_type) override { throw std::bad_alloc(); }
    int_type underflow() override { throw std::bad_alloc(); }
};

inline std::string Exported(const CQuorra& set) {
    std::ostringstream out;
    set.ExportSPara(out);
    return out.str();
}

inline void Import(CQuorra& set, const std::string& document) {
    std::istringstream in(document);
    set.ImportSPara(in);
}

}  // namespace sparamtest
