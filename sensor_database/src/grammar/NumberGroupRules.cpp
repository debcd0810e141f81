// The value rules that read several numbers: pairs, fixed groups and
// lists.

#include "grammar/Actions.h"
#include "grammar/ValueParsers.h"

namespace vellix::grammar {

void sensordb_grammar::DefineNumberGroupRules() {
    // set_item<N> writes the value into item N of the rule's attribute. After the first value the
    // second is expected, so a lone number is an error rather than a shorter match.
    ureal2_p = ureal_p[set_item<0>()] > ureal_p[set_item<1>()];
    auto& reals = lists.Of<double>();
    // At least one unsigned value, then any number of signed ones, all appended to the shared real
    // buffer: "1.5 -2 3" appends 1.5, -2 and 3.
    intpoly_p = ureal_p[append_to<double>{&reals}] > *real_[append_to<double>{&reals}];
    uint_array_p = value_text::UintArray(lists.Of<std::uint32_t>());
    real_array_p = value_text::RealArray(reals);
    ureal_array_p = value_text::UrealArray(reals);
    // Eight values: items 0 to 2 and 7 are unsigned, items 3 to 6 signed.
    diodepar_p = ureal_p[set_item<0>()] > ureal_p[set_item<1>()] > ureal_p[set_item<2>()] >
                 real_[set_item<3>()] > real_[set_item<4>()] > real_[set_item<5>()] > real_[set_item<6>()] >
                 ureal_p[set_item<7>()];
    modelpar_p = ureal_p[set_item<0>()] > ureal_p[set_item<1>()] > ureal_p[set_item<2>()] >
                 ureal_p[set_item<3>()] > ureal_p[set_item<4>()];
    linerrlimits_p = real_[set_item<0>()] > ureal_p[set_item<1>()];
    s21limits_p = ureal_p[set_item<0>()] > real_[set_item<1>()] > real_[set_item<2>()];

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
