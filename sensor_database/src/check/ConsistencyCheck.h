#pragma once
// Consistency of one sensor record: the sizes of its per-path tables against
// the counts the record states.

#include "vellix/SensorRecords.h"
#include "vellix/VellixExport.h"

namespace vellix {

// Number (1..15) of the first item that does not hold, 0 when all hold.
VELLIX_API int FirstInconsistentItem(const sensor_data_t& sensor);

// Throws MorvaneDLLError 504 (no text) when any item does not hold.
VELLIX_API void CheckSensorConsistency(const sensor_data_t& sensor);

}  // namespace vellix
