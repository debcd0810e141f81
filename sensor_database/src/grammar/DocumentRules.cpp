// The document level: declaration, root element, version, device descriptor
// templates, the sensor list and the sensor element with its sections.

#include "grammar/Actions.h"

#include <boost/phoenix/bind/bind_member_variable.hpp>
#include <boost/phoenix/function.hpp>

#include <memory>
#include <vector>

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

// Reads one sensor. When every sensor is kept, it is read straight into a
// new place at the end of the list (the sensor list rule's argument), so
// that it is neither moved nor copied; the place is given up again when the
// sensor does not parse. Under a selection most sensors are dropped: each is
// read into one scratch record, reset to the defaults by assignment so that
// its lists keep their room, and only a kept one is copied into the list
// (at the exact size of its lists).
struct kept_sensor_parser : qi::primitive_parser<kept_sensor_parser> {
    template <typename Context, typename It>
    struct attribute {
        using type = boost::spirit::unused_type;
    };

    kept_sensor_parser(const skipping_rule<sensor_data_t()>& sensor, const is_match_impl& filter)
        : sensor(&sensor), filter(&filter), scratch(std::make_shared<sensor_data_t>()) {}

    template <typename Context, typename Skipper, typename Attribute>
    bool parse(Iterator& first, const Iterator& last, Context& context, const Skipper& skipper,
               Attribute&) const {
        std::vector<sensor_data_t>& list = RecordOf<kArgument>(context);
        if (!filter->KeepsEverySensor()) {
            static const sensor_data_t defaults;
            *scratch = defaults;
            const bool parsed = sensor->parse(first, last, boost::spirit::unused, skipper, *scratch);
            if (parsed && (*filter)(*scratch)) {
                list.push_back(*scratch);
            }
            return parsed;
        }
        list.emplace_back();
        bool parsed = false;
        try {
            parsed = sensor->parse(first, last, boost::spirit::unused, skipper, list.back());
        } catch (...) {
            list.pop_back();
            throw;
        }
        if (!parsed) {
            list.pop_back();
        }
        return parsed;
    }

    template <typename Context>
    boost::spirit::info what(Context& context) const {
        return sensor->what(context);
    }

    const skipping_rule<sensor_data_t()>* sensor;
    const is_match_impl* filter;
    // Shared by the copies that the parsing library makes of this parser.
    std::shared_ptr<sensor_data_t> scratch;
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
    version = tag_lit("<version>") > (VE::Value("format", qi::uint_, &V::format) ^
                                      VE::Value("date", iso_date_p, &V::date)) > tag_lit("</version>");

    ddtmap = tag_lit("<ddtmap>") >
             *((tag_lit("<ddtdef") > attr_p > lit('>') > tag_lit("<key>") > non_empty_string_p >
                tag_lit("</key>") > ddtval > tag_lit("</ddtdef>"))[insert_template()]) > tag_lit("</ddtmap>");

    const boost::proto::terminal<kept_sensor_parser>::type kept_sensor = {kept_sensor_parser(sensor, filter)};
    sensorlist = tag_lit("<sensorlist>") > *qi::raw[kept_sensor][release_passed_text{&passedText}] >
                 tag_lit("</sensorlist>");

    using R = sensordb_data_t;
    const auto declaration = qi::copy(tag_lit("<?") >> *(latin1::char_ - lit("?>")) >> lit("?>"));
    input = qi::omit[+declaration] > tag_lit("<sensordb") > attr_p > lit('>') >
            (version(phx::bind(&R::version, qi::_val)) ^ ddtmap(phx::bind(&R::ddtmap, qi::_val)) ^
             sensorlist(phx::bind(&R::sensorlist, qi::_val))) > tag_lit("</sensordb>") > qi::eoi;

    qi::on_error<qi::fail>(input,
                           phx::function<zul_error_handler_impl>(errorHandler)(qi::_3, qi::_2, qi::_4));

    input.name("input");
    version.name("version");
    ddtmap.name("ddtmap");
    sensorlist.name("sensorlist");
}

}  // namespace vellix::grammar
