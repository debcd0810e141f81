// The value rules of the database fields that read one item: strings,
// codes, stock numbers, dates, single numbers and the calibration properties.

#include "grammar/Actions.h"

namespace vellix::grammar {

namespace latin1 = boost::spirit::iso8859_1;

void sensordb_grammar::DefineValueRules() {
    using qi::lit;
    const auto& digit = latin1::digit;

    string_p = qi::raw[*(latin1::alnum | latin1::char_("_.-"))];
    non_empty_string_p = qi::raw[+(latin1::alnum | latin1::char_("_.-"))];
    string_with_spaces_p = qi::raw[*(latin1::alnum | latin1::char_("_.-") | latin1::char_("\t "))];
    bcd9_p = qi::raw[qi::repeat(9)[digit]];
    dec_hex_p = ((lit("0x") | lit("0X")) > qi::hex) | qi::uint_;
    stocknumber_p = qi::raw[qi::repeat(4)[digit] > lit('.') > digit > digit > digit > digit >
                            (lit('.') | lit('K')) > digit > digit];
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
