#pragma once
// The 16-byte unit of every sensor reply. Byte 0 is the type letter, byte 1
// the error code, byte 2 the state or parameter group, byte 3 the parameter;
// bytes 4..15 depend on the type. Multi-byte fields are little-endian, floats
// IEEE 754 single precision. The accessors read and write the bytes, so a
// block is plain data that can be copied from and to a byte stream.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

struct IO_BLOCK {
    static constexpr std::size_t kSize = 16;
    static constexpr int kMaxDataBytes = 9;  // 'B' blocks
    static constexpr int kTextLength = 10;   // 'T' blocks
    static constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;

    std::uint8_t bytes[kSize];

    static IO_BLOCK FromBytes(const void* source) {
        IO_BLOCK block;
        std::memcpy(block.bytes, source, kSize);
        return block;
    }
    static IO_BLOCK Make(char type) {
        IO_BLOCK block{};
        block.bytes[0] = static_cast<std::uint8_t>(type);
        return block;
    }

    // Common bytes.
    char Type() const { return static_cast<char>(bytes[0]); }
    std::uint8_t Error() const { return bytes[1]; }
    std::uint8_t State() const { return bytes[2]; }
    std::uint8_t Group() const { return bytes[2]; }
    std::uint8_t Param() const { return bytes[3]; }
    // 'A', 'P', 'a': index over bytes 2-3.
    std::uint16_t RecordIndex() const { return U16(2); }
    // 'B': block position, byte count and data.
    std::uint16_t BlockIndex() const { return U16(4); }
    std::uint8_t BlockCount() const { return bytes[6]; }
    const std::uint8_t* BlockData() const { return bytes + 7; }
    // 'T': piece index and ten characters (not terminated).
    std::int16_t TextIndex() const { return static_cast<std::int16_t>(U16(4)); }
    const char* TextChars() const { return reinterpret_cast<const char*>(bytes + 6); }

    std::uint16_t U16(std::size_t offset) const {
        return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
    }
    std::uint32_t U32(std::size_t offset) const {
        return static_cast<std::uint32_t>(bytes[offset]) |
               (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
               (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
    }
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    float Float(std::size_t offset) const {
        const std::uint32_t bits = U32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    bool IsUndefined(std::size_t offset) const { return U32(offset) == kUndefined; }

    void SetType(char type) { bytes[0] = static_cast<std::uint8_t>(type); }
    void SetError(std::uint8_t error) { bytes[1] = error; }
    void SetState(std::uint8_t state) { bytes[2] = state; }
    void SetGroup(std::uint8_t group) { bytes[2] = group; }
    void SetParam(std::uint8_t param) { bytes[3] = param; }
    void SetU16(std::size_t offset, std::uint16_t value) {
        bytes[offset] = static_cast<std::uint8_t>(value);
        bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void SetU32(std::size_t offset, std::uint32_t value) {
        for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void SetI32(std::size_t offset, std::int32_t value) { SetU32(offset, static_cast<std::uint32_t>(value)); }
    void SetFloat(std::size_t offset, float value) {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        SetU32(offset, bits);
    }
};

static_assert(sizeof(IO_BLOCK) == 16, "a reply block is 16 bytes");
static_assert(std::is_trivially_copyable<IO_BLOCK>::value, "reply blocks are copied as bytes");
static_assert(std::is_standard_layout<IO_BLOCK>::value, "reply blocks are copied as bytes");
