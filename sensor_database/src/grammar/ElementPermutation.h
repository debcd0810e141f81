#pragma once
// The permutation of a section's elements, built by hand: each element is a
// rule of its own, so a section of fifty elements compiles like fifty small
// rules rather than one huge expression. It follows the permutation of the
// parsing library: passes over the elements not yet taken, in table order,
// each tried at the then current position; at least one must match; its
// description lists the descriptions of the elements. An element that must
// start with a literal (its opening tag) is only tried where that literal
// stands, which spares the calls that could not match.

#include "grammar/SensorDBGrammar.h"

#include <boost/fusion/include/at_c.hpp>
#include <boost/spirit/include/qi.hpp>

#include <bitset>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace vellix::grammar {

template <typename Record>
class element_permutation : public boost::spirit::qi::primitive_parser<element_permutation<Record>> {
public:
    template <typename Context, typename It>
    struct attribute {
        using type = Record;
    };

    element_permutation() : elements_(std::make_shared<std::deque<Element>>()) {}

    // Appends an element (an expression that fills the record); the order of
    // the calls is the order of the tries.
    template <typename Expr>
    element_permutation& operator()(const Expr& element) {
        if (elements_->size() == kMaxElements) {
            throw std::length_error("element_permutation: too many elements");
        }
        elements_->emplace_back(boost::spirit::qi::what(element));
        elements_->back().rule = element;
        elements_->back().leadingLiteral = LeadingLiteral(elements_->back().description);
        return *this;
    }

    // Fills the record given as the attribute or, in a rule of the form
    // void(Record&), the rule's argument.
    template <typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context& context, const Skipper& skipper,
               Attribute& attribute) const {
        if constexpr (std::is_same<Attribute, Record>::value) {
            return ParseInto(first, last, skipper, attribute);
        } else {
            return ParseInto(first, last, skipper, boost::fusion::at_c<1>(context.attributes));
        }
    }

    template <typename Context>
    boost::spirit::info what(Context&) const {
        boost::spirit::info result("permutation", std::list<boost::spirit::info>());
        auto& parts = boost::get<std::list<boost::spirit::info>>(result.value);
        for (const Element& element : *elements_) {
            parts.push_back(element.description);
        }
        return result;
    }

private:
    template <typename Skipper>
    bool ParseInto(Iterator& first, const Iterator& last, const Skipper& skipper, Record& record) const {
        std::bitset<kMaxElements> taken;
        bool matchedAny = false;
        for (bool matchedInPass = true; matchedInPass;) {
            matchedInPass = false;
            // Where the next element would start: the rules skip there
            // themselves, this copy only serves the literal test.
            Iterator start = first;
            boost::spirit::qi::skip_over(start, last, skipper);
            for (std::size_t i = 0; i < elements_->size(); ++i) {
                const Element& element = (*elements_)[i];
                if (taken[i] || !MayStartAt(element, start, last)) continue;
                if (element.rule.parse(first, last, boost::spirit::unused, skipper, record)) {
                    taken[i] = true;
                    matchedInPass = matchedAny = true;
                    start = first;
                    boost::spirit::qi::skip_over(start, last, skipper);
                }
            }
        }
        return matchedAny;
    }

    // The largest section has fewer; the flags of the taken elements then
    // live on the stack instead of in an allocation per section parsed.
    static constexpr std::size_t kMaxElements = 64;

    struct Element {
        explicit Element(boost::spirit::info description) : description(std::move(description)) {}

        skipping_rule<Record()> rule;
        boost::spirit::info description;
        std::string leadingLiteral;  // empty when the element may start otherwise
    };

    // The literal that an element's description says it starts with: the
    // first part of a sequence, down to a literal string.
    static std::string LeadingLiteral(const boost::spirit::info& description) {
        if (description.tag == "literal-string") {
            const auto* text = boost::get<boost::spirit::utf8_string>(&description.value);
            return text != nullptr ? *text : std::string();
        }
        if (description.tag == "sequence" || description.tag == "expect_operator") {
            const auto* parts = boost::get<std::list<boost::spirit::info>>(&description.value);
            return parts != nullptr && !parts->empty() ? LeadingLiteral(parts->front()) : std::string();
        }
        return std::string();
    }

    static bool MayStartAt(const Element& element, Iterator at, const Iterator& last) {
        const std::string& literal = element.leadingLiteral;
        // Tags share their '<': the second byte settles most tries.
        const std::size_t probe = literal.size() > 1 ? 1 : 0;  // no division in the hot loop
        return literal.empty() ||
               (static_cast<std::size_t>(last - at) >= literal.size() && at[probe] == literal[probe] &&
                std::memcmp(at, literal.data(), literal.size()) == 0);
    }

    // Shared: the grammar's rules hold copies of this parser.
    std::shared_ptr<std::deque<Element>> elements_;
};

}  // namespace vellix::grammar
