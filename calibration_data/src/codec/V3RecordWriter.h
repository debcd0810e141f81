#pragma once
// Writes the chain of tagged records of a version 3 buffer into a caller's
// destination: every write is checked against the capacity first (202), and
// beginning a record links the open record's next field to it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorra_codec {

// True when the text is well-formed UTF-8 (ASCII included).
bool IsUtf8(const std::string& text);

class V3RecordWriter {
public:
    // Starts behind the header, which is written last.
    void Start(unsigned char* destination, std::size_t capacity);

    void BeginRecord(std::int32_t tag);
    void WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }
    void WriteUInt32(std::uint32_t value);
    void WriteFloat(float value);
    // ISO-8859-1 bytes, NUL-padded to the next multiple of 4 (at least one NUL).
    void WritePaddedLatin1(const std::string& latin1);
    // Converts from UTF-8 to ISO-8859-1 first.
    void WritePaddedText(const std::string& utf8);
    // For the texts a data set keeps as the caller gave them (identity strings,
    // mnemonics), which the reader stores back unconverted: converted like
    // WritePaddedText when they are UTF-8, else written as they are, so that
    // ISO-8859-1 bytes are not dropped.
    void WritePaddedStoredText(const std::string& text);

    // Writes the header and the trailer; returns the total length.
    std::size_t Finish(char revision);

private:
    unsigned char* Reserve(std::uint64_t bytes);

    std::uint64_t m_capacity = 0;
    std::uint64_t m_position = 0;
    unsigned char* m_destination = nullptr;
    std::int64_t m_openNextField = -1;
};

}  // namespace quorra_codec
