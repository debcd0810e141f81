// The calibration section: channels, interpolation, zero defaults, diode and
// model parameters, noise, data format and free properties.

#include "grammar/Actions.h"
#include "grammar/ValueParsers.h"
#include "grammar/ElementPermutation.h"

namespace vellix::grammar {

void sensordb_grammar::DefineCalibrationRule() {
    using C = sensor_data_calibration_t;
    using E = element_factory<C>;

    // Both intpolydata and zerodefault fill this one buffer of doubles. take_list empties it at
    // each closing tag, so the two lists never mix.
    auto& reals = lists.Of<double>();
    element_permutation<C> elements;
    // Repeated elements such as diodepar, modelpar and properties collect into their own typed
    // buffers and are stored when the closing tag matches. gmodelpar reads one unsigned and two
    // signed reals into members 0 to 2, and noise reads two unsigned reals. format and revision
    // take a single character each.
    elements(E::Value("channels", qi::uint_, &C::channels))(E::Value(
        "pseudochannels", qi::bool_, &C::pseudochannels))(E::Value("llsmethod", qi::uint_, &C::llsmethod))(
        E::Value("spcdefault", qi::bool_, &C::spcdefault))(E::Value("spclock", qi::bool_, &C::spclock))(
        E::Value("spdev", InlineStringWithSpaces(), &C::spdev))(E::Value("tempcal", qi::bool_, &C::tempcal))(
        E::Value("linearize", qi::bool_, &C::linearize))(E::Value("ldrc", qi::bool_, &C::ldrc))(
        E::Value("cddg", qi::bool_, &C::cddg))(E::Value("voltinterp", InlineString(), &C::voltinterp))(
        E::Value("tempinterp", InlineString(), &C::tempinterp))(E::Value(
        "intpolytype", qi::uint_, &C::intpolytype))(E::Value("intpolydegree", qi::uint_, &C::intpolydegree))(
        E::List("intpolydata", intpoly_p, reals, &C::intpolydata))(
        E::Value("configurations", qi::uint_, &C::configurations))(
        E::List("zerodefault", InlineRealArray(reals), reals, &C::zerodefault))(
        E::Value("tref", ureal_p, &C::tref))(E::Value("fref", ureal_p, &C::fref))(
        E::Repeated("diodepar", diodepar_p, lists.Of<std::array<double, 8>>(), &C::diodepar))(
        E::Repeated("modelpar", modelpar_p, lists.Of<std::array<double, 5>>(), &C::modelpar))(
        E::Values("gmodelpar", &C::gmodelpar, ureal_p, real_, real_))(
        E::Values("noise", &C::noise, ureal_p, ureal_p))(E::Value("format", qi::standard::char_, &C::format))(
        E::Value("revision", qi::standard::char_, &C::revision))(
        E::Repeated("properties", property_p, lists.Of<property_t>(), &C::properties));
    // After "<calibration>" matches, everything else is an expectation, so a malformed element or
    // a missing closing tag throws an expectation failure instead of backtracking.
    calibration = tag_lit("<calibration>") > elements > tag_lit("</calibration>");
    // This name is what expectation failures report for the rule.
    calibration.name("calibration");
}

}  // namespace vellix::grammar
