#include "grammar/RangeExpansion.h"

#include <boost/math/special_functions/round.hpp>

#include <algorithm>
#include <cmath>

namespace vellix::grammar {

double rounder_impl::operator()(double value) const {
    return boost::math::round(value * resolution) / resolution;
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
    if (stop / step - start / step + 0.5 >
        static_cast<double>(kMaxRangeValues - std::min(kept, kMaxRangeValues))) {
        return false;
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
