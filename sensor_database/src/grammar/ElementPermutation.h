#pragma once
// The permutation of a section's elements, built by hand: each element is a
// rule of its own, so a section of fifty elements compiles like fifty small
// rules rather than one huge expression. It follows the permutation of the
// parsing library: passes over the elements not yet taken, in table order,
// each tried at the then current position; at least one must match; its
// description lists the descriptions of the elements.

#include "grammar/SensorDBGrammar.h"

#include <boost/spirit/include/qi.hpp>

#include <deque>
#include <list>
#include <memory>
#include <utility>
#include <vector>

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
        elements_->emplace_back(boost::spirit::qi::what(element));
        elements_->back().rule = element;
        return *this;
    }

    template <typename Context, typename Skipper>
    bool parse(Iterator& first, const Iterator& last, Context&, const Skipper& skipper,
               Record& record) const {
        std::vector<bool> taken(elements_->size(), false);
        bool matchedAny = false;
        for (bool matchedInPass = true; matchedInPass;) {
            matchedInPass = false;
            for (std::size_t i = 0; i < elements_->size(); ++i) {
                if (!taken[i] &&
                    (*elements_)[i].rule.parse(first, last, boost::spirit::unused, skipper, record)) {
                    taken[i] = true;
                    matchedInPass = matchedAny = true;
                }
            }
        }
        return matchedAny;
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
    struct Element {
        explicit Element(boost::spirit::info description) : description(std::move(description)) {}

        skipping_rule<Record()> rule;
        boost::spirit::info description;
    };

    // Shared: the grammar's rules hold copies of this parser.
    std::shared_ptr<std::deque<Element>> elements_;
};

}  // namespace vellix::grammar
