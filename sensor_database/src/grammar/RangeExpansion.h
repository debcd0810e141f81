#pragma once
// Ranges "[start:step:stop]" of the level and frequency lists.

#include <array>
#include <cstddef>
#include <vector>

namespace vellix::grammar {

// {start, step, stop} as read from the file.
using range_t = std::array<double, 3>;

// Rounds a range value to the list's resolution: round(x * K) / K, halves
// away from zero.
struct rounder_impl {
    double resolution;

    double operator()(double value) const;
};

// A list that ranges fill never grows beyond this many values; a longer one
// is a mistake in the file, not a list anyone measures.
constexpr std::size_t kMaxRangeValues = 1000000;

// Appends start, start + step, ... (each rounded) while the running value is
// below stop + step / 2. Returns false and appends nothing when the range
// would not end or is absurd: a bound or the step not finite, a step that is
// not positive, a step too small to move the running value, a value whose
// rounding overflows, or a list that would hold more than kMaxRangeValues
// values.
bool ExpandRange(const range_t& range, const rounder_impl& rounder, std::vector<double>& values);

}  // namespace vellix::grammar
