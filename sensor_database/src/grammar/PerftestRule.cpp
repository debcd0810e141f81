// The performance-test section: calibration, linearity, reflection and
// S-parameter test settings and limits.

#include "grammar/Actions.h"
#include "grammar/ValueParsers.h"
#include "grammar/ElementPermutation.h"

namespace vellix::grammar {

void sensordb_grammar::DefinePerftestRule() {
    using P = sensor_data_perftest_t;
    using E = element_factory<P>;

    // pairs serves rederrlimits, refllimits, the s11 and s22 limits and calerrlimits_with_att; the
    // one buffer serves all five in turn.
    auto& reals = lists.Of<double>();
    auto& uints = lists.Of<std::uint32_t>();
    auto& pairs = lists.Of<std::array<double, 2>>();
    // Forty-seven elements, under the 64 that element_permutation allows. Tags are told apart
    // whole, up to the '>': <calfreqs> and <calfreqs4rep> differ in length, so they land apart in
    // the tag table, and neither starts the other, so the tag at a place picks one element.
    element_permutation<P> elements;
    // calfreqs and calfreqs4rep read through calfreqs_p, whose ranges are rounded with the
    // calfreqs resolution; linlevels and linlevels4test use linlevels_p and the level resolution.
    elements(E::Value("limits_db", qi::bool_, &P::limits_db))(E::Value("calrepl", qi::bool_, &P::calrepl))(
        E::List("calfreqs", calfreqs_p, reals, &P::calfreqs))(
        E::List("calfreqs4rep", calfreqs_p, reals, &P::calfreqs4rep))(
        E::Values("calfreqsclip", &P::calfreqsclip, real_, real_))(
        E::List("callevels", InlineRealArray(reals), reals, &P::callevels))(
        E::List("calfilt", InlineUintArray(uints), uints, &P::calfilt))(E::List(
        "calavgf", InlineUintArray(uints), uints, &P::calavgf))(E::Value("calaper", ureal_p, &P::calaper))(
        E::Value("calvres", ureal_p, &P::calvres))(E::Value("calerrlimitsf", ureal_p, &P::calerrlimitsf))(
        E::List("calerrlimits", InlineUrealArray(reals), reals, &P::calerrlimits))(
        E::Repeated("rederrlimits", ureal2_p, pairs, &P::rederrlimits))(
        E::Values("path2path", &P::path2path, qi::uint_, qi::uint_, qi::uint_, qi::uint_))(
        E::Value("linrepl", qi::bool_, &P::linrepl))(E::List("linlevels", linlevels_p, reals, &P::linlevels))(
        E::List("linlevels4test", linlevels_p, reals, &P::linlevels4test))(
        E::Value("linfilt", qi::uint_, &P::linfilt))(E::Value("linavgf", qi::uint_, &P::linavgf))(
        E::Value("linvres", ureal_p, &P::linvres))(E::Value("linerrlimitsf", ureal_p, &P::linerrlimitsf))(
        E::Repeated("linerrlimits", linerrlimits_p, lists.Of<std::pair<double, double>>(), &P::linerrlimits))(
        E::Value("reflrepl", qi::bool_, &P::reflrepl))(E::Repeated(
        "refllimits", ureal2_p, pairs, &P::refllimits))(E::Value("maxzero", ureal_p, &P::maxzero))(
        E::Value("pref4harm", ureal_p, &P::pref4harm))(E::Value("dnoise1s", ureal_p, &P::dnoise1s))(
        E::Value("unczero", ureal_p, &P::unczero))(E::Value("zulcaper", ureal_p, &P::zulcaper))(
        E::List("zulcavgf", InlineUintArray(uints), uints, &P::zulcavgf))(
        E::Value("forcegc", qi::bool_, &P::forcegc))(E::Value("lockgc", qi::bool_, &P::lockgc))(
        E::Value("usirc", qi::bool_, &P::usirc))(E::Value("sprepl", qi::bool_, &P::sprepl))(E::Value(
        "spnomatt", real_, &P::spnomatt))(E::Repeated("splimits_s11", ureal2_p, pairs, &P::splimits_s11))(
        E::Repeated("splimits_s22", ureal2_p, pairs, &P::splimits_s22))(
        E::Repeated("splimits_s21", s21limits_p, lists.Of<std::array<double, 3>>(), &P::splimits_s21))(
        E::Value("sp4cal", qi::bool_, &P::sp4cal))(E::Value("spsuppr", qi::bool_, &P::spsuppr))(
        E::Value("measure_with_att", qi::bool_, &P::measure_with_att))(
        E::Value("callevel_with_att", real_, &P::callevel_with_att))(
        E::Value("calpath_with_att", qi::uint_, &P::calpath_with_att))(
        E::Value("calfilt_with_att", qi::uint_, &P::calfilt_with_att))(
        E::Value("calavgf_with_att", qi::uint_, &P::calavgf_with_att))(
        E::Repeated("calerrlimits_with_att", ureal2_p, pairs, &P::calerrlimits_with_att))(
        E::Value("calint", qi::uint_, &P::calint));
    // An unknown tag, a repeated one or a failing element ends the permutation, and the closing
    // tag expected next then fails with an error report; at least one element must have matched.
    // The local elements may go out of scope: the rule keeps a copy of it, and that copy shares
    // its tag table.
    perftest = tag_lit("<perftest>") > elements > tag_lit("</perftest>");
    perftest.name("perftest");
}

}  // namespace vellix::grammar
