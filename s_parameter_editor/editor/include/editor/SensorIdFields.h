#pragma once
// The five identity fields of the "Fill in missing Sensor ID data" dialog:
// what each edit shows, whether it can be typed in, and whether OK reads it
// back. Present values are shown locked; fields a data set does not need
// show "(Not required)".

#include <array>
#include <string>

struct SensorIdValues {
    std::string sensorName;  // UTF-8, as all five
    std::string stockNumber;
    std::string attribute;
    std::string serialNumber;
    std::string serialNumberInternal;
};

struct SensorIdField {
    std::string shown;  // UTF-8
    bool enabled = false;
    bool readBack = false;
};

extern const char* const kNotRequired;  // "(Not required)"

// In the order sensor name, stock number, attribute, serial number, internal serial number.
std::array<SensorIdField, 5> SensorIdFieldsFor(const SensorIdValues& values, bool userDataSet, char version);

// Whether the data set lacks any of the identity texts a sensor needs.
bool SensorIdIncomplete(const SensorIdValues& values);

// The values after OK: the edits' texts where they are read back, the given ones elsewhere.
SensorIdValues SensorIdAfterOk(const SensorIdValues& given, const std::array<std::string, 5>& editTexts,
                               bool userDataSet, char version);
