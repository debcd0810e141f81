// The value of a device descriptor template: USB class, speed, packet sizes
// and the endpoint descriptors of configuration 0.

#include "grammar/Actions.h"

namespace vellix::grammar {

void sensordb_grammar::DefineDdtvalRule() {
    using qi::lit;
    using D = ddt_def_t;
    using DE = element_factory<D>;
    // The short name n keeps the four-value endpoint elements readable.
    const qi::uint_type& n = qi::uint_;
    // The ^ operator is Spirit's permutation: each element may appear at most once, in any order,
    // and absent elements leave their fields untouched. Each Values element with four n parsers
    // stores them into members 0 to 3 of its group, and cfg0 fills two.
    ddtval = tag_lit("<val>") >
             (DE::Value("usbtmc", qi::bool_, &D::usbtmc) ^ DE::Value("highspeed", qi::bool_, &D::highspeed) ^
              DE::Value("ep0ps", n, &D::ep0ps) ^ DE::Value("ep0pshs", n, &D::ep0pshs) ^
              DE::Values("cfg0", &D::cfg0, n, n) ^ DE::Values("cfg0if0ep1", &D::cfg0if0ep1, n, n, n, n) ^
              DE::Values("cfg0if0ep2", &D::cfg0if0ep2, n, n, n, n) ^
              DE::Values("cfg0if0ep3", &D::cfg0if0ep3, n, n, n, n) ^
              DE::Values("cfg0if0ep1hs", &D::cfg0if0ep1hs, n, n, n, n) ^
              DE::Values("cfg0if0ep2hs", &D::cfg0if0ep2hs, n, n, n, n) ^
              DE::Values("cfg0if0ep3hs", &D::cfg0if0ep3hs, n, n, n, n) ^
              DE::Values("cfg0if1ep1", &D::cfg0if1ep1, n, n, n, n) ^
              DE::Values("cfg0if1ep2", &D::cfg0if1ep2, n, n, n, n) ^
              DE::Values("cfg0if1ep1hs", &D::cfg0if1ep1hs, n, n, n, n) ^
              DE::Values("cfg0if1ep2hs", &D::cfg0if1ep2hs, n, n, n, n)) > tag_lit("</val>");

    // This name appears in error reports, including those from the ddtmap rule that expects it.
    ddtval.name("ddtval");
}

}  // namespace vellix::grammar
