// The level and frequency lists, whose values may come from ranges
// "[start:step:stop]".

#include "grammar/Actions.h"

namespace vellix::grammar {

void sensordb_grammar::DefineRangeListRules() {
    using qi::lit;

    real_interval_p = lit('[') > real_[set_item<0>()] > lit(':') > ureal_p[set_item<1>()] > lit(':') >
                      real_[set_item<2>()] > lit(']');
    ureal_interval_p = lit('[') > ureal_p[set_item<0>()] > lit(':') > ureal_p[set_item<1>()] > lit(':') >
                       ureal_p[set_item<2>()] > lit(']');
    // Single numbers are kept as read; range values are rounded to the list's
    // resolution.
    auto& reals = lists.Of<double>();
    linlevels_p =
        *(real_[append_to<double>{&reals}] |
          (qi::raw[qi::eps][remember_position()] >> real_interval_p[expand_range{linlevelsRounder, &reals}]));
    calfreqs_p =
        *(ureal_p[append_to<double>{&reals}] |
          (qi::raw[qi::eps][remember_position()] >> ureal_interval_p[expand_range{calfreqsRounder, &reals}]));

    real_interval_p.name("real_interval_p");
    ureal_interval_p.name("ureal_interval_p");
    linlevels_p.name("linlevels_p");
    calfreqs_p.name("calfreqs_p");
}

}  // namespace vellix::grammar
