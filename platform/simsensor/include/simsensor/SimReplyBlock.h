#pragma once
// The sensor's 16-byte reply blocks, encoded byte by byte (little-endian):
// byte 0 type letter, 1 error (or progress), 2 state or group, 3 parameter,
// 4..15 payload by type.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

using SimBlock = std::array<std::uint8_t, 16>;

namespace simblock {
SimBlock Response(std::uint8_t group, std::uint8_t parameter, std::uint8_t error);    // 'R'
SimBlock FloatValue(std::uint8_t group, std::uint8_t parameter, float value);         // 'L'
SimBlock MaskValue(std::uint8_t group, std::uint8_t parameter, std::uint32_t value);  // 'M'
SimBlock IntValue(std::uint8_t group, std::uint8_t parameter, std::int32_t value);    // 'N'
// 'T' pieces of ten characters, indexed 0, 1, 2, ... (an empty text is one empty piece)
std::vector<SimBlock> TextPieces(std::uint8_t group, std::uint8_t parameter, const std::string& text);
// 'B' blocks at positions 0, 9, 18, ... (16-bit), up to nine bytes each.
std::vector<SimBlock> BinaryBlocks(const std::vector<std::uint8_t>& data);
SimBlock Measurement(std::uint8_t state, std::uint8_t error, float value);  // 'E'
SimBlock StateReport(std::uint8_t state, std::uint8_t progressPercent);     // 'z'
SimBlock ErrorReport(std::uint8_t error);                                   // 'X'
}  // namespace simblock
