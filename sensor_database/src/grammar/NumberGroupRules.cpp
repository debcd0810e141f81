// The value rules that read several numbers: pairs, fixed groups and
// lists.

#include "grammar/Actions.h"

namespace vellix::grammar {

void sensordb_grammar::DefineNumberGroupRules() {
    ureal2_p = ureal_p[set_item<0>()] > ureal_p[set_item<1>()];
    intpoly_p = ureal_p[append_item()] > *from_chars_real[append_item()];
    uint_array_p = *qi::uint_;
    real_array_p = *from_chars_real;
    ureal_array_p = *ureal_p;
    diodepar_p = ureal_p[set_item<0>()] > ureal_p[set_item<1>()] > ureal_p[set_item<2>()] >
                 from_chars_real[set_item<3>()] > from_chars_real[set_item<4>()] >
                 from_chars_real[set_item<5>()] > from_chars_real[set_item<6>()] > ureal_p[set_item<7>()];
    modelpar_p = ureal_p[set_item<0>()] > ureal_p[set_item<1>()] > ureal_p[set_item<2>()] >
                 ureal_p[set_item<3>()] > ureal_p[set_item<4>()];
    linerrlimits_p = from_chars_real[set_item<0>()] > ureal_p[set_item<1>()];
    s21limits_p = ureal_p[set_item<0>()] > from_chars_real[set_item<1>()] > from_chars_real[set_item<2>()];

    ureal2_p.name("ureal2_p");
    intpoly_p.name("intpoly_p");
    uint_array_p.name("uint_array_p");
    real_array_p.name("real_array_p");
    ureal_array_p.name("ureal_array_p");
    diodepar_p.name("diodepar_p");
    modelpar_p.name("modelpar_p");
    linerrlimits_p.name("linerrlimits_p");
    s21limits_p.name("s21limits_p");
}

}  // namespace vellix::grammar
