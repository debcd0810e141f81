// The hardware section: connector, paths and their tables, detector and
// board stock numbers.

#include "grammar/Actions.h"
#include "grammar/ElementPermutation.h"

namespace vellix::grammar {

void sensordb_grammar::DefineHardwareRule() {
    using H = sensor_data_hardware_t;
    using E = element_factory<H>;

    auto& reals = lists.Of<double>();
    auto& uints = lists.Of<std::uint32_t>();
    element_permutation<H> elements;
    elements(E::Value("connector", string_p, &H::connector))(E::Value("operation", string_p, &H::operation))(
        E::Value("imp", ureal_p, &H::imp))(E::Value("paths", qi::uint_, &H::paths))(
        E::List("fullscale", ureal_array_p, reals, &H::fullscale))(
        E::List("rfgain", ureal_array_p, reals, &H::rfgain))(E::List("rdiv", ureal_array_p, reals, &H::rdiv))(
        E::List("diodes", uint_array_p, uints, &H::diodes))(E::Value("rload", ureal_p, &H::rload))(
        E::List("lfgain", ureal_array_p, reals, &H::lfgain))(
        E::List("dgain", real_array_p, reals, &H::dgain))(E::Value("dshift", qi::int_, &H::dshift))(
        E::Value("vref", ureal_p, &H::vref))(E::Value("ts_chop", ureal_p, &H::ts_chop))(
        E::Value("ts_glmf", ureal_p, &H::ts_glmf))(E::Value("td_trig", ureal_p, &H::td_trig))(
        E::Value("vdtest", ureal_p, &H::vdtest))(E::Value("crterm", ureal_p, &H::crterm))(
        E::Value("hwfbits", dec_hex_p, &H::hwfbits))(E::Value("t_ovld", ureal_p, &H::t_ovld))(
        E::Value("p_ovld", ureal_p, &H::p_ovld))(E::Value("version", bcd9_p, &H::version))(
        E::Value("variant", bcd9_p, &H::variant))(E::Value("subvariant", bcd9_p, &H::subvariant))(
        E::Value("det_assy", stocknumber_p, &H::det_assy))(E::Value("detector", stocknumber_p, &H::detector))(
        E::Value("aboard", stocknumber_p, &H::aboard))(E::Value("dboard", stocknumber_p, &H::dboard))(
        E::Value("iboard", stocknumber_p, &H::iboard))(E::Value("attenuator", stocknumber_p, &H::attenuator));
    hardware = tag_lit("<hardware>") > elements > tag_lit("</hardware>");
    hardware.name("hardware");
}

}  // namespace vellix::grammar
