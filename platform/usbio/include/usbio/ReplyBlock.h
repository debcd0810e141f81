#pragma once
// The sensor's 16-byte reply blocks: the table of block kinds, the fields of
// each kind, and their encoding both ways. Byte 0 is the kind letter, byte 1
// the error code (the progress for 'e' and 'z'), byte 2 the state or the
// parameter group, byte 3 the parameter; bytes 4..15 carry the kind's
// payload. Multi-byte fields are little-endian, floats IEEE 754 single
// precision. The sensor side (the simulated sensor) encodes; the console,
// Ostrel and our VISA library decode.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace replyblock {

constexpr std::size_t kSize = 16;
using Block = std::array<std::uint8_t, kSize>;

// Where the fields lie.
constexpr std::size_t kKindAt = 0;
constexpr std::size_t kErrorAt = 1;
constexpr std::size_t kGroupAt = 2;  // also the state
constexpr std::size_t kParamAt = 3;
constexpr std::size_t kRecordIndexAt = 2;  // 'A', 'P', 'a': over group and parameter
constexpr std::size_t kWordAt[3] = {4, 8, 12};
constexpr std::size_t kPieceIndexAt = 4;  // 'B' and 'T'
constexpr std::size_t kCountAt = 6;       // 'B'
constexpr std::size_t kDataAt = 7;        // 'B'
constexpr std::size_t kTextAt = 6;        // 'T'
constexpr std::size_t kMaxDataBytes = 9;
constexpr std::size_t kTextLength = 10;
// The bit pattern of a record value that is not defined.
constexpr std::uint32_t kUndefined = 0xFFFFFFFFu;

// What a kind carries beyond the common bytes.
enum class Payload {
    None,         // the common bytes only
    Value,        // one word at 4
    ThreeValues,  // words at 4, 8, 12
    Record,       // index over bytes 2-3, words at 4, 8, 12
    Text,         // piece index at 4, ten characters at 6
    Binary,       // piece position at 4, count at 6, up to nine bytes at 7
};
// How a kind's 32-bit words read.
enum class Word { None, Float, Int, Mask };

struct Kind {
    char letter;
    Payload payload;
    Word word;
    const char* meaning;
};

// Every kind the sensor sends.
const std::vector<Kind>& Kinds();
// The kind of a letter, or nullptr for a letter that carries nothing known.
const Kind* FindKind(char letter);

// Little-endian fields of a raw block.
std::uint16_t ReadU16(const std::uint8_t* block, std::size_t at);
std::uint32_t ReadU32(const std::uint8_t* block, std::size_t at);
float ReadFloat(const std::uint8_t* block, std::size_t at);
void WriteU16(std::uint8_t* block, std::size_t at, std::uint16_t value);
void WriteU32(std::uint8_t* block, std::size_t at, std::uint32_t value);
void WriteFloat(std::uint8_t* block, std::size_t at, float value);
float FloatOfBits(std::uint32_t bits);
std::uint32_t BitsOfFloat(float value);

// The fields of one block. Decode fills those of the block's kind and leaves
// the others empty; Encode writes those of its kind and zeroes the rest.
// Every kind has the error byte; all but the records have group and
// parameter; a letter outside the table has the common bytes only.
struct Fields {
    char kind = 0;
    std::uint8_t error = 0;  // error code; progress for 'e' and 'z'
    std::uint8_t group = 0;  // parameter group, or state for 'E', 'Z', 'e', 'z'
    std::uint8_t param = 0;
    std::uint16_t index = 0;               // record index ('A', 'P', 'a'), piece position ('B', 'T')
    std::array<std::uint32_t, 3> words{};  // bit patterns, read as the kind's Word
    std::string text;                      // 'T': up to ten characters, to the first NUL
    std::vector<std::uint8_t> data;        // 'B': up to nine bytes

    float Float(std::size_t i) const { return FloatOfBits(words[i]); }
    std::int32_t Int(std::size_t i) const { return static_cast<std::int32_t>(words[i]); }
    bool operator==(const Fields& other) const;
};

Fields Decode(const std::uint8_t* block);
Block Encode(const Fields& fields);

// The blocks the sensor sends.
Block Response(std::uint8_t group, std::uint8_t parameter, std::uint8_t error);    // 'R'
Block FloatValue(std::uint8_t group, std::uint8_t parameter, float value);         // 'L'
Block MaskValue(std::uint8_t group, std::uint8_t parameter, std::uint32_t value);  // 'M'
Block IntValue(std::uint8_t group, std::uint8_t parameter, std::int32_t value);    // 'N'
// 'T' pieces of ten characters, indexed 0, 1, 2, ... (an empty text is one
// empty piece, so that the reply still says "text").
std::vector<Block> TextPieces(std::uint8_t group, std::uint8_t parameter, const std::string& text);
// 'B' blocks at positions 0, 9, 18, ... (16-bit), up to nine bytes each.
std::vector<Block> BinaryBlocks(const std::vector<std::uint8_t>& data);
Block Measurement(std::uint8_t state, std::uint8_t error, float value);  // 'E'
Block StateReport(std::uint8_t state, std::uint8_t progressPercent);     // 'z'
Block ErrorReport(std::uint8_t error);                                   // 'X'

// A value block's value as text: 'L' "%g", 'N' "%d", 'M' "%u"; empty for
// other kinds.
std::string ValueText(const Fields& fields);

// Gathers the answer to one command as the sensor sends it: text pieces,
// values and binary blocks, closed by the command's 'R' block. Progress and
// state reports between them are passed over.
class ReplyCollector {
public:
    struct Reply {
        bool hasText = false;
        std::string text;  // the pieces and values joined
        bool hasBinary = false;
        std::string binary;
        std::uint8_t error = 0;  // the 'R' block's error code
    };
    // Takes one block; true when it closed a reply, which is then in `reply`.
    bool Take(const std::uint8_t* block, Reply& reply);
    // Drops a reply begun but not closed.
    void Clear() { m_open = Reply{}; }

private:
    Reply m_open;
};

}  // namespace replyblock
