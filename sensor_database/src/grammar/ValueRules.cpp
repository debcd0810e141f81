// The value rules of the database fields that read one item: strings,
// codes, stock numbers, dates, single numbers and the calibration properties.

#include "grammar/Actions.h"
#include "grammar/ValueParsers.h"

namespace vellix::grammar {

namespace latin1 = boost::spirit::iso8859_1;

void sensordb_grammar::DefineValueRules() {
    using qi::lit;
    const auto& digit = latin1::digit;

    string_p = value_text::String();
    non_empty_string_p = value_text::NonEmptyString();
    string_with_spaces_p = value_text::StringWithSpaces();
    bcd9_p = value_text::Bcd9();
    dec_hex_p = value_text::DecHex();
    stocknumber_p = value_text::Stocknumber();
    iso_date_p = qi::raw[qi::repeat(4)[digit] > lit('-') > digit > digit > lit('-') > digit > digit];
    attr_p = *(latin1::char_ - lit('>'));

    property_name_p = qi::raw[+(latin1::alnum | latin1::char_("_."))];
    // A quoted value runs to the next double quote wherever it is; without
    // one the bare form reads from the same start (hold drops what the
    // failed quoted attempt had read).
    property_value_p = qi::hold[lit('"') >> qi::raw[*(latin1::char_ - lit('"'))] >> lit('"')] |
                       qi::raw[+(latin1::char_('\x21', '\x7e') - lit('<'))];
    property_p = property_name_p[set_item<0>()] > property_value_p[set_item<1>()];

    string_p.name("string_p");
    non_empty_string_p.name("non_empty_string_p");
    string_with_spaces_p.name("string_with_spaces_p");
    bcd9_p.name("bcd9_p");
    dec_hex_p.name("dec_hex_p");
    stocknumber_p.name("stocknumber_p");
    iso_date_p.name("iso_date_p");
    attr_p.name("attr_p");
}

}  // namespace vellix::grammar
