// The reply-block codec both ways. Any 16 bytes decode to fields that encode
// to a block decoding to the same fields; the text and binary builders split
// what they are given into pieces that join to it again; and the reply
// collector, fed any blocks, joins exactly what the pieces of each reply
// carried.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "usbio/ReplyBlock.h"

namespace {

using replyblock::Block;
using replyblock::Fields;

void RoundTrip(const std::uint8_t* bytes) {
    const Fields fields = replyblock::Decode(bytes);
    const Block encoded = replyblock::Encode(fields);
    if (!(replyblock::Decode(encoded.data()) == fields)) __builtin_trap();
    if (encoded[replyblock::kKindAt] != bytes[replyblock::kKindAt]) __builtin_trap();
    if (fields.text.size() > replyblock::kTextLength || fields.data.size() > replyblock::kMaxDataBytes)
        __builtin_trap();
    replyblock::ValueText(fields);
}

// The builders' pieces, decoded, give back the text and the bytes.
void Builders(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    std::string joined;
    std::uint16_t expected = 0;
    for (const Block& piece : replyblock::TextPieces(1, 2, text)) {
        const Fields f = replyblock::Decode(piece.data());
        if (f.kind != 'T' || f.index != expected++) __builtin_trap();
        joined += f.text;
    }
    if (joined != text) __builtin_trap();

    const std::vector<std::uint8_t> bytes(data, data + size);
    std::vector<std::uint8_t> gathered;
    for (const Block& piece : replyblock::BinaryBlocks(bytes)) {
        const Fields f = replyblock::Decode(piece.data());
        if (f.kind != 'B' || f.index != static_cast<std::uint16_t>(gathered.size())) __builtin_trap();
        gathered.insert(gathered.end(), f.data.begin(), f.data.end());
    }
    if (gathered != bytes) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    replyblock::ReplyCollector collector;
    replyblock::ReplyCollector::Reply open;  // what the reply begun so far must carry
    std::size_t at = 0;
    for (; at + replyblock::kSize <= size; at += replyblock::kSize) {
        const std::uint8_t* bytes = data + at;
        RoundTrip(bytes);
        const Fields f = replyblock::Decode(bytes);
        if (f.kind == 'T') open.text += f.text;
        if (f.kind == 'B') open.binary.append(f.data.begin(), f.data.end());
        if (f.kind == 'L' || f.kind == 'N' || f.kind == 'M') open.text += replyblock::ValueText(f);
        replyblock::ReplyCollector::Reply reply;
        const bool closed = collector.Take(bytes, reply);
        if (closed != (f.kind == 'R')) __builtin_trap();
        if (closed) {
            if (reply.text != open.text || reply.binary != open.binary || reply.error != f.error)
                __builtin_trap();
            open = {};
        }
    }
    Builders(data + at, size - at);
    return 0;
}
