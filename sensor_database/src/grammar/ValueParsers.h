#pragma once
// The value parsers read dozens of times per sensor, defined once for both
// the grammar's named rules and their inline forms. An inline form parses
// its definition in place (no call through the rule's function object, no
// string built for a text value: the action gets the range of the text) and
// describes itself by the rule's name, so that syntax errors read the same.

#include "grammar/Actions.h"

#include <boost/proto/core.hpp>
#include <boost/range/iterator_range.hpp>
#include <boost/spirit/include/qi.hpp>

#include <cstdint>
#include <vector>

namespace vellix::grammar {

namespace value_text {

namespace qi = boost::spirit::qi;
namespace latin1 = boost::spirit::iso8859_1;

inline auto String() { return qi::copy(qi::raw[*(latin1::alnum | latin1::char_("_.-"))]); }
inline auto NonEmptyString() { return qi::copy(qi::raw[+(latin1::alnum | latin1::char_("_.-"))]); }
inline auto StringWithSpaces() {
    return qi::copy(qi::raw[*(latin1::alnum | latin1::char_("_.-") | latin1::char_("\t "))]);
}
inline auto Bcd9() { return qi::copy(qi::raw[qi::repeat(9)[latin1::digit]]); }
inline auto DecHex() { return qi::copy(((qi::lit("0x") | qi::lit("0X")) > qi::hex) | qi::uint_); }
inline auto Stocknumber() {
    const auto& digit = latin1::digit;
    return qi::copy(qi::raw[qi::repeat(4)[digit] > qi::lit('.') > digit > digit > digit > digit >
                            (qi::lit('.') | qi::lit('K')) > digit > digit]);
}

inline auto UrealArray(std::vector<double>& buffer) { return qi::copy(*ureal_p[append_to<double>{&buffer}]); }
inline auto RealArray(std::vector<double>& buffer) { return qi::copy(*real_[append_to<double>{&buffer}]); }
inline auto UintArray(std::vector<std::uint32_t>& buffer) {
    return qi::copy(*qi::uint_[append_to<std::uint32_t>{&buffer}]);
}

}  // namespace value_text

// Parses Subject as a rule named `name` would: a rule without a skipper
// (Lexeme) skips once before its text and none inside it, a rule with one
// lets its items skip. The subject's actions must not use the rule's own
// attribute or locals: it runs in its caller's context.
template <typename Subject, typename Attr, bool Lexeme>
struct named_parser : boost::spirit::qi::primitive_parser<named_parser<Subject, Attr, Lexeme>> {
    template <typename Context, typename It>
    struct attribute {
        using type = Attr;
    };

    named_parser(const char* name, const Subject& subject) : name(name), subject(subject) {}

    template <typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context& context, const Skipper& skipper,
               Attribute& attr) const {
        if constexpr (Lexeme) {
            boost::spirit::qi::skip_over(first, last, skipper);
            return subject.parse(first, last, context, boost::spirit::unused, attr);
        } else {
            return subject.parse(first, last, context, skipper, attr);
        }
    }

    template <typename Context>
    boost::spirit::info what(Context&) const {
        return boost::spirit::info(name);
    }

    const char* name;
    Subject subject;
};

template <typename Attr, bool Lexeme, typename Expr>
auto Named(const char* name, const Expr& expr) {
    using Subject = typename boost::spirit::result_of::compile<boost::spirit::qi::domain, Expr>::type;
    using Parser = named_parser<Subject, Attr, Lexeme>;
    return typename boost::proto::terminal<Parser>::type{
        Parser(name, boost::spirit::compile<boost::spirit::qi::domain>(expr))};
}

using text_range = boost::iterator_range<Iterator>;

// The inline forms, under the names of the rules they stand for.
inline auto InlineString() { return Named<text_range, true>("string_p", value_text::String()); }
inline auto InlineNonEmptyString() {
    return Named<text_range, true>("non_empty_string_p", value_text::NonEmptyString());
}
inline auto InlineStringWithSpaces() {
    return Named<text_range, true>("string_with_spaces_p", value_text::StringWithSpaces());
}
inline auto InlineBcd9() { return Named<text_range, true>("bcd9_p", value_text::Bcd9()); }
inline auto InlineStocknumber() {
    return Named<text_range, true>("stocknumber_p", value_text::Stocknumber());
}
inline auto InlineDecHex() { return Named<std::uint32_t, true>("dec_hex_p", value_text::DecHex()); }
inline auto InlineUrealArray(std::vector<double>& buffer) {
    return Named<boost::spirit::unused_type, false>("ureal_array_p", value_text::UrealArray(buffer));
}
inline auto InlineRealArray(std::vector<double>& buffer) {
    return Named<boost::spirit::unused_type, false>("real_array_p", value_text::RealArray(buffer));
}
inline auto InlineUintArray(std::vector<std::uint32_t>& buffer) {
    return Named<boost::spirit::unused_type, false>("uint_array_p", value_text::UintArray(buffer));
}

}  // namespace vellix::grammar
