/*
 * Builds a sensor selection from three optional patterns and tests each parsed sensor's identity
 * against it. The constructor compiles regexes only in regex mode. The call operator requires
 * name, stock number and attribute to pass in that order, and stops at the first that fails.
 */
#include "filter/SensorFilter.h"

namespace vellix {

namespace {

boost::regex CompileWholeFieldPattern(const char* pattern) {
    // A null pattern is compiled as ".*" so that every field has an expression to match in regex
    // mode.
    return boost::regex(pattern != nullptr ? pattern : ".*", boost::regex::ECMAScript);
}

}  // namespace

is_match_impl::is_match_impl(const char* name, const char* stocknumber, const char* attribute, bool useRegex)
    : name(name), stocknumber(stocknumber), attribute(attribute), useRegex(useRegex) {
    if (useRegex) {
        nameRegex = CompileWholeFieldPattern(name);
        stocknumberRegex = CompileWholeFieldPattern(stocknumber);
        attributeRegex = CompileWholeFieldPattern(attribute);
    }
}

bool is_match_impl::operator()(const sensor_data_t& sensor) const {
    const sensor_data_identity_t& identity = sensor.identity;
    return Accepts(identity.name, name, nameRegex) &&
           Accepts(identity.stocknumber, stocknumber, stocknumberRegex) &&
           Accepts(identity.attribute, attribute, attributeRegex);
}

bool is_match_impl::KeepsEverySensor() const {
    // Regex mode never counts as keeping everything, even when no pattern is given, so the
    // sensor-list parser still runs the match for each sensor.
    return !useRegex && name == nullptr && stocknumber == nullptr && attribute == nullptr;
}

bool is_match_impl::Accepts(const std::string& field, const char* pattern,
                            const boost::regex& expression) const {
    if (useRegex) {
        return boost::regex_match(field, expression);
    }
    return pattern == nullptr || field == pattern;
}

}  // namespace vellix
