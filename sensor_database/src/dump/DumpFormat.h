#pragma once
// Building blocks of the database dump: value forms and the record block
// with its key lines. Lines end in CR LF; no blank follows a colon or comma.

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace vellix {
namespace dump {

constexpr const char* kEol = "\r\n";

// A double that prints a fixed text in place of NaN or an infinity. Every
// other value goes through a fresh stream with default settings, whatever
// the target stream's format.
struct MarkedNumber {
    double value;
    const char* nanText;
    const char* negInfText;
    const char* posInfText;
};

std::string DefaultFormatted(double value);

inline void WriteValue(std::ostream& os, bool value) { os << value; }
inline void WriteValue(std::ostream& os, std::int32_t value) { os << value; }
inline void WriteValue(std::ostream& os, std::uint32_t value) { os << value; }
inline void WriteValue(std::ostream& os, char value) { os << value; }
inline void WriteValue(std::ostream& os, double value) { os << value; }
void WriteValue(std::ostream& os, const std::string& value);
void WriteValue(std::ostream& os, const MarkedNumber& value);

template <typename It>
void WriteList(std::ostream& os, It first, It last);

template <typename T, std::size_t N>
void WriteValue(std::ostream& os, const std::array<T, N>& values) {
    WriteList(os, values.begin(), values.end());
}

template <typename T>
void WriteValue(std::ostream& os, const std::vector<T>& values) {
    WriteList(os, values.begin(), values.end());
}

template <typename A, typename B>
void WriteValue(std::ostream& os, const std::pair<A, B>& pair) {
    os << '[';
    WriteValue(os, pair.first);
    os << ',';
    WriteValue(os, pair.second);
    os << ']';
}

template <typename It>
void WriteList(std::ostream& os, It first, It last) {
    os << '[';
    for (It it = first; it != last; ++it) {
        if (it != first) os << ',';
        WriteValue(os, *it);
    }
    os << ']';
}

// One record block: an optional key line with the record's name, "{", one
// field line per field (comma-separated), "}" without a final line end.
class RecordBlock {
public:
    RecordBlock(std::ostream& os, const char* name, int indent);

    template <typename V>
    RecordBlock& Field(const char* key, const V& value) {
        StartField(key);
        WriteValue(m_os, value);
        return *this;
    }

    void End();

private:
    void StartField(const char* key);

    std::ostream& m_os;
    int m_indent;
    bool m_firstField = true;
};

// Blanks, a quoted key and a colon.
void WriteKey(std::ostream& os, int indent, const char* key);
void WriteIndent(std::ostream& os, int indent);

}  // namespace dump
}  // namespace vellix
