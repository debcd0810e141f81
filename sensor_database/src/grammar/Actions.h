#pragma once
// Semantic actions and element builders shared by the rule definitions.
// Only the translation units that define rules include this header.

#include "grammar/CheckedReal.h"
#include "grammar/RangeExpansion.h"
#include "grammar/SensorDBGrammar.h"
#include "grammar/TagLiteral.h"

#include <boost/fusion/include/at_c.hpp>
#include <boost/range/iterator_range.hpp>
#include <boost/spirit/include/qi.hpp>
#include <boost/throw_exception.hpp>

#include <cstddef>
#include <iterator>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vellix::grammar {

namespace qi = boost::spirit::qi;

// Which attribute of the enclosing rule an action fills: the rule's own
// (synthesized) value, or the record passed to it as its first argument.
constexpr int kOwnValue = 0;
constexpr int kArgument = 1;

template <int Slot, typename Context>
auto& RecordOf(Context& context) {
    return boost::fusion::at_c<Slot>(context.attributes);
}

// Moves a parsed value into a field; a list of another element type (the
// unsigned integers of an int list, the characters of a string) is copied
// element by element.
template <typename Field, typename Value>
void AssignValue(Field& field, Value& value) {
    if constexpr (std::is_assignable<Field&, Value&&>::value) {
        field = std::move(value);
    } else {
        field.assign(value.begin(), value.end());
    }
}

template <typename Record, typename Field, int Slot = kOwnValue>
struct set_member {
    Field Record::*member;

    template <typename Value, typename Context>
    void operator()(Value& value, Context& context, bool&) const {
        AssignValue(RecordOf<Slot>(context).*member, value);
    }
};

// Stores into one member of a fixed group (std::array or std::pair field).
template <typename Record, typename Field, std::size_t Index, int Slot = kOwnValue>
struct set_member_item {
    Field Record::*member;

    template <typename Value, typename Context>
    void operator()(Value& value, Context& context, bool&) const {
        std::get<Index>(RecordOf<Slot>(context).*member) = value;
    }
};

// For value rules whose own value is the group.
template <std::size_t Index>
struct set_item {
    template <typename Value, typename Context>
    void operator()(Value& value, Context& context, bool&) const {
        std::get<Index>(RecordOf<kOwnValue>(context)) = value;
    }
};

// Appends a value to a list buffer; the range of a text value as a string.
template <typename Value>
struct append_to {
    std::vector<Value>* buffer;

    template <typename Parsed, typename Context>
    void operator()(Parsed& value, Context&, bool&) const {
        if constexpr (std::is_constructible<Value, Parsed&&>::value) {
            buffer->emplace_back(std::move(value));
        } else {
            buffer->emplace_back(value.begin(), value.end());
        }
    }
};

// Moves what a list buffer holds into the list field at its final size and
// empties the buffer for the next list.
template <typename Record, typename Field, typename Value, int Slot = kOwnValue>
struct take_list {
    Field Record::*member;
    std::vector<Value>* buffer;

    template <typename Ignored, typename Context>
    void operator()(const Ignored&, Context& context, bool&) const {
        (RecordOf<Slot>(context).*member)
            .assign(std::make_move_iterator(buffer->begin()), std::make_move_iterator(buffer->end()));
        buffer->clear();
    }
};

inline std::string OpenTag(const char* name) { return std::string("<") + name + ">"; }
inline std::string CloseTag(const char* name) { return std::string("</") + name + ">"; }

// Elements of a section: "<name>", the value or values, "</name>". Once the
// opening tag has matched, everything else is expected. The tags are held as
// std::string so that elements of one value kind share one parser type.
template <typename Record, int Slot = kOwnValue>
struct element_factory {
    // One value, stored into the field.
    template <typename Parser, typename Field>
    static auto Value(const char* name, const Parser& parser, Field Record::*member) {
        return qi::copy(tag_lit(OpenTag(name)) > parser[set_member<Record, Field, Slot>{member}] >
                        tag_lit(CloseTag(name)));
    }

    // Several values, stored in order into the members of the field.
    template <typename Field, typename... Parsers>
    static auto Values(const char* name, Field Record::*member, const Parsers&... parsers) {
        return ValuesInOrder(name, member, std::index_sequence_for<Parsers...>{}, parsers...);
    }

    // A list read by a rule that appends to the buffer; the field takes the
    // values when the closing tag has matched.
    template <typename ListRule, typename Value, typename Field>
    static auto List(const char* name, const ListRule& list, std::vector<Value>& buffer,
                     Field Record::*member) {
        return qi::copy(tag_lit(OpenTag(name)) > list >
                        tag_lit(CloseTag(name))[take_list<Record, Field, Value, Slot>{member, &buffer}]);
    }

    // Zero or more values, gathered in the buffer, then stored in the list
    // field.
    template <typename Parser, typename Value, typename Field>
    static auto Repeated(const char* name, const Parser& parser, std::vector<Value>& buffer,
                         Field Record::*member) {
        return qi::copy(tag_lit(OpenTag(name)) > *parser[append_to<Value>{&buffer}] >
                        tag_lit(CloseTag(name))[take_list<Record, Field, Value, Slot>{member, &buffer}]);
    }

private:
    template <typename Field, std::size_t... Index, typename... Parsers>
    static auto ValuesInOrder(const char* name, Field Record::*member, std::index_sequence<Index...>,
                              const Parsers&... parsers) {
        return qi::copy(
            (tag_lit(OpenTag(name)) > ... > parsers[set_member_item<Record, Field, Index, Slot>{member}]) >
            tag_lit(CloseTag(name)));
    }
};

// Remembers where a range starts, so that a range that cannot be expanded is
// reported there.
struct remember_position {
    template <typename Context>
    void operator()(const boost::iterator_range<Iterator>& where, Context& context, bool&) const {
        boost::fusion::at_c<0>(context.locals) = where.begin();
    }
};

// Appends the rounded values of a parsed range to the list buffer; a range
// that would not end is a syntax error at its "[".
struct expand_range {
    rounder_impl rounder;
    std::vector<double>* buffer;

    template <typename Context>
    void operator()(const range_t& range, Context& context, bool&) const {
        if (!ExpandRange(range, rounder, *buffer)) {
            const Iterator where = boost::fusion::at_c<0>(context.locals);
            boost::throw_exception(
                qi::expectation_failure<Iterator>(where, where, boost::spirit::info("bounded-range")));
        }
    }
};

}  // namespace vellix::grammar
