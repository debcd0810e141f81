#pragma once
// What the simulated sensor's firmware reads in, or changes of, the
// calibration data sets it holds: the sensor a data set names and its
// calibration dates. Both live in the properties document of a buffer of
// version 3.1 (a chain of tagged records behind a 20-byte header, closed by a
// CRC-32); buffers of other versions are left as they are.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace simdataset {

// Makes the data set name `product` and `serial` (UTF-8) as its sensor; false,
// with the buffer unchanged, when it holds no identity to rename.
bool Rename(std::vector<std::uint8_t>& buffer, const std::string& product, const std::string& serial);

// The data set's calibration date of one procedure ("misc", "abs", "refl",
// "temp", "lin"; empty when the data set has none), or nothing when the
// buffer carries no calibration information.
std::optional<std::string> CalDate(const std::vector<std::uint8_t>& buffer, const std::string& procedure);

}  // namespace simdataset
