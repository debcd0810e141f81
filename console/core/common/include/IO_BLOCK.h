#pragma once
// The 16-byte unit of every sensor reply, as the console names it: plain
// bytes that are copied from and to a byte stream, with accessors that read
// and write them through the reply-block codec (usbio/ReplyBlock.h), which
// holds the layout of each block kind.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "usbio/ReplyBlock.h"

struct IO_BLOCK {
    static constexpr std::size_t kSize = replyblock::kSize;
    static constexpr int kMaxDataBytes = static_cast<int>(replyblock::kMaxDataBytes);  // 'B' blocks
    static constexpr int kTextLength = static_cast<int>(replyblock::kTextLength);      // 'T' blocks
    static constexpr std::uint32_t kUndefined = replyblock::kUndefined;

    std::uint8_t bytes[kSize];

    static IO_BLOCK FromBytes(const void* source) {
        IO_BLOCK block;
        std::memcpy(block.bytes, source, kSize);
        return block;
    }
    static IO_BLOCK Make(char type) {
        IO_BLOCK block{};
        block.SetType(type);
        return block;
    }

    // All fields of the block's kind at once.
    replyblock::Fields Decode() const { return replyblock::Decode(bytes); }

    // Common bytes.
    char Type() const { return static_cast<char>(bytes[replyblock::kKindAt]); }
    std::uint8_t Error() const { return bytes[replyblock::kErrorAt]; }
    std::uint8_t State() const { return bytes[replyblock::kGroupAt]; }
    std::uint8_t Group() const { return bytes[replyblock::kGroupAt]; }
    std::uint8_t Param() const { return bytes[replyblock::kParamAt]; }
    // 'A', 'P', 'a': index over bytes 2-3.
    std::uint16_t RecordIndex() const { return U16(replyblock::kRecordIndexAt); }
    // 'B': block position, byte count and data.
    std::uint16_t BlockIndex() const { return U16(replyblock::kPieceIndexAt); }
    std::uint8_t BlockCount() const { return bytes[replyblock::kCountAt]; }
    const std::uint8_t* BlockData() const { return bytes + replyblock::kDataAt; }
    // 'T': piece index and ten characters (not terminated).
    std::int16_t TextIndex() const { return static_cast<std::int16_t>(U16(replyblock::kPieceIndexAt)); }
    const char* TextChars() const { return reinterpret_cast<const char*>(bytes + replyblock::kTextAt); }

    std::uint16_t U16(std::size_t offset) const { return replyblock::ReadU16(bytes, offset); }
    std::uint32_t U32(std::size_t offset) const { return replyblock::ReadU32(bytes, offset); }
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    float Float(std::size_t offset) const { return replyblock::ReadFloat(bytes, offset); }
    bool IsUndefined(std::size_t offset) const { return U32(offset) == kUndefined; }

    void SetType(char type) { bytes[replyblock::kKindAt] = static_cast<std::uint8_t>(type); }
    void SetError(std::uint8_t error) { bytes[replyblock::kErrorAt] = error; }
    void SetState(std::uint8_t state) { bytes[replyblock::kGroupAt] = state; }
    void SetGroup(std::uint8_t group) { bytes[replyblock::kGroupAt] = group; }
    void SetParam(std::uint8_t param) { bytes[replyblock::kParamAt] = param; }
    void SetU16(std::size_t offset, std::uint16_t value) { replyblock::WriteU16(bytes, offset, value); }
    void SetU32(std::size_t offset, std::uint32_t value) { replyblock::WriteU32(bytes, offset, value); }
    void SetI32(std::size_t offset, std::int32_t value) { SetU32(offset, static_cast<std::uint32_t>(value)); }
    void SetFloat(std::size_t offset, float value) { replyblock::WriteFloat(bytes, offset, value); }
};

static_assert(sizeof(IO_BLOCK) == 16, "a reply block is 16 bytes");
static_assert(std::is_trivially_copyable<IO_BLOCK>::value, "reply blocks are copied as bytes");
static_assert(std::is_standard_layout<IO_BLOCK>::value, "reply blocks are copied as bytes");
