/*
 * Describes each reply block kind by its letter, the payload it carries and how its 32-bit words
 * are read, and converts between raw blocks and a Fields structure with little-endian helpers.
 * Encode and Decode use the same layout, chosen by the payload of the kind, so a block encoded
 * from Fields decodes back to those fields for the parts its kind holds. Builder functions make
 * the common blocks, and ReplyCollector gathers text, binary and value pieces until a response
 * block closes a reply.
 */
#include "usbio/ReplyBlock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace replyblock {

const std::vector<Kind>& Kinds() {
    // Built once on first use; lookups scan it in order.
    static const std::vector<Kind> kinds = {
        {'A', Payload::Record, Word::Float, "indexed record of up to three values"},
        {'B', Payload::Binary, Word::None, "one block of a binary transfer"},
        {'E', Payload::ThreeValues, Word::Float, "measurement result"},
        {'F', Payload::ThreeValues, Word::Mask, "three raw words of a group"},
        {'L', Payload::Value, Word::Float, "value of a parameter (float)"},
        {'M', Payload::Value, Word::Mask, "value of a parameter (bit pattern)"},
        {'N', Payload::Value, Word::Int, "value of a parameter (integer)"},
        {'P', Payload::Record, Word::Float, "indexed record of up to three values"},
        {'R', Payload::None, Word::None, "command response"},
        {'T', Payload::Text, Word::None, "one piece of a text reply"},
        {'U', Payload::ThreeValues, Word::Float, "float parameter with its limits"},
        {'V', Payload::ThreeValues, Word::Mask, "bit-mask parameter with its enable masks"},
        {'W', Payload::ThreeValues, Word::Int, "integer parameter with its limits"},
        {'X', Payload::None, Word::None, "error report"},
        {'Z', Payload::None, Word::None, "state and error report"},
        {'a', Payload::Record, Word::Float, "indexed record of up to three values"},
        {'e', Payload::ThreeValues, Word::Float, "result record with progress"},
        {'z', Payload::None, Word::None, "state report"},
    };
    return kinds;
}

const Kind* FindKind(char letter) {
    const auto& kinds = Kinds();
    const auto it =
        std::find_if(kinds.begin(), kinds.end(), [&](const Kind& k) { return k.letter == letter; });
    // An unknown letter gives nullptr, and PayloadOf then treats the block as carrying no payload.
    return it == kinds.end() ? nullptr : &*it;
}

std::uint16_t ReadU16(const std::uint8_t* block, std::size_t at) {
    // Bytes 0x34, 0x12 read as 0x1234.
    return static_cast<std::uint16_t>(block[at] | (block[at + 1] << 8));
}

std::uint32_t ReadU32(const std::uint8_t* block, std::size_t at) {
    return static_cast<std::uint32_t>(block[at]) | (static_cast<std::uint32_t>(block[at + 1]) << 8) |
           (static_cast<std::uint32_t>(block[at + 2]) << 16) |
           (static_cast<std::uint32_t>(block[at + 3]) << 24);
}

float ReadFloat(const std::uint8_t* block, std::size_t at) { return FloatOfBits(ReadU32(block, at)); }

