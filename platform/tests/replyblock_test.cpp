// The reply-block codec: every kind of the table decoded from known bytes and
// encoded back to them, the edges of the text and binary kinds, the blocks
// the sensor makes, and the gathering of a command's reply.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "usbio/ReplyBlock.h"

namespace {

using replyblock::Block;
using replyblock::Fields;

// Reads the string two hex digits at a time and skips single spaces between groups, so "41 00
// 0000803F" yields 41, 00, 00, 00, 80, 3F. The digits of one pair must never be split by a space.
// Reading stops once the block is full.
Block FromHex(const std::string& hex) {
    Block b{};
    std::size_t at = 0;
    // The i + 1 < size check keeps two characters in reach. The ++i in the body and the loop's own
    // ++i together step past both digits of a pair.
    for (std::size_t i = 0; i + 1 < hex.size() && at < b.size(); ++i) {
        if (hex[i] == ' ') continue;
        b[at++] = static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16));
        ++i;
    }
    // A string that is short of bytes fails here, with the string in the message, rather than
    // leaving trailing zero bytes that nobody notices.
    EXPECT_EQ(at, b.size()) << hex;
    return b;
}

// Fills every member of Fields, so a comparison with a decoded block leaves nothing unset. Text
// and data default to empty, as they are for kinds that carry neither.
Fields Make(char kind, std::uint8_t error, std::uint8_t group, std::uint8_t param, std::uint16_t index,
            std::array<std::uint32_t, 3> words, std::string text = {}, std::vector<std::uint8_t> data = {}) {
    Fields f;
    f.kind = kind;
    f.error = error;
    f.group = group;
    f.param = param;
    f.index = index;
    f.words = words;
    f.text = std::move(text);
    f.data = std::move(data);
    return f;
}

constexpr std::uint32_t kOne = 0x3F800000u;       // 1.0f
constexpr std::uint32_t kMinusTwo = 0xC0000000u;  // -2.0f

struct KnownBlock {
    const char* hex;
    Fields fields;
};

// One block of each kind as the sensor sends it, with its fields.
const std::vector<KnownBlock>& KnownBlocks() {
    // Pairs each byte string with the fields it must decode to, which shows the layout. Byte 0 is
    // the kind letter ('A' is 0x41), byte 1 the error, and bytes 2 and 3 the group and parameter.
    // Three 32-bit words follow, little-endian, so "0000803F" is kOne. Records keep a 16-bit index
    // in bytes 2-3 instead ("34 12" is 0x1234). 'B' has its index in bytes 4-5, a count in byte 6
    // and data from byte 7. 'T' has its index in bytes 4-5 and its text in the last ten bytes.
    static const std::vector<KnownBlock> table = {
        {"41 00 34 12 0000803F FFFFFFFF 000000C0",
         Make('A', 0, 0, 0, 0x1234, {kOne, 0xFFFFFFFFu, kMinusTwo})},
        {"50 00 02 00 0000803F 000000C0 00000000", Make('P', 0, 0, 0, 2, {kOne, kMinusTwo, 0})},
        {"61 00 FF FF 00000000 00000000 0000803F", Make('a', 0, 0, 0, 0xFFFF, {0, 0, kOne})},
        {"42 00 00 00 1200 03 AABBCC 000000000000", Make('B', 0, 0, 0, 18, {}, "", {0xAA, 0xBB, 0xCC})},
        {"45 08 03 00 0000803F 00000000 000000C0", Make('E', 8, 3, 0, 0, {kOne, 0, kMinusTwo})},
        {"46 00 07 00 78563412 01000000 FFFFFFFF", Make('F', 0, 7, 0, 0, {0x12345678u, 1, 0xFFFFFFFFu})},
        {"4C 00 03 09 0000803F 00000000 00000000", Make('L', 0, 3, 9, 0, {kOne, 0, 0})},
        {"4D 00 03 0A EFBEADDE 00000000 00000000", Make('M', 0, 3, 10, 0, {0xDEADBEEFu, 0, 0})},
        {"4E 00 01 03 FEFFFFFF 00000000 00000000", Make('N', 0, 1, 3, 0, {0xFFFFFFFEu, 0, 0})},
        {"52 84 08 02 00000000 00000000 00000000", Make('R', 0x84, 8, 2, 0, {})},
        {"54 00 08 01 0100 5A554C2D5A35310A0D20", Make('T', 0, 8, 1, 1, {}, "ZUL-Z51\n\r ")},
        {"55 00 03 01 0000803F 000000C0 00000000", Make('U', 0, 3, 1, 0, {kOne, kMinusTwo, 0})},
        {"56 00 03 0A 01000000 FF000000 00FF0000", Make('V', 0, 3, 10, 0, {1, 0xFF, 0xFF00})},
        {"57 00 07 03 F4010000 E8030000 FFFFFFFF", Make('W', 0, 7, 3, 0, {500, 1000, 0xFFFFFFFFu})},
        {"58 A0 00 00 00000000 00000000 00000000", Make('X', 0xA0, 0, 0, 0, {})},
        {"5A 02 03 00 00000000 00000000 00000000", Make('Z', 2, 3, 0, 0, {})},
        {"65 FF 03 00 0000803F 00000000 00000000", Make('e', 0xFF, 3, 0, 0, {kOne, 0, 0})},
        {"7A 32 00 00 00000000 00000000 00000000", Make('z', 50, 0, 0, 0, {})},
    };
    // The table is a function-local static, so it is built on first use and the returned reference
    // stays valid for every test.
    return table;
}

