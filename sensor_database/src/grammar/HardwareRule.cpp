// The hardware section: connector, paths and their tables, detector and
// board stock numbers.

#include "grammar/Actions.h"
#include "grammar/ValueParsers.h"
#include "grammar/ElementPermutation.h"

namespace vellix::grammar {

void sensordb_grammar::DefineHardwareRule() {
    using H = sensor_data_hardware_t;
    using E = element_factory<H>;

    // One buffer per value type serves every list of the section: fullscale, rfgain, rdiv, lfgain
    // and dgain all read into reals, and diodes reads into uints.
    auto& reals = lists.Of<double>();
    auto& uints = lists.Of<std::uint32_t>();
    // Every element here must start with a tag "<name>" of its own. A tag used twice, or an
    // element that does not start with one, makes this definition throw logic_error, so the
    // grammar's constructor fails.
    element_permutation<H> elements;
    // Thirty elements of the 64 allowed; an element call past that limit throws length_error.
    elements(E::Value("connector", InlineString(), &H::connector))(
        E::Value("operation", InlineString(), &H::operation))(E::Value("imp", ureal_p, &H::imp))(E::Value(
        "paths", qi::uint_, &H::paths))(E::List("fullscale", InlineUrealArray(reals), reals, &H::fullscale))(
        E::List("rfgain", InlineUrealArray(reals), reals, &H::rfgain))(
        E::List("rdiv", InlineUrealArray(reals), reals, &H::rdiv))(
        E::List("diodes", InlineUintArray(uints), uints, &H::diodes))(E::Value("rload", ureal_p, &H::rload))(
        E::List("lfgain", InlineUrealArray(reals), reals, &H::lfgain))(
        E::List("dgain", InlineRealArray(reals), reals, &H::dgain))(E::Value("dshift", qi::int_, &H::dshift))(
        E::Value("vref", ureal_p, &H::vref))(E::Value("ts_chop", ureal_p, &H::ts_chop))(
        E::Value("ts_glmf", ureal_p, &H::ts_glmf))(E::Value("td_trig", ureal_p, &H::td_trig))(
        E::Value("vdtest", ureal_p, &H::vdtest))(E::Value("crterm", ureal_p, &H::crterm))(
        E::Value("hwfbits", InlineDecHex(), &H::hwfbits))(E::Value("t_ovld", ureal_p, &H::t_ovld))(
        E::Value("p_ovld", ureal_p, &H::p_ovld))(E::Value("version", InlineBcd9(), &H::version))(
        E::Value("variant", InlineBcd9(), &H::variant))(E::Value("subvariant", InlineBcd9(), &H::subvariant))(
        E::Value("det_assy", InlineStocknumber(), &H::det_assy))(E::Value(
        "detector", InlineStocknumber(), &H::detector))(E::Value("aboard", InlineStocknumber(), &H::aboard))(
        E::Value("dboard", InlineStocknumber(), &H::dboard))(
        E::Value("iboard", InlineStocknumber(), &H::iboard))(
        E::Value("attenuator", InlineStocknumber(), &H::attenuator));
    // At least one element must match. An unknown or repeated tag ends the permutation, and the
    // closing tag expected next then fails: in <hardware><vref>1</vref><vref> the error is
    // reported at the second <vref>.
    hardware = tag_lit("<hardware>") > elements > tag_lit("</hardware>");
    hardware.name("hardware");
}

}  // namespace vellix::grammar
