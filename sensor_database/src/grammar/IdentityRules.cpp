// The sections that name a sensor: identity, usb and service.

#include "grammar/Actions.h"
#include "grammar/ValueParsers.h"

namespace vellix::grammar {

void sensordb_grammar::DefineIdentityRules() {
    using qi::lit;

    using I = sensor_data_identity_t;
    using IE = element_factory<I, kArgument>;
    // Spirit's permutation operator: name, stocknumber and attribute may come in any order, each
    // at most once and at least one; unlike element_permutation, it tries every element at each
    // place.
    identity = tag_lit("<identity>") > (IE::Value("name", InlineString(), &I::name) ^
                                        IE::Value("stocknumber", InlineStocknumber(), &I::stocknumber) ^
                                        IE::Value("attribute", InlineString(), &I::attribute)) >
               tag_lit("</identity>");

    using U = sensor_data_usb_t;
    using UE = element_factory<U, kArgument>;
    // The same form for usb: a <usb> with neither element fails at the expectation and is
    // reported.
    usb = tag_lit("<usb>") > (UE::Value("pid", InlineDecHex(), &U::pid) ^
                              UE::Value("ddt", InlineNonEmptyString(), &U::ddt)) > tag_lit("</usb>");

    // A fixed sequence, not a permutation: the exchange kit is required.
    using S = sensor_data_service_t;
    // Each step is an expectation, so nothing but <exchangekit> may follow <service>, and nothing
    // but </service> may follow its closing tag.
    service = tag_lit("<service>") > tag_lit("<exchangekit>") >
              InlineStocknumber()[set_member<S, std::string, kArgument>{&S::exchangekit}] >
              tag_lit("</exchangekit>") > tag_lit("</service>");

    identity.name("identity");
    usb.name("usb");
    service.name("service");
}

}  // namespace vellix::grammar
