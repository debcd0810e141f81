#pragma once
// Real numbers whose text is out of range. The library's real parser fails
// on "1e999" after it has moved past the text, so a list would go on behind
// the number as if it were not there. These parsers fail without moving on
// an item that is no number, and report a number that does not fit a double
// as a syntax error at the number itself.

#include <boost/spirit/include/qi.hpp>
#include <boost/throw_exception.hpp>

namespace vellix::grammar {

template <typename Policies>
struct checked_real_parser : boost::spirit::qi::primitive_parser<checked_real_parser<Policies>> {
    template <typename Context, typename Iterator>
    struct attribute {
        using type = double;
    };

    template <typename Iterator, typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context& context, const Skipper& skipper,
               Attribute& attr) const {
        namespace qi = boost::spirit::qi;
        qi::skip_over(first, last, skipper);
        const Iterator start = first;
        double value = 0.0;
        if (qi::any_real_parser<double, Policies>().parse(first, last, context, skipper, value)) {
            boost::spirit::traits::assign_to(value, attr);
            return true;
        }
        if (first == start) return false;
        first = start;
        boost::throw_exception(qi::expectation_failure<Iterator>(start, last, what(context)));
    }

    template <typename Context>
    boost::spirit::info what(Context&) const {
        return boost::spirit::info("real");
    }
};

// In place of qi::double_ and the unsigned real parser; as terminals they
// take semantic actions like any other parser.
inline const boost::proto::terminal<checked_real_parser<boost::spirit::qi::real_policies<double>>>::type
    real_ = {{}};
inline const boost::proto::terminal<checked_real_parser<boost::spirit::qi::ureal_policies<double>>>::type
    ureal_ = {{}};

}  // namespace vellix::grammar
