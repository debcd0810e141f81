#include "quorra/QuorraSelectors.h"

// Constant-initialised, so the list is complete before any constructor of
// another unit runs.
const CMeasurement CMeasurement::Misc("misc", 0, &CMeasurement::Abso);
const CMeasurement CMeasurement::Abso("abs", 1, &CMeasurement::Refl);
const CMeasurement CMeasurement::Refl("refl", 2, &CMeasurement::Temp);
const CMeasurement CMeasurement::Temp("temp", 3, &CMeasurement::Lin);
const CMeasurement CMeasurement::Lin("lin", 4, &CMeasurement::SPara);
const CMeasurement CMeasurement::SPara("s-par", 5, &CMeasurement::Unknown);
const CMeasurement CMeasurement::Unknown("unknown measurement", -1, &CMeasurement::Unknown);
const CMeasurement* const CMeasurement::first = &CMeasurement::Misc;
