// The document level: declaration, root element, version, device descriptor
// templates, the sensor list and the sensor element with its sections.

#include "grammar/Actions.h"

#include <boost/phoenix/bind/bind_member_variable.hpp>
#include <boost/phoenix/function.hpp>

namespace vellix::grammar {

namespace {

namespace latin1 = boost::spirit::iso8859_1;

// Adds a template read from a "<ddtdef" element; the first definition of a
// key wins.
struct insert_template {
    template <typename Definition, typename Context>
    void operator()(Definition& definition, Context& context, bool&) const {
        RecordOf<kArgument>(context).emplace(std::move(boost::fusion::at_c<0>(definition)),
                                             boost::fusion::at_c<1>(definition));
    }
};

// Appends a completely parsed sensor to the list when the selection keeps it.
struct keep_matching_sensor {
    const is_match_impl* filter;

    template <typename Context>
    void operator()(sensor_data_t& sensor, Context& context, bool&) const {
        if ((*filter)(sensor)) {
            RecordOf<kArgument>(context).push_back(std::move(sensor));
        }
    }
};

// Hands the text of a parsed sensor back to the system.
struct release_passed_text {
    passed_text_release* release;

    template <typename Context>
    void operator()(const boost::iterator_range<Iterator>& parsed, Context&, bool&) const {
        release->Release(parsed.end());
    }
};

}  // namespace

void sensordb_grammar::DefineDocumentRules() {
    using qi::lit;
    namespace phx = boost::phoenix;

    using V = sensordb_version_t;
    using VE = element_factory<V, kArgument>;
    version = lit("<version>") > (VE::Value("format", qi::uint_, &V::format) ^
                                  VE::Value("date", iso_date_p, &V::date)) > lit("</version>");

    ddtmap = lit("<ddtmap>") > *((lit("<ddtdef") > attr_p > lit('>') > lit("<key>") > non_empty_string_p >
                                  lit("</key>") > ddtval > lit("</ddtdef>"))[insert_template()]) >
             lit("</ddtmap>");

    sensorlist = lit("<sensorlist>") >
                 *qi::raw[sensor[keep_matching_sensor{&filter}]][release_passed_text{&passedText}] >
                 lit("</sensorlist>");

    using R = sensordb_data_t;
    const auto declaration = qi::copy(lit("<?") >> *(latin1::char_ - lit("?>")) >> lit("?>"));
    input = qi::omit[+declaration] > lit("<sensordb") > attr_p > lit('>') >
            (version(phx::bind(&R::version, qi::_val)) ^ ddtmap(phx::bind(&R::ddtmap, qi::_val)) ^
             sensorlist(phx::bind(&R::sensorlist, qi::_val))) > lit("</sensordb>") > qi::eoi;

    qi::on_error<qi::fail>(input,
                           phx::function<zul_error_handler_impl>(errorHandler)(qi::_3, qi::_2, qi::_4));

    input.name("input");
    version.name("version");
    ddtmap.name("ddtmap");
    sensorlist.name("sensorlist");
}

}  // namespace vellix::grammar
