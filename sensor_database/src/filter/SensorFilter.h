#pragma once
// The selection of sensors by name, stock number and attribute, applied by
// the grammar to every parsed sensor.

#include "vellix/SensorRecords.h"

#include <boost/regex.hpp>

#include <string>

namespace vellix {

// Exact mode: a null pattern accepts anything, otherwise the field must equal
// the pattern byte for byte. Regex mode: the field must match the ECMAScript
// expression as a whole; a null pattern stands for ".*". Compiling a pattern
// throws boost::regex_error, and so does matching when the regex library
// gives up (error_stack when it runs out of backtracking memory).
class is_match_impl {
public:
    is_match_impl(const char* name, const char* stocknumber, const char* attribute, bool useRegex);

    bool operator()(const sensor_data_t& sensor) const;

    // True when no pattern is given outside regex mode: every sensor is kept.
    bool KeepsEverySensor() const;

private:
    bool Accepts(const std::string& field, const char* pattern, const boost::regex& expression) const;

    const char* name;
    const char* stocknumber;
    const char* attribute;
    bool useRegex;
    boost::regex nameRegex;
    boost::regex stocknumberRegex;
    boost::regex attributeRegex;
};

}  // namespace vellix
