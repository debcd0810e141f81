#pragma once
// Small helpers for the index tests and searches of the data set's tables.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/QuorraErrors.h"

namespace quorra_table {

inline bool InRange(std::int32_t index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

inline void RequireIndex(std::int32_t index, std::size_t size) {
    if (!InRange(index, size)) {
        quorra_error::Throw(quorra_error::indexOutOfRange);
    }
}

// A level list without entries counts as one level (a level-independent table).
inline std::size_t LevelCount(const std::vector<double>& levels) {
    return std::max<std::size_t>(levels.size(), 1);
}

inline std::size_t At(std::int32_t checkedIndex) { return static_cast<std::size_t>(checkedIndex); }

inline std::int32_t Count(std::size_t size) { return static_cast<std::int32_t>(size); }

// Position of the last entry <= x in an ascending list; -1 when x is below
// the first entry or the list is empty. NaN is never below an entry.
inline std::int32_t LastIndexAtOrBelow(const std::vector<double>& ascending, double x) {
    auto above = std::upper_bound(ascending.begin(), ascending.end(), x);
    return static_cast<std::int32_t>(above - ascending.begin()) - 1;
}

}  // namespace quorra_table
