// The value rules of the database fields: strings, codes, numbers and the
// groups and lists of numbers.

#include "grammar/Actions.h"

namespace vellix::grammar {

namespace latin1 = boost::spirit::iso8859_1;

void sensordb_grammar::DefineValueRules() {
    using qi::lit;
    const auto& digit = latin1::digit;
    const qi::real_parser<double, qi::ureal_policies<double>> unsigned_real;

    string_p = qi::raw[*(latin1::alnum | latin1::char_("_.-"))];
    non_empty_string_p = qi::raw[+(latin1::alnum | latin1::char_("_.-"))];
    string_with_spaces_p = qi::raw[*(latin1::alnum | latin1::char_("_.-") | latin1::char_("\t "))];
    bcd9_p = qi::raw[qi::repeat(9)[digit]];
    dec_hex_p = ((lit("0x") | lit("0X")) > qi::hex) | qi::uint_;
    ureal_p = unsigned_real;
    ureal2_p = ureal_p[set_item<0>()] > ureal_p[set_item<1>()];
    stocknumber_p = qi::raw[qi::repeat(4)[digit] > lit('.') > digit > digit > digit > digit >
                            (lit('.') | lit('K')) > digit > digit];
    intpoly_p = ureal_p[append_item()] > *qi::double_[append_item()];
    uint_array_p = *qi::uint_;
    real_array_p = *qi::double_;
    ureal_array_p = *ureal_p;
    iso_date_p = qi::raw[qi::repeat(4)[digit] > lit('-') > digit > digit > lit('-') > digit > digit];
    diodepar_p = ureal_p[set_item<0>()] > ureal_p[set_item<1>()] > ureal_p[set_item<2>()] >
                 qi::double_[set_item<3>()] > qi::double_[set_item<4>()] > qi::double_[set_item<5>()] >
                 qi::double_[set_item<6>()] > ureal_p[set_item<7>()];
    modelpar_p = ureal_p[set_item<0>()] > ureal_p[set_item<1>()] > ureal_p[set_item<2>()] >
                 ureal_p[set_item<3>()] > ureal_p[set_item<4>()];
    linerrlimits_p = qi::double_[set_item<0>()] > ureal_p[set_item<1>()];
    s21limits_p = ureal_p[set_item<0>()] > qi::double_[set_item<1>()] > qi::double_[set_item<2>()];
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
    ureal_p.name("ureal_p");
    ureal2_p.name("ureal2_p");
    stocknumber_p.name("stocknumber_p");
    intpoly_p.name("intpoly_p");
    uint_array_p.name("uint_array_p");
    real_array_p.name("real_array_p");
    ureal_array_p.name("ureal_array_p");
    iso_date_p.name("iso_date_p");
    diodepar_p.name("diodepar_p");
    modelpar_p.name("modelpar_p");
    linerrlimits_p.name("linerrlimits_p");
    s21limits_p.name("s21limits_p");
    attr_p.name("attr_p");
}

void sensordb_grammar::DefineRangeListRules() {
    using qi::lit;

    real_interval_p = lit('[') > qi::double_[set_item<0>()] > lit(':') > ureal_p[set_item<1>()] >
                      lit(':') > qi::double_[set_item<2>()] > lit(']');
    ureal_interval_p = lit('[') > ureal_p[set_item<0>()] > lit(':') > ureal_p[set_item<1>()] > lit(':') >
                       ureal_p[set_item<2>()] > lit(']');
    // Single numbers are kept as read; range values are rounded to the list's
    // resolution.
    linlevels_p = *(qi::double_[append_item()] |
                    (qi::raw[qi::eps][remember_position()] >> real_interval_p[expand_range{linlevelsRounder}]));
    calfreqs_p = *(ureal_p[append_item()] |
                   (qi::raw[qi::eps][remember_position()] >> ureal_interval_p[expand_range{calfreqsRounder}]));

    real_interval_p.name("real_interval_p");
    ureal_interval_p.name("ureal_interval_p");
    linlevels_p.name("linlevels_p");
    calfreqs_p.name("calfreqs_p");
}

}  // namespace vellix::grammar
