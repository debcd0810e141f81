#pragma once
// The permutation of a section's elements, built by hand: each element is a
// rule of its own, so a section of fifty elements compiles like fifty small
// rules rather than one huge expression. It gives what the permutation of
// the parsing library gives: elements in any order, each at most once, at
// least one; its description lists the descriptions of the elements. Every
// element starts with a tag "<name>" of its own, so at most one element can
// start at a given place: the tag standing there picks it from a table
// instead of a try of every element not yet taken.

#include "grammar/SensorDBGrammar.h"
#include "grammar/TagLiteral.h"

#include <boost/fusion/include/at_c.hpp>
#include <boost/spirit/include/qi.hpp>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <deque>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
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

    element_permutation() : m_table(std::make_shared<Table>()) {}

    // Appends an element: an expression that starts with its tag and fills
    // the record.
    template <typename Expr>
    element_permutation& operator()(const Expr& element) {
        auto& elements = m_table->elements;
        if (elements.size() == kMaxElements) {
            throw std::length_error("element_permutation: too many elements");
        }
        elements.emplace_back(boost::spirit::qi::what(element), elements.size());
        elements.back().rule = element;
        elements.back().leadingLiteral = LeadingLiteral(elements.back().description);
        IndexByTag(elements.size() - 1);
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
        for (const Element& element : m_table->elements) {
            parts.push_back(element.description);
        }
        return result;
    }

private:
    template <typename Skipper>
    bool ParseInto(Iterator& first, const Iterator& last, const Skipper& skipper, Record& record) const {
        std::bitset<kMaxElements> taken;
        bool matchedAny = false;
        for (;;) {
            Iterator start = first;
            boost::spirit::qi::skip_over(start, last, skipper);
            const Element* element = ElementTaggedAt(start, last);
            // The element goes on from where the skip ended: its own skip
            // before the tag then finds nothing to pass over.
            if (element == nullptr || taken[element->index] ||
                !element->rule.parse(start, last, boost::spirit::unused, skipper, record)) {
                return matchedAny;
            }
            first = start;
            taken[element->index] = true;
            matchedAny = true;
        }
    }

    // The largest section has fewer; the flags of the taken elements then
    // live on the stack instead of in an allocation per section parsed.
    static constexpr std::size_t kMaxElements = 64;

    struct Element {
        Element(boost::spirit::info description, std::size_t index)
            : description(std::move(description)), index(index) {}

        skipping_rule<Record()> rule;
        boost::spirit::info description;
        std::string leadingLiteral;  // its tag
        std::size_t index;           // its place in the order of the elements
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

    // The element whose tag stands at `at`, null when there is none. A tag
    // runs to the first '>'; it has at least three bytes where it is known.
    const Element* ElementTaggedAt(Iterator at, const Iterator& last) const {
        const auto room = std::min(static_cast<std::size_t>(last - at), m_table->longestTag);
        const auto* close = static_cast<const char*>(std::memchr(at, '>', room));
        if (close == nullptr || close - at < 2) {
            return nullptr;
        }
        const std::string_view tag(at, static_cast<std::size_t>(close - at) + 1);
        for (std::size_t slot = SlotOf(tag);; slot = (slot + 1) % kSlots) {
            const Element* element = m_table->byTag[slot];
            if (element == nullptr || SameTag(element->leadingLiteral, tag)) {
                return element;
            }
        }
    }

    static bool SameTag(const std::string& known, std::string_view tag) {
        return known.size() == tag.size() && SameBytes(known.data(), tag.data(), tag.size());
    }

    // An open-addressed table of the tags, cheaper to look up than a general
    // hash map: a tag is known by its length and three of its letters.
    static constexpr std::size_t kSlots = 256;  // a power of two, above four times kMaxElements

    static std::size_t SlotOf(std::string_view tag) {
        const auto byte = [&](std::size_t at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(tag[at]));
        };
        const std::uint32_t key = (byte(1) << 24) ^ (byte(2) << 16) ^ (byte(tag.size() - 2) << 8) ^
                                  static_cast<std::uint32_t>(tag.size());
        return (key * 2654435761u) >> 24;  // Knuth's multiplicative hash, eight bits
    }

    // Every element starts with a tag "<name>" (one '>', at its end) of its
    // own: such tags never start one another, so the tag at a place names
    // the only element that may start there.
    void IndexByTag(std::size_t index) {
        const std::string& tag = m_table->elements[index].leadingLiteral;
        if (tag.size() < 3 || tag.front() != '<' || tag.find('>') != tag.size() - 1) {
            throw std::logic_error("element_permutation: an element must start with a tag: " + tag);
        }
        std::size_t slot = SlotOf(tag);
        for (; m_table->byTag[slot] != nullptr; slot = (slot + 1) % kSlots) {
            if (m_table->byTag[slot]->leadingLiteral == tag) {
                throw std::logic_error("element_permutation: a tag twice: " + tag);
            }
        }
        m_table->byTag[slot] = &m_table->elements[index];
        m_table->longestTag = std::max(m_table->longestTag, tag.size());
    }

    struct Table {
        Table() { byTag.fill(nullptr); }

        std::deque<Element> elements;
        // The elements by their tags, null where free; a deque does not move
        // its elements as it grows.
        std::array<const Element*, kSlots> byTag;
        std::size_t longestTag = 0;
    };

    // Shared: the grammar's rules hold copies of this parser.
    std::shared_ptr<Table> m_table;
};

}  // namespace vellix::grammar
