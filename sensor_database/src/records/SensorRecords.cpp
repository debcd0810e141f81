#include "vellix/SensorRecords.h"

#include <type_traits>

// The special members live in the library so that the defaults in the header
// are applied by one copy of the code. Moves leave a source's strings, lists
// and map empty and its plain values as they were.

#define VELLIX_DEFAULT_VALUE_MEMBERS(T)      \
    T::T() = default;                        \
    T::T(const T&) = default;                \
    T::T(T&&) noexcept = default;            \
    T& T::operator=(const T&) = default;     \
    T& T::operator=(T&&) noexcept = default; \
    T::~T() = default;

ddt_def_t::ddt_def_t() = default;
sensor_data_limits_t::sensor_data_limits_t() = default;
sensor_data_selftest_limits_t::sensor_data_selftest_limits_t() = default;

VELLIX_DEFAULT_VALUE_MEMBERS(sensordb_version_t)
VELLIX_DEFAULT_VALUE_MEMBERS(sensor_data_identity_t)
VELLIX_DEFAULT_VALUE_MEMBERS(sensor_data_hardware_t)
VELLIX_DEFAULT_VALUE_MEMBERS(sensor_data_usb_t)
VELLIX_DEFAULT_VALUE_MEMBERS(sensor_data_calibration_t)
VELLIX_DEFAULT_VALUE_MEMBERS(sensor_data_perftest_t)
VELLIX_DEFAULT_VALUE_MEMBERS(sensor_data_firmware_t)
VELLIX_DEFAULT_VALUE_MEMBERS(sensor_data_service_t)
VELLIX_DEFAULT_VALUE_MEMBERS(sensor_data_t)
VELLIX_DEFAULT_VALUE_MEMBERS(sensordb_data_t)

#undef VELLIX_DEFAULT_VALUE_MEMBERS

static_assert(std::is_trivially_copyable<ddt_def_t>::value, "templates are plain values");
static_assert(std::is_trivially_copyable<sensor_data_limits_t>::value, "limits are plain values");
static_assert(std::is_trivially_copyable<sensor_data_selftest_limits_t>::value,
              "self-test limits are plain values");
