#pragma once
// Real numbers of the grammar. A list or an alternative would go on behind
// a number that does not fit a double as if it were not there; these
// parsers report it as a syntax error at the number itself, and fail without
// moving on an item that is no number.

#include "FromCharsReal.h"

namespace vellix::grammar {

// In place of qi::double_ and the unsigned real parser; as terminals they
// take semantic actions like any other parser.
inline const auto& real_ = suite_parsing::checked_from_chars_real;
inline const auto& ureal_ = suite_parsing::checked_from_chars_ureal;

// The unsigned real of the fields: ureal_ under the name "ureal_p", which an
// expectation of it reports. A parser rather than a rule, as it is read
// dozens of times per sensor and a rule's call is an indirect one.
struct named_ureal_parser : boost::spirit::qi::primitive_parser<named_ureal_parser> {
    template <typename Context, typename It>
    struct attribute {
        using type = double;
    };

    template <typename It, typename Context, typename Skipper, typename Attribute>
    bool parse(It& first, const It& last, Context& context, const Skipper& skipper, Attribute& attr) const {
        return suite_parsing::checked_from_chars_ureal_type().parse(first, last, context, skipper, attr);
    }

    template <typename Context>
    boost::spirit::info what(Context&) const {
        return boost::spirit::info("ureal_p");
    }
};

inline const boost::proto::terminal<named_ureal_parser>::type ureal_p = {{}};

}  // namespace vellix::grammar
