#include "codec/CalibDataBufferCommonV3.h"

#include <cstring>

#include <libdeflate.h>

namespace quorra_codec {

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
    // libdeflate's crc32 is the standard CRC-32, which inverts the register on
    // entry and exit: starting it from 0 starts the register at 0xFFFFFFFF,
    // and one more inversion undoes the final one.
    if (data == nullptr) return 0xFFFFFFFFu;
    return ~libdeflate_crc32(0, data, size);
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
