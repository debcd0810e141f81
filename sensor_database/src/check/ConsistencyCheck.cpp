#include "check/ConsistencyCheck.h"

#include "MorvaneDLLError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vellix {
namespace {

constexpr std::int32_t kInconsistentSensor = 504;

template <typename T>
bool HasSize(const std::vector<T>& values, std::int32_t count) {
    return count >= 0 && values.size() == static_cast<std::size_t>(count);
}

// Per-path test tables may be left out altogether.
template <typename T>
bool EmptyOrSize(const std::vector<T>& values, std::int32_t count) {
    return values.empty() || HasSize(values, count);
}

bool ChannelsFitPaths(std::int32_t channels, std::int32_t paths) {
    return paths <= 0 || channels % paths == 0;
}

bool EnoughInterpolationData(const sensor_data_calibration_t& cal) {
    if (cal.intpolytype <= 0) return true;
    // The degree plus two, taken as an unsigned 32-bit count.
    const std::uint32_t needed = static_cast<std::uint32_t>(cal.intpolydegree) + 2u;
    return cal.intpolydata.size() >= needed;
}

bool KnownFormatRevision(char format, char revision) {
    switch (format) {
    case '3':
        return revision == '0' || revision == '1';
    case '2':
        return revision == '2' || revision == '3' || revision == '4';
    case '0':
        return true;
    default:
        return false;
    }
}

// Error limits come in groups: two values for a single path, else one per
// path plus two.
bool ErrorLimitsInGroups(const std::vector<double>& limits, std::int32_t paths) {
    if (limits.empty()) return true;
    const std::size_t group = paths == 1 ? 2u : static_cast<std::size_t>(paths) + 2u;
    return limits.size() % group == 0;
}

}  // namespace

int FirstInconsistentItem(const sensor_data_t& sensor) {
    const sensor_data_hardware_t& hw = sensor.hardware;
    const sensor_data_calibration_t& cal = sensor.calibration;
    const sensor_data_perftest_t& pt = sensor.perftest;
    const std::int32_t paths = hw.paths;

    // Tested in this order; later items rely on the path count that the
    // first six have confirmed.
    if (!HasSize(hw.fullscale, paths)) return 1;
    if (!HasSize(hw.rfgain, paths)) return 2;
    if (!HasSize(hw.rdiv, paths)) return 3;
    if (!HasSize(hw.diodes, paths)) return 4;
    if (!HasSize(hw.lfgain, paths)) return 5;
    if (!HasSize(hw.dgain, paths)) return 6;
    if (!ChannelsFitPaths(cal.channels, paths)) return 7;
    if (!HasSize(cal.zerodefault, cal.configurations)) return 8;
    if (!EnoughInterpolationData(cal)) return 9;
    if (!KnownFormatRevision(cal.format, cal.revision)) return 10;
    if (!EmptyOrSize(pt.callevels, paths)) return 11;
    if (!ErrorLimitsInGroups(pt.calerrlimits, paths)) return 12;
    if (!EmptyOrSize(pt.calfilt, paths)) return 13;
    if (!EmptyOrSize(pt.calavgf, paths)) return 14;
    if (!EmptyOrSize(pt.zulcavgf, paths)) return 15;
    return 0;
}

void CheckSensorConsistency(const sensor_data_t& sensor) {
    if (FirstInconsistentItem(sensor) != 0) throw MorvaneDLLError{kInconsistentSensor, nullptr};
}

}  // namespace vellix
