// The short sections of a sensor: identity, usb, limits, firmware, service
// and self-test limits.

#include "grammar/Actions.h"

namespace vellix::grammar {

void sensordb_grammar::DefineSmallSectionRules() {
    using qi::lit;

    using I = sensor_data_identity_t;
    // Each ^ permutation below takes its children in any order, each at most once, and needs at
    // least one of them; a wrong closing tag after them is a syntax error, not a retry.
    identity = lit("<identity>") >
               (element_factory<I>::Value("name", string_p, &I::name) ^
                element_factory<I>::Value("stocknumber", stocknumber_p, &I::stocknumber) ^
                element_factory<I>::Value("attribute", string_p, &I::attribute)) >
               lit("</identity>");

    using U = sensor_data_usb_t;
    // dec_hex_p reads an unsigned decimal or a 0x or 0X hex number, so "<pid>-1</pid>" fails here;
    // ddt needs at least one character.
    usb = lit("<usb>") >
          (element_factory<U>::Value("pid", dec_hex_p, &U::pid) ^
           element_factory<U>::Value("ddt", non_empty_string_p, &U::ddt)) >
          lit("</usb>");

    using L = sensor_data_limits_t;
    using LE = element_factory<L>;
    // Each limit element reads two unsigned reals.
    limits = lit("<limits>") >
             (LE::Values("freq", &L::freq, ureal_p, ureal_p) ^
              LE::Values("power", &L::power, ureal_p, ureal_p) ^
              LE::Values("power_with_att", &L::power_with_att, ureal_p, ureal_p) ^
              LE::Values("txfreq", &L::txfreq, ureal_p, ureal_p)) >
             lit("</limits>");

    using F = sensor_data_firmware_t;
    using FE = element_factory<F>;
    // application and bootloader must match stocknumber_p: four digits, a dot, four digits, then a
    // dot or K and two digits.
    firmware = lit("<firmware>") >
               (FE::Value("platform", string_p, &F::platform) ^
                FE::Repeated("features", non_empty_string_p, &F::features) ^
                FE::Value("application", stocknumber_p, &F::application) ^
                FE::Value("bootloader", stocknumber_p, &F::bootloader)) >
               lit("</firmware>");

    // A fixed sequence, not a permutation: the exchange kit is required.
    using S = sensor_data_service_t;
    // After "<service>" only "<exchangekit>" may follow, and its stock number is stored through
    // set_member into exchangekit.
    service = lit("<service>") > lit("<exchangekit>") >
              stocknumber_p[set_member<S, std::string>{&S::exchangekit}] > lit("</exchangekit>") >
              lit("</service>");

    using T = sensor_data_selftest_limits_t;
    using TE = element_factory<T>;
    selftest_limits = lit("<selftest_limits>") >
                      (TE::Values("r_term", &T::r_term, ureal_p, ureal_p) ^
                       TE::Values("r_vid", &T::r_vid, ureal_p, ureal_p) ^
                       TE::Values("u_n", &T::u_n, ureal_p, ureal_p)) >
                      lit("</selftest_limits>");

    // These names are what syntax errors print inside "Expecting <...>".
    identity.name("identity");
    usb.name("usb");
    limits.name("limits");
    firmware.name("firmware");
    service.name("service");
    selftest_limits.name("selftest_limits");
}

}  // namespace vellix::grammar
