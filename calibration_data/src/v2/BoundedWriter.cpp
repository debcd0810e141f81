/*
 * Writes little-endian words and padded texts through Reserve, which throws bufferTooSmall before
 * any byte would pass the capacity. Start must come first; a null destination gets capacity 0, so
 * every later write throws.
 */
#include "v2/BoundedWriter.h"

#include <algorithm>
#include <cstring>

#include "codec/V3RecordWriter.h"
#include "model/Charset.h"
#include "model/QuorraErrors.h"

namespace quorra_v2 {

void BoundedWriter::Start(unsigned char* destination, std::size_t capacity) {
    m_destination = destination;
    m_capacity = destination != nullptr ? capacity : 0;
    m_position = 0;
}

unsigned char* BoundedWriter::Reserve(std::uint64_t bytes) {
    // Comparing with the remaining room avoids overflow in position plus bytes: capacity 8,
    // position 4 and 8 bytes gives room 4 and throws.
    if (bytes > m_capacity - std::min(m_position, m_capacity))
        quorra_error::Throw(quorra_error::bufferTooSmall);
    unsigned char* at = m_destination + m_position;
    m_position += bytes;
    return at;
}

void BoundedWriter::WriteUInt32(std::uint32_t value) {
    unsigned char* at = Reserve(4);
    for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void BoundedWriter::WriteFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    WriteUInt32(bits);
}

void BoundedWriter::WritePaddedLatin1(const std::string& latin1) {
    // A text ends at its first NUL: bytes behind it would be read as the next
    // text (a stock number's tail as an attribute).
    const std::size_t length = std::min(latin1.find('\0'), latin1.size());
    // Rounds down to a multiple of 4 and adds 4, so length 5 gives 8, length 4 gives 8 and length
    // 0 gives 4; at least one NUL always follows.
    const std::uint64_t padded = (static_cast<std::uint64_t>(length) & ~std::uint64_t{3}) + 4;
    unsigned char* out = Reserve(padded);
    std::memcpy(out, latin1.data(), length);
    std::memset(out + length, 0, static_cast<std::size_t>(padded - length));
}

void BoundedWriter::WritePaddedText(const std::string& utf8) {
    WritePaddedLatin1(quorra_charset::FromUtf8(utf8, quorra_charset::isoLatin1));
}

void BoundedWriter::WritePaddedStoredText(const std::string& text) {
    if (quorra_codec::IsUtf8(text))
        WritePaddedText(text);
    else
        WritePaddedLatin1(text);
}

}  // namespace quorra_v2
