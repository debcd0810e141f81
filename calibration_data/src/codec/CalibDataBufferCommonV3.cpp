#include "codec/CalibDataBufferCommonV3.h"

#include <cstring>

#include <boost/crc.hpp>

namespace quorra_codec {

float BitsToFloat(std::uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::uint32_t FloatBits(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

}  // namespace quorra_codec

const char CalibDataBufferCommonV3::magic[14] = {'V', '&', 'M', '_', 'C', 'A', 'L',
                                                 'I', 'B', '_', 'D', 'A', 'T', 'A'};

CalibDataBufferCommonV3::~CalibDataBufferCommonV3() = default;

std::uint32_t CalibDataBufferCommonV3::Checksum(const void* data, std::size_t size) {
    // Reflected CRC-32 with initial register 0xFFFFFFFF and no final XOR; the
    // template's table is built once.
    boost::crc_optimal<32, 0x04C11DB7, 0xFFFFFFFF, 0, true, true> crc;
    if (data != nullptr) crc.process_bytes(data, size);
    return crc.checksum();
}

std::int32_t CalibDataBufferCommonV3::CheckHeader(const unsigned char* buffer, std::size_t size,
                                                  char revision) {
    if (buffer == nullptr || size < minimumSize) return headerTooShort;
    if (std::memcmp(buffer, magic, magicSize) != 0) return headerBadMagic;
    if (static_cast<char>(buffer[versionOffset]) != version) return headerBadVersion;
    if (static_cast<char>(buffer[revisionOffset]) != revision) return headerBadRevision;
    const std::int32_t total = quorra_codec::LoadI32(buffer + totalLengthOffset);
    if (total < 0 || static_cast<std::uint64_t>(total) > size) return headerBadLength;
    if (Checksum(buffer, static_cast<std::size_t>(total)) != 0) return headerBadChecksum;
    return headerValid;
}
