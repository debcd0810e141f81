#pragma once
// printf-style formatting and number reading that ignore the process locale:
// settings files and decoded sensor replies always use a decimal point.

#include <cstdarg>
#include <cstdint>
#include <string>

#if defined(__GNUC__)
#define CONSOLE_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define CONSOLE_PRINTF_FORMAT(fmt, args)
#endif

std::string FormatC(const char* format, ...) CONSOLE_PRINTF_FORMAT(1, 2);
std::string VFormatC(const char* format, va_list args);

// strtod in the "C" locale: leading white space allowed, conversion stops at
// the first character that does not fit, no number gives 0. `end` (optional)
// receives where the conversion stopped.
double StrToDoubleC(const char* text, const char** end = nullptr);

// atoi / atol without undefined behaviour: leading white space, a sign and
// digits; values beyond the range are clamped; no number gives 0.
int TextToInt(const char* text);
std::int32_t TextToLong(const char* text);
