#pragma once
// Text forms of the S-parameter exchange file's numbers and flags. Both
// directions ignore the C and global locales, so a file reads the same on
// every machine.

#include <cstdint>
#include <string>

namespace quorra_sparam {

// 17 significant digits ("%.17g"), so every finite double reads back exactly;
// NaN as "nan" or "-nan" (sign bit set), infinities as "inf" and "-inf".
std::string NumberText(double value);

// Reads a text that is one number, with optional surrounding whitespace:
// decimal and exponent forms with an optional sign, and "nan", "-nan",
// "inf", "-inf", "infinity" in any case. False, leaving 'value' alone, when
// any part of the text is not a number or the number lies outside the range
// of a double.
bool ReadNumber(const std::string& text, double& value);

// A decimal 32-bit integer with optional sign and surrounding whitespace.
bool ReadInteger(const std::string& text, std::int32_t& value);

// "true" or "false".
const char* FlagText(bool flag);

// "true", "false", "1" or "0", with optional surrounding whitespace.
bool ReadFlag(const std::string& text, bool& flag);

}  // namespace quorra_sparam
