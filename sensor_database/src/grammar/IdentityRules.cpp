// The sections that name a sensor: identity, usb and service.

#include "grammar/Actions.h"

namespace vellix::grammar {

void sensordb_grammar::DefineIdentityRules() {
    using qi::lit;

    using I = sensor_data_identity_t;
    identity = lit("<identity>") > (element_factory<I>::Value("name", string_p, &I::name) ^
                                    element_factory<I>::Value("stocknumber", stocknumber_p, &I::stocknumber) ^
                                    element_factory<I>::Value("attribute", string_p, &I::attribute)) >
               lit("</identity>");

    using U = sensor_data_usb_t;
    usb = lit("<usb>") > (element_factory<U>::Value("pid", dec_hex_p, &U::pid) ^
                          element_factory<U>::Value("ddt", non_empty_string_p, &U::ddt)) > lit("</usb>");

    // A fixed sequence, not a permutation: the exchange kit is required.
    using S = sensor_data_service_t;
    service = lit("<service>") > lit("<exchangekit>") >
              stocknumber_p[set_member<S, std::string>{&S::exchangekit}] > lit("</exchangekit>") >
              lit("</service>");

    identity.name("identity");
    usb.name("usb");
    service.name("service");
}

}  // namespace vellix::grammar
