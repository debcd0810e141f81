// Conversions between the set's doubles and the sensor's narrow forms, and
// the order check of the table axes.

#include <cfloat>
#include <cmath>

#include "model/QuorraErrors.h"
#include "quorra/Quorra.h"

using namespace quorra_error;

namespace {

constexpr double fixedPointScale = 1073741824.0;  // 2^30

// Overflow bounds on the scaled value: a signed field holds
// (-2^31 - 1, 2^31), an unsigned one (-1, 2^32); values inside truncate.
constexpr double signedLowerOverflow = -2147483649.0;
constexpr double signedUpperOverflow = 2147483648.0;
constexpr double unsignedLowerOverflow = -1.0;
constexpr double unsignedUpperOverflow = 4294967296.0;

constexpr double floatMax = static_cast<double>(FLT_MAX);

// The result of an overflow: the clipped bound, or the failure.
template <typename T>
T Overflow(bool clip, T clipped, Code code) {
    if (!clip) {
        Throw(code);
    }
    return clipped;
}

bool StrictlyIncreasing(const std::vector<double>& values) {
    for (std::size_t i = 1; i < values.size(); ++i) {
        // A pair with a NaN compares false and is never a violation.
        if (values[i - 1] >= values[i]) {
            return false;
        }
    }
    return true;
}

void RequireIncreasing(const std::vector<double>& values, Code code) {
    if (!StrictlyIncreasing(values)) {
        Throw(code);
    }
}

}  // namespace

std::int32_t CQuorra::ConvertToFixedPoint(double x, bool clip) {
    if (std::isnan(x)) {
        return INT32_MIN;
    }
    const double y = x * fixedPointScale;
    if (y <= signedLowerOverflow) {
        return Overflow<std::int32_t>(clip, INT32_MIN, fixedPointConversion);
    }
    if (y >= signedUpperOverflow) {
        return Overflow<std::int32_t>(clip, INT32_MAX, fixedPointConversion);
    }
    return static_cast<std::int32_t>(std::trunc(y));
}

std::uint32_t CQuorra::ConvertToFixedPointU(double x, bool clip) {
    if (std::isnan(x)) {
        return 0;
    }
    const double y = x * fixedPointScale;
    if (y <= unsignedLowerOverflow) {
        return Overflow<std::uint32_t>(clip, 0, fixedPointConversion);
    }
    if (y >= unsignedUpperOverflow) {
        return Overflow<std::uint32_t>(clip, UINT32_MAX, fixedPointConversion);
    }
    return static_cast<std::uint32_t>(std::trunc(y));
}

float CQuorra::ConvertToFloat(double x, bool clip) {
    // Tested on the double: a value just above FLT_MAX that would round to it
    // still overflows. NaN passes unchanged.
    if (x < -floatMax) {
        return Overflow<float>(clip, -FLT_MAX, floatConversion);
    }
    if (x > floatMax) {
        return Overflow<float>(clip, FLT_MAX, floatConversion);
    }
    return static_cast<float>(x);
}

double CQuorra::ConvertFromFixedPoint(std::int32_t n) { return std::ldexp(static_cast<double>(n), -30); }

double CQuorra::ConvertFromFixedPointU(std::uint32_t n) { return std::ldexp(static_cast<double>(n), -30); }

// In the composite conversions the uncertainty goes first, so that of two
// failing parts the uncertainty's code is the one thrown.
KAtt CQuorra::ConvertToKAtt(const Pair& v, const ClipFlags& clip) {
    const float unc = ConvertToFloat(std::get<1>(v), std::get<1>(clip));
    return KAtt{ConvertToFixedPoint(std::get<0>(v), std::get<0>(clip)), unc};
}

UKAtt CQuorra::ConvertToUKAtt(const Pair& v, const ClipFlags& clip) {
    const float unc = ConvertToFloat(std::get<1>(v), std::get<1>(clip));
    return UKAtt{ConvertToFixedPointU(std::get<0>(v), std::get<0>(clip)), unc};
}

FKAtt CQuorra::ConvertToFKAtt(const Pair& v, bool clip) {
    const float unc = ConvertToFloat(std::get<1>(v), clip);
    return FKAtt{ConvertToFloat(std::get<0>(v), clip), unc};
}

ComplexFloat CQuorra::ConvertToComplexFloat(const Triple& v, bool clip) {
    const float unc = ConvertToFloat(std::get<2>(v), clip);
    const float im = ConvertToFloat(std::get<1>(v), clip);
    return ComplexFloat{ConvertToFloat(std::get<0>(v), clip), im, unc};
}

ZeroOffset CQuorra::ConvertToZeroOffset(const Pair& v, bool clip) {
    const std::int32_t second = ConvertToFixedPoint(std::get<1>(v), clip);
    return ZeroOffset{ConvertToFixedPoint(std::get<0>(v), clip), second};
}

CQuorra::Pair CQuorra::ConvertFromKAtt(const KAtt& v) { return Pair(ConvertFromFixedPoint(v.value), v.unc); }

CQuorra::Pair CQuorra::ConvertFromUKAtt(const UKAtt& v) {
    return Pair(ConvertFromFixedPointU(v.value), v.unc);
}

CQuorra::Pair CQuorra::ConvertFromFKAtt(const FKAtt& v) { return Pair(v.value, v.unc); }

CQuorra::Triple CQuorra::ConvertFromComplexFloat(const ComplexFloat& v) { return Triple(v.re, v.im, v.unc); }

CQuorra::Pair CQuorra::ConvertFromZeroOffset(const ZeroOffset& v) {
    return Pair(ConvertFromFixedPoint(v.first), ConvertFromFixedPoint(v.second));
}

void CQuorra::CheckMonotonicity() const {
    RequireIncreasing(m_absoFreqs, frequenciesNotIncreasing);
    RequireIncreasing(m_reflFreqs, frequenciesNotIncreasing);
    RequireIncreasing(m_tempFreqs, frequenciesNotIncreasing);
    RequireIncreasing(m_absoLevels, levelsNotIncreasing);
    RequireIncreasing(m_reflLevels, levelsNotIncreasing);
    RequireIncreasing(m_tempLevels, levelsNotIncreasing);
    RequireIncreasing(m_tempTemps, temperaturesNotIncreasing);
    for (const LinChannel& channel : m_linChannels) {
        RequireIncreasing(channel.levels, levelsNotIncreasing);
    }
    for (const SParaDevice& device : m_sParaDevices) {
        RequireIncreasing(device.freqs, frequenciesNotIncreasing);
    }
}
