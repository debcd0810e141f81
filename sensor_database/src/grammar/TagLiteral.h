#pragma once
// A literal for the tags of the database: skips what the skipper passes
// over, then compares the whole tag at once instead of byte by byte. It
// describes itself as the parsing library's literal string does, so that
// syntax errors name a tag the same way.

#include "grammar/SensorDBSkipper.h"

#include <boost/proto/core.hpp>
#include <boost/spirit/include/qi_parse.hpp>
#include <boost/spirit/include/support_info.hpp>

#include <cstring>
#include <string>
#include <utility>

namespace vellix::grammar {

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
        if (static_cast<std::size_t>(last - first) < length || std::memcmp(first, text.data(), length) != 0) {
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