TEST(ReplyBlockCodec, EveryKindDecodesFromKnownBytesAndEncodesBackToThem) {
    std::set<char> covered;
    for (const KnownBlock& known : KnownBlocks()) {
        SCOPED_TRACE(known.hex);
        const Block bytes = FromHex(known.hex);
        // Decode and Encode are checked against the same bytes, so the encoder must also write the
        // zero padding.
        EXPECT_EQ(replyblock::Decode(bytes.data()), known.fields);
        EXPECT_EQ(replyblock::Encode(known.fields), bytes);
        covered.insert(known.fields.kind);
    }
    // Every listed kind needs a known block. FindKind must return the table's own entry, not an
    // equal copy.
    for (const replyblock::Kind& kind : replyblock::Kinds()) {
        EXPECT_TRUE(covered.count(kind.letter)) << "no known block of kind " << kind.letter;
        EXPECT_EQ(replyblock::FindKind(kind.letter), &kind);
    }
    // Catches a known block whose letter is not among Kinds(), which would leave covered larger
    // than the kind list.
    EXPECT_EQ(covered.size(), replyblock::Kinds().size());
}

TEST(ReplyBlockCodec, EveryKindKeepsItsFieldsThroughEncodeAndDecode) {
    for (const replyblock::Kind& kind : replyblock::Kinds()) {
        SCOPED_TRACE(std::string(1, kind.letter));
        // The non-zero error 0x81 and the boundary values below make a field that is dropped, or
        // written to the wrong byte, show up as an inequality after the round trip.
        Fields f = Make(kind.letter, 0x81, 0, 0, 0, {});
        switch (kind.payload) {
        case replyblock::Payload::Record:
            f.index = 0xBEEF;
            // kUndefined in the middle word must come back unchanged, like any other word.
            f.words = {kOne, replyblock::kUndefined, kMinusTwo};
            break;
        case replyblock::Payload::Text:
            f.group = 8;
            f.param = 1;
            f.index = 0x8001;
            // Ten characters fill the text field (bytes 6 to 15) with no room for a zero, so
            // decoding must stop at the field's end. Index 0x8001 sets the top bit of the 16-bit
            // index.
            f.text = "0123456789";
            break;
        case replyblock::Payload::Binary:
            f.group = 0;
            f.index = 65529;
            // Nine bytes are the most a block holds, the same stride BinaryBlocks uses below.
            f.data = {1, 2, 3, 4, 5, 6, 7, 8, 9};
            break;
        case replyblock::Payload::Value:
            f.group = 3;
            f.param = 200;
            // Only the top bit is set, so any change to the sign bit shows up.
            f.words[0] = 0x80000000u;
            break;
        case replyblock::Payload::ThreeValues:
            f.group = 116;
            f.param = 5;
            f.words = {0x7F7FFFFFu, 0x00000001u, 0xFFFFFFFFu};
            break;
        case replyblock::Payload::None:
            f.group = 255;
            f.param = 13;
            break;
        }
        const Block bytes = replyblock::Encode(f);
        // The kind letter must land at kKindAt whatever the payload.
        EXPECT_EQ(bytes[replyblock::kKindAt], static_cast<std::uint8_t>(kind.letter));
        EXPECT_EQ(replyblock::Decode(bytes.data()), f);
    }
}

