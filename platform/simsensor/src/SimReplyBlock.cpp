/*
 * Builds simulated reply blocks byte by byte. Each block starts with a kind letter, an error byte
 * and two header bytes, and most carry a little-endian 32-bit value from offset 4. Text and binary
 * payloads are split over several blocks, with an index in bytes 4 and 5.
 */
#include "simsensor/SimReplyBlock.h"

#include <algorithm>
#include <cstring>

namespace simblock {
namespace {
SimBlock Head(char type, std::uint8_t error, std::uint8_t b2, std::uint8_t b3) {
    SimBlock b{};
    b[0] = static_cast<std::uint8_t>(type);
    b[1] = error;
    b[2] = b2;
    b[3] = b3;
    return b;
}
void Put32(SimBlock& b, std::size_t at, std::uint32_t v) {
    // Least significant byte first: 0x12345678 put at offset 4 gives bytes 4 to 7 as 78 56 34 12.
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t Bits(float f) {
    std::uint32_t v;
    // Copies the float's bit pattern unchanged, so 1.0f gives 0x3F800000.
    std::memcpy(&v, &f, 4);
    return v;
}
}  // namespace

SimBlock Response(std::uint8_t group, std::uint8_t parameter, std::uint8_t error) {
    return Head('R', error, group, parameter);
}

SimBlock FloatValue(std::uint8_t group, std::uint8_t parameter, float value) {
    SimBlock b = Head('L', 0, group, parameter);
    Put32(b, 4, Bits(value));
    return b;
}

SimBlock MaskValue(std::uint8_t group, std::uint8_t parameter, std::uint32_t value) {
    SimBlock b = Head('M', 0, group, parameter);
    Put32(b, 4, value);
    return b;
}

SimBlock IntValue(std::uint8_t group, std::uint8_t parameter, std::int32_t value) {
    SimBlock b = Head('N', 0, group, parameter);
    Put32(b, 4, static_cast<std::uint32_t>(value));
    return b;
}

std::vector<SimBlock> TextPieces(std::uint8_t group, std::uint8_t parameter, const std::string& text) {
    // An empty text is one empty piece, so that the reply still says "text".
    std::vector<SimBlock> blocks;
    // The index counts pieces, so 25 characters give pieces 0, 1 and 2 holding 10, 10 and 5
    // characters.
    for (std::size_t pos = 0, i = 0; pos < text.size() || i == 0; pos += 10, ++i) {
        SimBlock b = Head('T', 0, group, parameter);
        b[4] = static_cast<std::uint8_t>(i);
        b[5] = static_cast<std::uint8_t>(i >> 8);
        const std::size_t n = std::min<std::size_t>(10, text.size() - pos);
        std::memcpy(&b[6], text.data() + pos, n);
        blocks.push_back(b);
    }
    return blocks;
}

std::vector<SimBlock> BinaryBlocks(const std::vector<std::uint8_t>& data) {
    std::vector<SimBlock> blocks;
    // Empty data yields no blocks at all.
    for (std::size_t pos = 0; pos < data.size(); pos += 9) {
        SimBlock b = Head('B', 0, 0, 0);
        // Unlike text pieces, the index here is the byte offset: 20 bytes give blocks at 0, 9 and
        // 18, the last with a count of 2 in byte 6.
        b[4] = static_cast<std::uint8_t>(pos);
        b[5] = static_cast<std::uint8_t>(pos >> 8);
        const std::size_t n = std::min<std::size_t>(9, data.size() - pos);
        b[6] = static_cast<std::uint8_t>(n);
        std::memcpy(&b[7], data.data() + pos, n);
        blocks.push_back(b);
    }
    return blocks;
}

SimBlock Measurement(std::uint8_t state, std::uint8_t error, float value) {
    SimBlock b = Head('E', error, state, 0);
    Put32(b, 4, Bits(value));
    return b;
}

SimBlock StateReport(std::uint8_t state, std::uint8_t progressPercent) {
    // The progress percentage rides in the error byte.
    return Head('z', progressPercent, state, 0);
}

SimBlock ErrorReport(std::uint8_t error) { return Head('X', error, 0, 0); }
}  // namespace simblock
