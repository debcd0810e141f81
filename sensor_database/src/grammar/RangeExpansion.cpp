#include "grammar/RangeExpansion.h"

#include <algorithm>
#include <cmath>

namespace vellix::grammar {

// std::round rounds halves away from zero as boost::math::round does, and
// is cheap; the values reaching it are finite.
double rounder_impl::operator()(double value) const { return std::round(value * resolution) / resolution; }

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
