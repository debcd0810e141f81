#include "firmware/Checksum.h"

#include <libdeflate.h>

#include <memory>
#include <new>
#include <sys/types.h>

std::uint32_t CChecksum::Compute(std::FILE* file, std::int32_t offset) {
    // Pieces this large go from the page cache straight into the buffer (the
    // stream's own buffer is bypassed) and stay in the processor's cache for
    // the CRC; a firmware image takes a few dozen reads.
    constexpr std::size_t kPieceSize = 1024 * 1024;
    if (file == nullptr || offset < 0) return 0;
    // Always from the offset, also for 0: the caller may have read the file
    // (its size, say) before.
    if (fseeko(file, offset, SEEK_SET) != 0) return 0;
    std::unique_ptr<unsigned char[]> piece(new (std::nothrow) unsigned char[kPieceSize]);
    if (!piece) return 0;
    // libdeflate's crc32 (the standard CRC-32, folded with carry-less
    // multiplication where the processor has it) inverts on entry and exit,
    // so it carries the complemented register: starting from 0 equals
    // starting the register at 0xFFFFFFFF.
    std::uint32_t crc = 0;
    for (;;) {
        const std::size_t got = std::fread(piece.get(), 1, kPieceSize, file);
        if (got == 0) break;
        crc = libdeflate_crc32(crc, piece.get(), got);
    }
    m_register = ~crc;
    return m_register;
}