TEST(ReplyBlockCodec, DecodeReadsOnlyWhatTheKindCarries) {
    // A count past the data field reads its nine bytes.
    const Fields binary = replyblock::Decode(FromHex("42 00 00 00 0900 FF 010203040506070809").data());
    // The count byte is 0xFF, yet exactly nine bytes come back, so the count is clamped to the
    // data field.
    EXPECT_EQ(binary.data, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Text ends at its first NUL.
    EXPECT_EQ(replyblock::Decode(FromHex("54 00 08 01 0000 41420043000000000000").data()).text, "AB");
    // A letter outside the table has its common bytes only.
    const Fields other = replyblock::Decode(FromHex("3F 01 02 03 0000803F 00000000 00000000").data());
    // The non-zero word bytes of the input are ignored. The words stay zero, and only kind, error,
    // group and parameter are kept.
    EXPECT_EQ(other, Make('?', 1, 2, 3, 0, {}));
    EXPECT_EQ(replyblock::FindKind('?'), nullptr);
    // A record's index overlays group and parameter.
    EXPECT_EQ(replyblock::Decode(FromHex("41 00 01 02 00000000 00000000 00000000").data()).index, 0x0201);
}

TEST(ReplyBlockCodec, TheSensorsPiecesCarryTheirPositions) {
    // The 21-character text is cut into pieces of at most ten characters: 10, 10 and 1. Each piece
    // has its position as its index and the same group and parameter.
    const auto text = replyblock::TextPieces(8, 1, "Velto&Marrune,ZUL-Z51");
    ASSERT_EQ(text.size(), 3u);
    std::string joined;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Fields f = replyblock::Decode(text[i].data());
        EXPECT_EQ(f.index, i);
        EXPECT_EQ(f.group, 8);
        EXPECT_EQ(f.param, 1);
        joined += f.text;
    }
    EXPECT_EQ(joined, "Velto&Marrune,ZUL-Z51");
    // Even an empty text yields one piece, with index 0 and no characters.
    const auto empty = replyblock::TextPieces(8, 1, "");
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(replyblock::Decode(empty[0].data()), Make('T', 0, 8, 1, 0, {}));

    std::vector<std::uint8_t> data(20);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
    // Twenty bytes go out nine per block, with counts 9, 9 and 2. Each block's index is the offset
    // of its first byte: 0, 9 and 18.
    const auto binary = replyblock::BinaryBlocks(data);
    ASSERT_EQ(binary.size(), 3u);
    std::vector<std::uint8_t> back;
    for (std::size_t i = 0; i < binary.size(); ++i) {
        const Fields f = replyblock::Decode(binary[i].data());
        EXPECT_EQ(f.index, i * 9);
        back.insert(back.end(), f.data.begin(), f.data.end());
    }
    EXPECT_EQ(back, data);

    // Measurement puts its second argument in the error byte and its first in byte 2. StateReport
    // puts its second argument in byte 1 (100 is 0x64).
    EXPECT_EQ(replyblock::Measurement(3, 8, 1.0f), FromHex("45 08 03 00 0000803F 00000000 00000000"));
    EXPECT_EQ(replyblock::StateReport(0, 100), FromHex("7A 64 00 00 00000000 00000000 00000000"));
    EXPECT_EQ(replyblock::ErrorReport(0xA0), FromHex("58 A0 00 00 00000000 00000000 00000000"));
}

TEST(ReplyBlockCodec, ValueTextReadsEachValueKind) {
    // ValueText formats by kind: a float in short form, an int as signed, and a mask as unsigned,
    // so all ones prints as 4294967295. A response with no value gives an empty string.
    EXPECT_EQ(replyblock::ValueText(replyblock::Decode(replyblock::FloatValue(3, 9, 0.25f).data())), "0.25");
    EXPECT_EQ(replyblock::ValueText(replyblock::Decode(replyblock::IntValue(1, 3, -2).data())), "-2");
    EXPECT_EQ(replyblock::ValueText(replyblock::Decode(replyblock::MaskValue(3, 10, 0xFFFFFFFFu).data())),
              "4294967295");
    EXPECT_EQ(replyblock::ValueText(replyblock::Decode(replyblock::Response(3, 9, 0).data())), "");
}

TEST(ReplyBlockCodec, CollectorGathersOneReplyPerResponse) {
    replyblock::ReplyCollector collector;
    replyblock::ReplyCollector::Reply reply;
    std::vector<Block> blocks = replyblock::TextPieces(8, 1, "line one, line two");
    blocks.push_back(replyblock::IntValue(1, 3, 42));
    blocks.push_back(replyblock::StateReport(0, 50));  // passed over
    // Take returns false while a reply is being gathered. Text pieces and value texts are appended
    // in arrival order, so 42 follows the text directly, and the state report adds nothing.
    for (const Block& b : blocks) EXPECT_FALSE(collector.Take(b.data(), reply));
    ASSERT_TRUE(collector.Take(replyblock::Response(8, 1, 0).data(), reply));
    EXPECT_TRUE(reply.hasText);
    EXPECT_EQ(reply.text, "line one, line two42");
    EXPECT_FALSE(reply.hasBinary);
    EXPECT_EQ(reply.error, 0);

    // Nothing carries over from the previous reply. This one has binary only, and the response's
    // error byte becomes reply.error.
    for (const Block& b : replyblock::BinaryBlocks({1, 2, 3})) EXPECT_FALSE(collector.Take(b.data(), reply));
    ASSERT_TRUE(collector.Take(replyblock::Response(1, 1, 0x84).data(), reply));
    EXPECT_FALSE(reply.hasText);
    EXPECT_TRUE(reply.hasBinary);
    EXPECT_EQ(reply.binary, std::string("\x01\x02\x03", 3));
    EXPECT_EQ(reply.error, 0x84);

    // A bare response closes an empty reply; a cleared reply is gone.
    ASSERT_TRUE(collector.Take(replyblock::Response(9, 1, 0).data(), reply));
    EXPECT_FALSE(reply.hasText);
    EXPECT_FALSE(reply.hasBinary);
    // This value starts a new reply. Clear drops it, so the next response closes an empty reply.
    EXPECT_FALSE(collector.Take(replyblock::IntValue(1, 3, 7).data(), reply));
    collector.Clear();
    ASSERT_TRUE(collector.Take(replyblock::Response(1, 3, 0).data(), reply));
    EXPECT_FALSE(reply.hasText);
}

}  // namespace
