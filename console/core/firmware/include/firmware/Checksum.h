#pragma once
// Checksum of a firmware payload as the boot loader verifies it: the CRC-32
// register (reflected polynomial 0xEDB88320) without the final inversion,
// i.e. the bitwise NOT of the standard CRC-32 of the same bytes.

#include <cstdint>
#include <cstdio>

class CChecksum {
public:
    virtual ~CChecksum() = default;
    // Over the file from offset to its end, wherever the file stood before.
    // 0 when the offset is negative, the seek fails or no buffer could be had.
    std::uint32_t Compute(std::FILE* file, std::int32_t offset);

private:
    std::uint32_t m_register = 0xFFFFFFFFU;
};
