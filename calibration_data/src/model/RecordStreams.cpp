/*
 * Streams the record types as text. Each record is formatted with snprintf into a 256-byte buffer;
 * fixed-point values are shown scaled down by 2^30, and floats are widened to double for the
 * variadic call.
 */
#include <cmath>
#include <cstdio>

#include "quorra/QuorraRecords.h"

namespace {

template <typename... Values>
std::ostream& Print(std::ostream& out, const char* format, Values... values) {
    char text[256];
    // Output longer than 255 characters is cut, and the text is always terminated.
    std::snprintf(text, sizeof text, format, values...);
    return out << text;
}

// Example: a raw value of 1073741824 prints as 1.000000.
double FromFixedPoint(double raw) { return std::ldexp(raw, -30); }

}  // namespace

std::ostream& operator<<(std::ostream& out, const Cplx<float, float>& v) {
    return Print(out, "{%12.4e, %12.4e, %6.4f}", double(v.re), double(v.im), double(v.unc));
}

std::ostream& operator<<(std::ostream& out, const Sclr<std::int32_t, float>& v) {
    return Print(out, "{%8.6f, %6.4f}", FromFixedPoint(v.value), double(v.unc));
}

std::ostream& operator<<(std::ostream& out, const Sclr<std::uint32_t, float>& v) {
    return Print(out, "{%8.6f, %6.4f}", FromFixedPoint(v.value), double(v.unc));
}

std::ostream& operator<<(std::ostream& out, const Sclr<float, float>& v) {
    return Print(out, "{%8.6f, %6.4f}", double(v.value), double(v.unc));
}
