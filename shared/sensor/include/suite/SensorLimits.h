// The limits of a sensor of the family, in one place for both sides of the
// link: the console's tools and our simulated sensor. The calibration data
// set library checks its largest formats against the calibration buffer at
// compile time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace suite::sensor {

// Characters of one command line the sensor's input buffer holds, its line
// end not counted; a longer line is dropped whole and answered with a
// syntax error. The console never sends a line that long itself; what a
// user gives it is left to the sensor.
inline constexpr std::size_t kCommandLineChars = 1024;

// The largest firmware image a sensor's flash takes, in bytes.
inline constexpr std::uint64_t kFirmwareImageBytes = std::uint64_t{64} << 20;

// The sensor's calibration data buffer, in bytes: no calibration data set
// it holds is larger.
inline constexpr std::uint64_t kCalibrationDataBytes = 0x400000;

}  // namespace suite::sensor
