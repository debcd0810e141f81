/*
 * Decides which of the five sensor ID fields the dialog edits: name, stock number, attribute,
 * serial number and internal serial number. Attribute applies only to factory data sets, and the
 * internal serial number only to factory data sets of version '3'. Any other field shows "(Not
 * required)", is not read back, and keeps its given value after OK.
 */
#include "editor/SensorIdFields.h"

const char* const kNotRequired = "(Not required)";

namespace {

// The second flag is true when the value is empty. The third makes SensorIdAfterOk copy the edited
// text back.
SensorIdField Present(const std::string& value) { return {value, value.empty(), true}; }

SensorIdField NotRequired() { return {kNotRequired, false, false}; }

}  // namespace

std::array<SensorIdField, 5> SensorIdFieldsFor(const SensorIdValues& values, bool userDataSet, char version) {
    const bool factory = !userDataSet;
    return {Present(values.sensorName), Present(values.stockNumber),
            factory ? Present(values.attribute) : NotRequired(), Present(values.serialNumber),
            factory && version == '3' ? Present(values.serialNumberInternal) : NotRequired()};
}

bool SensorIdIncomplete(const SensorIdValues& values) {
    return values.sensorName.empty() || values.stockNumber.empty() || values.serialNumber.empty();
}

SensorIdValues SensorIdAfterOk(const SensorIdValues& given, const std::array<std::string, 5>& editTexts,
                               bool userDataSet, char version) {
    const auto fields = SensorIdFieldsFor(given, userDataSet, version);
    SensorIdValues result = given;
    std::string* const members[] = {&result.sensorName, &result.stockNumber, &result.attribute,
                                    &result.serialNumber, &result.serialNumberInternal};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].readBack) *members[i] = editTexts[i];
    }
    return result;
}
