// The database document and the summary around it.

#include "dump/Dump.h"
#include "dump/DumpFormat.h"
#include "vellix/SensorRecords.h"

#include "MorvaneDLLError.h"

#include <new>
#include <ostream>
#include <sstream>
#include <string>

using vellix::dump::kEol;
using vellix::dump::WriteIndent;
using vellix::dump::WriteKey;

namespace {

// The code thrown by WriteDatabaseDump when writing raises std::bad_alloc; other exceptions pass
// through unchanged.
constexpr std::int32_t kOutOfMemory = 101;

// Writes the items of a list, ",\r\n" between them and "\r\n" after the
// last, so that an empty list leaves one empty line.
template <typename Range, typename WriteItem>
void WriteBlocks(std::ostream& os, const Range& items, WriteItem writeItem) {
    // With two items the output is item1, ",\r\n", item2, "\r\n". With no items only "\r\n" is
    // written.
    bool first = true;
    for (const auto& item : items) {
        if (!first) os << ',' << kEol;
        first = false;
        writeItem(item);
    }
    os << kEol;
}

// Writes the key at indent 2, a line end, then "  [" and a line end.
void WriteListOpening(std::ostream& os, const char* key) {
    WriteKey(os, 2, key);
    os << kEol << "  [" << kEol;
}

// Writes the entry as a brace block at indent 4 with "key" and "val" at indent 6. It writes no
// final line end, so that WriteBlocks can add the comma.
void WriteTemplateEntry(std::ostream& os, const std::pair<const std::string, ddt_def_t>& entry) {
    WriteIndent(os, 4);
    os << '{' << kEol;
    WriteKey(os, 6, "key");
    vellix::dump::WriteValue(os, entry.first);
    os << ',' << kEol;
    WriteKey(os, 6, "val");
    os << kEol << entry.second << kEol;
    WriteIndent(os, 4);
    os << '}';
}

// Every row is 60 characters wide: the star rows, the blank rows with 58 spaces between two stars,
// and the caution line.
void WriteCautionFrame(std::ostream& os) {
    const std::string stars(60, '*');
    const std::string blankRow = "*" + std::string(58, ' ') + "*";
    os << kEol << stars << kEol << blankRow << kEol
       << "* CAUTION: Using first matching sensor for disambiguation! *" << kEol << blankRow << kEol << stars
       << kEol;
}

}  // namespace

// The performance-test section is written through WritePerftestBlock, since it has no stream
// operator. Sections are joined by ",\r\n".
std::ostream& operator<<(std::ostream& os, const sensor_data_t& sensor) {
    os << "    {" << kEol;
    os << sensor.identity << ',' << kEol << sensor.hardware << ',' << kEol << sensor.usb << ',' << kEol
       << sensor.calibration << ',' << kEol;
    vellix::WritePerftestBlock(os, sensor.perftest);
    os << ',' << kEol << sensor.limits << ',' << kEol << sensor.firmware << ',' << kEol << sensor.service
       << ',' << kEol << sensor.selftest_limits << kEol;
    os << "    }";
    return os;
}

// std::map yields the templates in key order. The devdesc list closes with "]," because the sensor
// list follows; the sensor list's "]" has no comma.
std::ostream& operator<<(std::ostream& os, const sensordb_data_t& data) {
    os << '{' << kEol;
    os << data.version << ',' << kEol;

    WriteListOpening(os, "devdesc");
    WriteBlocks(os, data.ddtmap, [&os](const auto& entry) { WriteTemplateEntry(os, entry); });
    os << "  ]," << kEol;

    WriteListOpening(os, "sensor");
    WriteBlocks(os, data.sensorlist, [&os](const sensor_data_t& sensor) { os << sensor; });
    os << "  ]" << kEol;

    os << '}' << kEol;
    return os;
}

namespace vellix {

// Parse time is given in milliseconds using the stream's current floating-point format. The
// caution frame is written only for two or more kept sensors.
void WriteDatabaseDump(std::ostream& os, const sensordb_data_t& data, double parseSeconds) {
    try {
        // Counts are always decimal, whatever the stream's integer base.
        os << "Sensor DB parse time:         " << parseSeconds * 1000.0 << " ms" << kEol;
        os << "Number of matching sensors:   " << std::to_string(data.sensorlist.size()) << kEol;
        os << "Number of dev. descr. templ.: " << std::to_string(data.ddtmap.size()) << kEol;
        os << kEol;
        os << data;
        if (data.sensorlist.size() >= 2) WriteCautionFrame(os);
    } catch (const std::bad_alloc&) {
        throw MorvaneDLLError{kOutOfMemory, nullptr};
    }
}

}  // namespace vellix
