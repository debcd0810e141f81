#include "grammar/RangeExpansion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vellix::grammar {

namespace {

// std::round for finite values, inline: halves away from zero, the sign of
// a zero result kept. A double of 2^52 or more is a whole number already;
// below, the conversion truncates exactly and the fraction is exact.
inline double RoundHalfAwayFromZero(double value) {
    constexpr double kAllWhole = 4503599627370496.0;  // 2^52
    if (!(std::fabs(value) < kAllWhole)) {
        return value;
    }
    double whole = static_cast<double>(static_cast<std::int64_t>(value));
    if (std::fabs(value - whole) >= 0.5) {
        whole += std::copysign(1.0, value);
    }
    return std::copysign(whole, value);
}

// A range of whole units whose start and step are whole numbers, all of
// whose values stay well inside the doubles' exact whole numbers.
bool IsWholeUnitRange(double start, double step, double stop, double resolution) {
    constexpr double kExactWhole = 4503599627370496.0;  // 2^52
    return resolution == 1.0 && std::trunc(start) == start && std::trunc(step) == step &&
           std::fabs(start) < kExactWhole && std::fabs(stop) + 2.0 * step < kExactWhole;
}

}  // namespace

// Halves away from zero as boost::math::round does; the values reaching it
// are finite. Whole units (the frequencies) need no scaling: multiplying and
// dividing by 1 changes no value, and the division is the slow part.
double rounder_impl::operator()(double value) const {
    if (resolution == 1.0) {
        return RoundHalfAwayFromZero(value);
    }
    return RoundHalfAwayFromZero(value * resolution) / resolution;
}

bool ExpandRange(const range_t& range, const rounder_impl& rounder, std::vector<double>& values) {
    const double start = range[0];
    const double step = range[1];
    const double stop = range[2];
    if (!std::isfinite(start) || !std::isfinite(step) || !std::isfinite(stop) || !(step > 0.0)) {
        return false;
    }
    // The running value goes on while it is below stop + step / 2. That sum
    // overflows near the largest double; the difference of value and stop
    // compares right even where it overflows, and so do the quotients of the
    // count below.
    const double half = 0.5 * step;
    const auto goesOn = [&](double value) { return value - stop < half; };
    if (!goesOn(start)) {
        return true;  // a start above the stop yields nothing
    }
    const std::size_t kept = values.size();
    const double count = stop / step - start / step + 0.5;
    if (count > static_cast<double>(kMaxRangeValues - std::min(kept, kMaxRangeValues))) {
        return false;
    }
    // Room for the values up front, grown at least twofold so that a list of
    // many short ranges is not copied once per range.
    const std::size_t needed = kept + static_cast<std::size_t>(count) + 1;
    if (needed > values.capacity()) {
        values.reserve(std::max(needed, 2 * values.capacity()));
    }
    if (IsWholeUnitRange(start, step, stop, rounder.resolution)) {
        // Every value is a whole number that a double holds exactly: the sums
        // are exact and rounding keeps each value as it is.
        for (double value = start; goesOn(value); value += step) {
            values.push_back(value);
        }
        if (values.size() > kMaxRangeValues) {
            values.resize(kept);
            return false;
        }
        return true;
    }
    for (double value = start; goesOn(value);) {
        if (!std::isfinite(value * rounder.resolution)) {
            values.resize(kept);
            return false;
        }
        values.push_back(rounder(value));
        const double next = value + step;
        if (next == value || values.size() > kMaxRangeValues) {
            values.resize(kept);
            return false;
        }
        value = next;
    }
    return true;
}

}  // namespace vellix::grammar
