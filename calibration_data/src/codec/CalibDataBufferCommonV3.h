#pragma once
// Framing shared by the version 3.0 and 3.1 buffers: a 20-byte header (magic,
// version, revision, total length), a chain of tagged records, each with the
// absolute offset of the next one, and a CRC-32 trailer. Little-endian.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "quorra/QuorraExport.h"

class QUORRA_API CalibDataBufferCommonV3 {
public:
    virtual ~CalibDataBufferCommonV3();

    static constexpr char version = '3';
    static constexpr char revision30 = '0';
    static constexpr char revision31 = '1';
    static const char magic[14];  // "V&M_CALIB_DATA", no terminator
    static constexpr std::size_t magicSize = 14;
    static constexpr std::size_t headerSize = 20;
    static constexpr std::size_t trailerSize = 4;
    static constexpr std::size_t minimumSize = 32;  // shorter buffers are refused unread
    static constexpr std::size_t versionOffset = 14;
    static constexpr std::size_t revisionOffset = 15;
    static constexpr std::size_t totalLengthOffset = 16;

    // Record tags.
    enum Tag : std::int32_t {
        tagSensorId = 0,
        tagCalInfo = 10,
        tagCalInfoExt = 11,
        tagZeroOffsets = 20,
        tagDiodePar = 30,
        tagMiscNum = 40,
        tagAbso = 50,
        tagAbsoFlt = 51,
        tagRefl = 60,
        tagTemp = 70,
        tagTempFlt = 71,
        tagLin = 80,
        tagLinFlt = 81,
        tagSPara = 90,
        tagNoise = 100,
        tagDither = 110,
        tagModelPar = 120,
        tagProperties = 130
    };

    // CRC-32 of the bytes without the final inversion (polynomial 0x04C11DB7,
    // reflected, register starting at 0xFFFFFFFF); a null buffer gives
    // 0xFFFFFFFF. Run over data followed by its own little-endian checksum it
    // gives 0.
    static std::uint32_t Checksum(const void* data, std::size_t size);

    // Results of CheckHeader, in the order the header is tested.
    enum HeaderCheck : std::int32_t {
        headerValid = 0,
        headerTooShort = 1,  // null buffer or fewer than 32 bytes
        headerBadMagic = 2,
        headerBadVersion = 3,
        headerBadRevision = 4,
        headerBadLength = 5,   // total length beyond the buffer, or negative
        headerBadChecksum = 6  // CRC over [0, total length) is not 0
    };
    static std::int32_t CheckHeader(const unsigned char* buffer, std::size_t size, char revision);
    // The MorvaneDLLError code of a failed header check (203 to 208).
    static std::int32_t HeaderErrorCode(std::int32_t check) { return 202 + check; }
};

namespace quorra_codec {

inline std::uint32_t LoadU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::int32_t LoadI32(const unsigned char* p) { return static_cast<std::int32_t>(LoadU32(p)); }
inline float BitsToFloat(std::uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
inline float LoadF32(const unsigned char* p) { return BitsToFloat(LoadU32(p)); }

inline void StoreU32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
std::uint32_t FloatBits(float v);

}  // namespace quorra_codec
