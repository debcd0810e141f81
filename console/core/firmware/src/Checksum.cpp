#include "firmware/Checksum.h"

#include <memory>
#include <new>
#include <sys/types.h>
#include <zlib.h>

std::uint32_t CChecksum::Compute(std::FILE* file, std::int32_t offset) {
    constexpr std::size_t kPieceSize = 64 * 1024;
    if (file == nullptr || offset < 0) return 0;
    // Always from the offset, also for 0: the caller may have read the file
    // (its size, say) before.
    if (fseeko(file, offset, SEEK_SET) != 0) return 0;
    std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[kPieceSize]);
    if (!piece) return 0;
    // zlib's crc32 inverts on entry and exit, so it carries the complemented
    // register: starting from 0 equals starting the register at 0xFFFFFFFF.
    uLong crc = crc32(0L, Z_NULL, 0);
    for (;;) {
        const std::size_t got = std::fread(piece.get(), 1, kPieceSize, file);
        if (got == 0) break;
        crc = crc32(crc, piece.get(), static_cast<uInt>(got));
    }
    register_ = ~static_cast<std::uint32_t>(crc);
    return register_;
}
