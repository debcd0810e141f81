#pragma once
// A literal for the tags of the database: skips what the skipper passes
// over, then compares the whole tag at once instead of byte by byte. It
// describes itself as the parsing library's literal string does, so that
// syntax errors name a tag the same way.

#include "grammar/SensorDBSkipper.h"

#include <boost/proto/core.hpp>
#include <boost/spirit/include/qi_parse.hpp>
#include <boost/spirit/include/support_info.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace vellix::grammar {

// Whether n bytes at a and b agree. Tags are a few bytes long: compared in
// words inline (the last word overlapping the one before), they cost less
// than the call of a general memcmp.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
    const auto word = [](const char* at) {
        std::uint64_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    const auto halfWord = [](const char* at) {
        std::uint32_t value;
        std::memcpy(&value, at, sizeof value);
        return value;
    };
    if (n >= 8) {
        for (std::size_t at = 0; at + 8 < n; at += 8) {
            if (word(a + at) != word(b + at)) {
                return false;
            }
        }
        return word(a + n - 8) == word(b + n - 8);
    }
    if (n >= 4) {
        return halfWord(a) == halfWord(b) && halfWord(a + n - 4) == halfWord(b + n - 4);
    }
    for (; n != 0; ++a, ++b, --n) {
        if (*a != *b) {
            return false;
        }
    }
    return true;
}

struct tag_literal_parser : boost::spirit::qi::primitive_parser<tag_literal_parser> {
    template <typename Context, typename It>
    struct attribute {
        using type = boost::spirit::unused_type;
    };

    explicit tag_literal_parser(std::string text) : text(std::move(text)) {}

    template <typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper& skipper, Attribute&) const {
        boost::spirit::qi::skip_over(first, last, skipper);
        const std::size_t length = text.size();
        if (static_cast<std::size_t>(last - first) < length || !SameBytes(first, text.data(), length)) {
            return false;
        }
        first += length;
        return true;
    }

    template <typename Context>
    boost::spirit::info what(Context&) const {
        return boost::spirit::info("literal-string", text);
    }

    std::string text;
};

// tag_lit("<name>") in place of qi::lit("<name>").
inline boost::proto::terminal<tag_literal_parser>::type tag_lit(std::string text) {
    return {tag_literal_parser(std::move(text))};
}

}  // namespace vellix::grammar
