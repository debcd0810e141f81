#pragma once
// The database dump behind CSensorDB::Write, Visualize and operator<<.
// CSensorDB's dump members are defined in src/dump/SensorDBDump.cpp.

#include "vellix/SensorRecords.h"
#include "vellix/VellixExport.h"

#include <iosfwd>

namespace vellix {

// Writes the summary lines (parse time in ms, kept sensors, templates), the
// document of `data` and, with two or more sensors, the caution frame.
// Out of memory is reported as MorvaneDLLError 101.
VELLIX_API void WriteDatabaseDump(std::ostream& os, const sensordb_data_t& data, double parseSeconds);

// The block of a performance-test record (not exported as an operator).
VELLIX_API void WritePerftestBlock(std::ostream& os, const sensor_data_perftest_t& perftest);

}  // namespace vellix
