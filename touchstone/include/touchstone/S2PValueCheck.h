#pragma once
// The checks made where the values of a Touchstone or uncertainty file become
// a device's points: CheckFitForDevice in the console's S-parameter update
// (its early check and the Morvane stand-in), CheckDeviceValues in the
// editor's imports. The reader itself keeps every number it can parse, NaN
// included; what no device may hold is refused here.

#include <stdexcept>
#include <string>

#include "touchstone/S2PDataFile.h"

// A refusal whose text names the file, the line and the value, e.g.
// "\"att.s2p\", line 4: the S21 value nan is not a finite number."
class S2PValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws S2PValueError for the first data line of `file`, read from `path`,
// that holds a number that is not finite or too large for the float a device
// keeps (also after the conversion of the file's format), a negative
// frequency or, in an uncertainty file, a negative uncertainty. A frequency
// of 0 (the DC point) is allowed.
void CheckDeviceValues(const CS2PDataFile& file, const char* path);

// Whether the file can become a device as it stands: CheckDeviceValues,
// then S2PValueError for the first data line whose frequency is not above
// the one of the line before (a device keeps its points in rising order,
// and uncertainties are looked up by frequency). The editor's imports check
// the values only: its grid puts such points in order.
void CheckFitForDevice(const CS2PDataFile& file, const char* path);

// The text of a refusal: "\"<path>\", line <line>: <reason>."
std::string RefusalText(const char* path, unsigned line, const std::string& reason);
