#pragma once
// How an exported buffer entry point runs its codec: one codec object per
// call, and only MorvaneDLLError leaves (a writer's other failures become
// 114, a reader's 201, an exhausted heap 101).

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/CodecFailures.h"
#include "quorra/Quorra.h"

namespace quorra_loadstore {

constexpr std::int32_t kFormatFailure = 114;
constexpr std::int32_t kParseFailure = 201;

template <typename Formatter>
std::size_t FormatWith(const CQuorra& set, char* buffer, std::size_t size) {
    return quorra_codec::TranslateFailures(kFormatFailure, [&] {
        Formatter formatter(set);
        return formatter.Format(buffer, size);
    });
}

// The string's present bytes are the room; it is cut to the bytes written.
template <typename Formatter>
void FormatIntoString(const CQuorra& set, std::string& buffer) {
    const std::size_t written =
        FormatWith<Formatter>(set, buffer.empty() ? nullptr : &buffer[0], buffer.size());
    buffer.resize(written);
}

template <typename Parser>
void ParseWith(CQuorra& set, const char* buffer, std::size_t size) {
    quorra_codec::TranslateFailures(kParseFailure, [&] {
        Parser parser(set);
        parser.Parse(buffer, size);
    });
}

}  // namespace quorra_loadstore
