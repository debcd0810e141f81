// The sections of a sensor's limits and firmware: limits, firmware and
// self-test limits.

#include "grammar/Actions.h"
#include "grammar/ValueParsers.h"

namespace vellix::grammar {

void sensordb_grammar::DefineLimitAndFirmwareRules() {
    using qi::lit;

    using L = sensor_data_limits_t;
    using LE = element_factory<L, kArgument>;
    // Each element reads two unsigned reals into its member. The four elements may come in any
    // order, each at most once, and an empty <limits></limits> fails because the permutation must
    // match at least one.
    limits =
        tag_lit("<limits>") >
        (LE::Values("freq", &L::freq, ureal_p, ureal_p) ^ LE::Values("power", &L::power, ureal_p, ureal_p) ^
         LE::Values("power_with_att", &L::power_with_att, ureal_p, ureal_p) ^
         LE::Values("txfreq", &L::txfreq, ureal_p, ureal_p)) > tag_lit("</limits>");

    using F = sensor_data_firmware_t;
    using FE = element_factory<F, kArgument>;
    // features hands its element lists.Of<std::string>(), the grammar's only string buffer; the
    // other three elements each read a single value.
    firmware = tag_lit("<firmware>") >
               (FE::Value("platform", InlineString(), &F::platform) ^
                FE::Repeated("features", InlineNonEmptyString(), lists.Of<std::string>(), &F::features) ^
                FE::Value("application", InlineStocknumber(), &F::application) ^
                FE::Value("bootloader", InlineStocknumber(), &F::bootloader)) > tag_lit("</firmware>");

    using T = sensor_data_selftest_limits_t;
    using TE = element_factory<T, kArgument>;
    // The same form as limits, with three pairs.
    selftest_limits = tag_lit("<selftest_limits>") > (TE::Values("r_term", &T::r_term, ureal_p, ureal_p) ^
                                                      TE::Values("r_vid", &T::r_vid, ureal_p, ureal_p) ^
                                                      TE::Values("u_n", &T::u_n, ureal_p, ureal_p)) >
                      tag_lit("</selftest_limits>");

    // These names stand for the rules as a whole in the error reports.
    limits.name("limits");
    firmware.name("firmware");
    selftest_limits.name("selftest_limits");
}

}  // namespace vellix::grammar
