#pragma once
// Writes little-endian words and padded texts into a caller's destination;
// every write is checked against the capacity first (202).

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorra_v2 {

class BoundedWriter {
public:
    void Start(unsigned char* destination, std::size_t capacity);
    void WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }
    void WriteUInt32(std::uint32_t value);
    void WriteFloat(float value);
    // ISO-8859-1 bytes, NUL-padded to the next multiple of 4 (at least one NUL).
    void WritePaddedLatin1(const std::string& latin1);
    // Converts from UTF-8 to ISO-8859-1 first.
    void WritePaddedText(const std::string& utf8);
    // Texts the set stores as the caller gave them: converted when they are
    // UTF-8, else written as they are.
    void WritePaddedStoredText(const std::string& text);
    std::uint64_t Position() const { return m_position; }

private:
    unsigned char* Reserve(std::uint64_t bytes);

    unsigned char* m_destination = nullptr;
    std::uint64_t m_capacity = 0;
    std::uint64_t m_position = 0;
};

}  // namespace quorra_v2
