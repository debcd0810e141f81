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
    const double limit = stop + 0.5 * step;
    if (!(start < limit)) {
        return true;  // a start above the stop yields nothing
    }
    const std::size_t kept = values.size();
    if ((limit - start) / step > static_cast<double>(kMaxRangeValues - std::min(kept, kMaxRangeValues))) {
        return false;
    }
    // Room for the values up front: a long range is not grown step by step.
    values.reserve(kept + static_cast<std::size_t>((limit - start) / step) + 1);
    for (double value = start; value < limit;) {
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
