/*
 * Writes the version 3 layout into a caller's buffer. Start places the cursor behind the header,
 * and BeginRecord and the Write calls append records through Reserve. Finish then fills in the
 * header and appends the checksum. Calls must follow that order, because each record's next field
 * is patched only when the following record begins.
 */
#include "codec/V3RecordWriter.h"

#include <algorithm>
#include <cstring>

#include <boost/locale/utf.hpp>

#include "model/QuorraErrors.h"
#include "codec/CalibDataBufferCommonV3.h"
#include "model/Charset.h"

namespace quorra_codec {

void V3RecordWriter::Start(unsigned char* destination, std::size_t capacity) {
    m_destination = destination;
    // With no destination the capacity is 0, so the first write throws bufferTooSmall instead of
    // writing through null.
    m_capacity = destination != nullptr ? capacity : 0;
    m_position = CalibDataBufferCommonV3::headerSize;
    m_openNextField = -1;
}

unsigned char* V3RecordWriter::Reserve(std::uint64_t bytes) {
    const std::uint64_t start = m_position;
    m_position += bytes;
    // The position moves before the check, so a write ending exactly at capacity passes and one
    // byte more throws.
    if (m_position > m_capacity) quorra_error::Throw(quorra_error::bufferTooSmall);
    return m_destination + start;
}

void V3RecordWriter::BeginRecord(std::int32_t tag) {
    if (m_openNextField >= 0) {
        // The reader loads next as a signed 32-bit value, so an offset above 0x7FFFFFFF is
        // refused.
        if (m_position > 0x7FFFFFFF) quorra_error::Throw(quorra_error::bufferTooSmall);
        StoreU32(m_destination + m_openNextField, static_cast<std::uint32_t>(m_position));
    }
    WriteInt32(tag);
    m_openNextField = static_cast<std::int64_t>(m_position);
    WriteUInt32(0);  // stays 0 in the last record
}

void V3RecordWriter::WriteUInt32(std::uint32_t value) { StoreU32(Reserve(4), value); }

void V3RecordWriter::WriteFloat(float value) { WriteUInt32(FloatBits(value)); }

void V3RecordWriter::WritePaddedLatin1(const std::string& latin1) {
    // A text ends at its first NUL: bytes behind it would be read as the next
    // field.
    const std::size_t length = std::min(latin1.find('\0'), latin1.size());
    // For example, 5 bytes pad to 8, 8 bytes pad to 12, and an empty text pads to 4.
    const std::uint64_t padded = (static_cast<std::uint64_t>(length) & ~std::uint64_t{3}) + 4;
    unsigned char* out = Reserve(padded);
    std::memcpy(out, latin1.data(), length);
    std::memset(out + length, 0, static_cast<std::size_t>(padded - length));
}

void V3RecordWriter::WritePaddedText(const std::string& utf8) {
    WritePaddedLatin1(quorra_charset::FromUtf8(utf8, quorra_charset::isoLatin1));
}

bool IsUtf8(const std::string& text) {
    namespace utf = boost::locale::utf;
    for (auto p = text.begin(); p != text.end();) {
        const utf::code_point c = utf::utf_traits<char>::decode(p, text.end());
        // For example, a lone ISO-8859-1 byte 0xE9 at the end decodes as incomplete, so the text
        // is written unconverted.
        if (c == utf::illegal || c == utf::incomplete) return false;
    }
    return true;
}

void V3RecordWriter::WritePaddedStoredText(const std::string& text) {
    if (IsUtf8(text))
        WritePaddedText(text);
    else
        WritePaddedLatin1(text);
}

std::size_t V3RecordWriter::Finish(char revision) {
    const std::uint64_t dataLength = m_position;
    const std::uint64_t total = dataLength + CalibDataBufferCommonV3::trailerSize;
    if (total > 0x7FFFFFFF) quorra_error::Throw(quorra_error::bufferTooSmall);

    // The header is written by rewinding the cursor; its bytes lie below dataLength, so Reserve
    // cannot fail here.
    m_position = 0;
    unsigned char* header = Reserve(CalibDataBufferCommonV3::headerSize);
    std::memcpy(header, CalibDataBufferCommonV3::magic, CalibDataBufferCommonV3::magicSize);
    header[CalibDataBufferCommonV3::versionOffset] =
        static_cast<unsigned char>(CalibDataBufferCommonV3::version);
    header[CalibDataBufferCommonV3::revisionOffset] = static_cast<unsigned char>(revision);
    StoreU32(header + CalibDataBufferCommonV3::totalLengthOffset, static_cast<std::uint32_t>(total));
    m_position = dataLength;

    // The checksum covers the header too, so the header must be filled in before the checksum is
    // computed.
    const std::uint32_t crc =
        CalibDataBufferCommonV3::Checksum(m_destination, static_cast<std::size_t>(dataLength));
    WriteUInt32(crc);
    return static_cast<std::size_t>(m_position);
}

}  // namespace quorra_codec