void WriteU16(std::uint8_t* block, std::size_t at, std::uint16_t value) {
    block[at] = static_cast<std::uint8_t>(value);
    block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void WriteU32(std::uint8_t* block, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WriteFloat(std::uint8_t* block, std::size_t at, float value) { WriteU32(block, at, BitsOfFloat(value)); }

float FloatOfBits(std::uint32_t bits) {
    // memcpy reinterprets the bits without breaking aliasing rules.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t BitsOfFloat(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool Fields::operator==(const Fields& other) const {
    return kind == other.kind && error == other.error && group == other.group && param == other.param &&
           index == other.index && words == other.words && text == other.text && data == other.data;
}

namespace {
Payload PayloadOf(char letter) {
    const Kind* kind = FindKind(letter);
    return kind ? kind->payload : Payload::None;
}

// Text, Binary and None payloads have no 32-bit words.
std::size_t WordCount(Payload payload) {
    switch (payload) {
    case Payload::Value:
        return 1;
    case Payload::ThreeValues:
    case Payload::Record:
        return 3;
    default:
        return 0;
    }
}
}  // namespace

Fields Decode(const std::uint8_t* block) {
    Fields f;
    f.kind = static_cast<char>(block[kKindAt]);
    f.error = block[kErrorAt];
    const Payload payload = PayloadOf(f.kind);
    // Record kinds carry a 16-bit index in place of group and parameter.
    if (payload == Payload::Record) {
        f.index = ReadU16(block, kRecordIndexAt);
    } else {
        f.group = block[kGroupAt];
        f.param = block[kParamAt];
    }
    for (std::size_t i = 0; i < WordCount(payload); ++i) f.words[i] = ReadU32(block, kWordAt[i]);
    if (payload == Payload::Text) {
        f.index = ReadU16(block, kPieceIndexAt);
        const char* chars = reinterpret_cast<const char*>(block + kTextAt);
        // strnlen stops at the first zero byte or at the field length, so a full field with no
        // terminator is kept whole.
        f.text.assign(chars, strnlen(chars, kTextLength));
    } else if (payload == Payload::Binary) {
        f.index = ReadU16(block, kPieceIndexAt);
        // The data field holds nine bytes; a larger count reads those nine.
        const std::size_t count = std::min<std::size_t>(block[kCountAt], kMaxDataBytes);
        f.data.assign(block + kDataAt, block + kDataAt + count);
    }
    return f;
}

Block Encode(const Fields& f) {
    // The block starts zeroed, so unused fields and text padding are zero.
    Block b{};
    b[kKindAt] = static_cast<std::uint8_t>(f.kind);
    b[kErrorAt] = f.error;
    const Payload payload = PayloadOf(f.kind);
    if (payload == Payload::Record) {
        WriteU16(b.data(), kRecordIndexAt, f.index);
    } else {
        b[kGroupAt] = f.group;
        b[kParamAt] = f.param;
    }
    for (std::size_t i = 0; i < WordCount(payload); ++i) WriteU32(b.data(), kWordAt[i], f.words[i]);
    if (payload == Payload::Text) {
        WriteU16(b.data(), kPieceIndexAt, f.index);
        // Longer text is cut to the field length; shorter text leaves zero bytes, where Decode
        // stops.
        std::memcpy(&b[kTextAt], f.text.data(), std::min(f.text.size(), kTextLength));
    } else if (payload == Payload::Binary) {
        WriteU16(b.data(), kPieceIndexAt, f.index);
        const std::size_t count = std::min(f.data.size(), kMaxDataBytes);
        b[kCountAt] = static_cast<std::uint8_t>(count);
        std::copy_n(f.data.begin(), count, &b[kDataAt]);
    }
    return b;
}

namespace {
// For Record kinds Encode ignores group and parameter.
Fields Head(char kind, std::uint8_t error, std::uint8_t group, std::uint8_t parameter) {
    Fields f;
    f.kind = kind;
    f.error = error;
    f.group = group;
    f.param = parameter;
    return f;
}

// Only word 0 is set; the other words stay zero and only three-word kinds encode them.
Block WithWord(Fields f, std::uint32_t word) {
    f.words[0] = word;
    return Encode(f);
}
}  // namespace

Block Response(std::uint8_t group, std::uint8_t parameter, std::uint8_t error) {
    return Encode(Head('R', error, group, parameter));
}

Block FloatValue(std::uint8_t group, std::uint8_t parameter, float value) {
    return WithWord(Head('L', 0, group, parameter), BitsOfFloat(value));
}

Block MaskValue(std::uint8_t group, std::uint8_t parameter, std::uint32_t value) {
    return WithWord(Head('M', 0, group, parameter), value);
}

Block IntValue(std::uint8_t group, std::uint8_t parameter, std::int32_t value) {
    // A negative value is stored as its two's complement bits.
    return WithWord(Head('N', 0, group, parameter), static_cast<std::uint32_t>(value));
}

std::vector<Block> TextPieces(std::uint8_t group, std::uint8_t parameter, const std::string& text) {
    std::vector<Block> blocks;
    // The i == 0 test makes empty text still give one block with piece index 0; text one character
    // over the field length gives pieces 0 and 1.
    for (std::size_t pos = 0, i = 0; pos < text.size() || i == 0; pos += kTextLength, ++i) {
        Fields f = Head('T', 0, group, parameter);
        f.index = static_cast<std::uint16_t>(i);
        f.text = text.substr(pos, kTextLength);
        blocks.push_back(Encode(f));
    }
    return blocks;
}

std::vector<Block> BinaryBlocks(const std::vector<std::uint8_t>& data) {
    std::vector<Block> blocks;
    // Empty data gives no blocks.
    for (std::size_t pos = 0; pos < data.size(); pos += kMaxDataBytes) {
        Fields f = Head('B', 0, 0, 0);
        // The index is the byte offset of the piece, so the second block carries kMaxDataBytes,
        // cut to 16 bits.
        f.index = static_cast<std::uint16_t>(pos);
        const std::size_t n = std::min(kMaxDataBytes, data.size() - pos);
        f.data.assign(data.begin() + static_cast<std::ptrdiff_t>(pos),
                      data.begin() + static_cast<std::ptrdiff_t>(pos + n));
        blocks.push_back(Encode(f));
    }
    return blocks;
}

Block Measurement(std::uint8_t state, std::uint8_t error, float value) {
    // The state goes into the group slot.
    return WithWord(Head('E', error, state, 0), BitsOfFloat(value));
}

Block StateReport(std::uint8_t state, std::uint8_t progressPercent) {
    // The progress percentage travels in the error byte.
    return Encode(Head('z', progressPercent, state, 0));
}

Block ErrorReport(std::uint8_t error) { return Encode(Head('X', error, 0, 0)); }

// Only the three single-value kinds give text; every other kind gives an empty string.
std::string ValueText(const Fields& f) {
    char text[32];
    switch (f.kind) {
    case 'L':
        std::snprintf(text, sizeof text, "%g", static_cast<double>(f.Float(0)));
        return text;
    case 'N':
        std::snprintf(text, sizeof text, "%d", static_cast<int>(f.Int(0)));
        return text;
    case 'M':
        std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(f.words[0]));
        return text;
    default:
        return {};
    }
}

// Returns true only for a response block, which ends the open reply and hands it over; every other
// kind not listed, such as measurements and error reports, is dropped.
bool ReplyCollector::Take(const std::uint8_t* block, Reply& reply) {
    const Fields f = Decode(block);
    switch (f.kind) {
    case 'T':
        m_open.text += f.text;
        m_open.hasText = true;
        return false;
    case 'B':
        m_open.binary.append(f.data.begin(), f.data.end());
        m_open.hasBinary = true;
        return false;
    case 'L':
    case 'N':
    case 'M':
        // Successive values are appended to the text with no separator.
        m_open.text += ValueText(f);
        m_open.hasText = true;
        return false;
    case 'R':
        m_open.error = f.error;
        reply = std::move(m_open);
        // The moved-from reply is reset so the next reply starts empty.
        m_open = Reply{};
        return true;
    default:  // progress and state reports
        return false;
    }
}

}  // namespace replyblock
