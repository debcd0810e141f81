/*
 * Checks that WriteDatabaseDump reproduces the golden files byte for byte, and how a caller's
 * stream format reaches the output. Dump writes into a fresh string stream after an optional
 * prepare callback has set flags on it. LineWithKey then pulls single lines out of the result so
 * that fixed notation can be checked field by field. Because dump lines end in CR LF, line ends
 * are located at the carriage return.
 */
#include "dump/Dump.h"
#include "dump_samples.h"
#include "vellix/SensorRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace {

using vellix::testing::HandBuiltDatabase;
using vellix::testing::ReadDumpFixture;

// One template under key "A" with every field at its default, and no sensors.
sensordb_data_t OneDefaultTemplate() {
    sensordb_data_t data;
    data.ddtmap["A"] = ddt_def_t();
    return data;
}

// One sensor with every section at its default, and no templates.
sensordb_data_t OneDefaultSensor() {
    sensordb_data_t data;
    data.sensorlist.emplace_back();
    return data;
}

// The prepare callback runs before the writer, so any flags it sets are already in force for the
// whole dump.
std::string Dump(const sensordb_data_t& data, double seconds,
                 const std::function<void(std::ostream&)>& prepare = {}) {
    std::ostringstream out;
    if (prepare) prepare(out);
    vellix::WriteDatabaseDump(out, data, seconds);
    return out.str();
}

// make is called anew for each case, so no case sees records changed by another; seconds is the
// parse time printed in the header.
struct GoldenCase {
    const char* fixture;
    std::function<sensordb_data_t()> make;
    double seconds;
};

TEST(DumpGoldenTest, WritesTheDocumentByteForByte) {
    const GoldenCase cases[] = {
        {"empty_database.txt", [] { return sensordb_data_t(); }, 0.0},
        {"one_template.txt", OneDefaultTemplate, 0.0045},
        {"default_sensor.txt", OneDefaultSensor, 0.0},
        {"hand_built.txt", HandBuiltDatabase, 0.0123456789},
    };
    // SCOPED_TRACE names the golden file in any mismatch report.
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        EXPECT_EQ(Dump(c.make(), c.seconds), ReadDumpFixture(c.fixture));
    }
}

// The line of the dump that holds `key`, from its first blank to its end.
std::string LineWithKey(const std::string& text, const std::string& key, int occurrence = 1) {
    // A search that finds nothing returns a marker string, so the caller's comparison fails and
    // shows which key was missing.
    std::size_t pos = 0;
    for (int i = 0; i < occurrence; ++i) {
        pos = text.find("\"" + key + "\":", pos);
        if (pos == std::string::npos) return "<no line for " + key + ">";
        // Moving one past an earlier hit makes the next find skip it; with occurrence 2 of
        // "rload", the second search lands on the default sensor's line.
        if (i + 1 < occurrence) ++pos;
    }
    // If no newline comes before the key, rfind gives npos and adding one wraps it to 0, the start
    // of the text.
    const std::size_t begin = text.rfind('\n', pos) + 1;
    return text.substr(begin, text.find('\r', pos) - begin);
}

TEST(DumpGoldenTest, CallersFixedNotationReachesOnlyPlainNumbers) {
    const std::string text = Dump(HandBuiltDatabase(), 0.0123456789,
                                  [](std::ostream& os) { os << std::fixed << std::setprecision(2); });
    // 0.0123456789 s is 12.3456789 ms, which fixed notation with precision 2 prints as 12.35.
    EXPECT_EQ(text.substr(0, text.find('\r')), "Sensor DB parse time:         12.35 ms");
    // Each expected line is compared whole, from its indentation to just before the carriage
    // return.
    const std::pair<const char*, const char*> lines[] = {
        {"imp", "        \"imp\":50.00,"},
        {"rdiv", "        \"rdiv\":[100000.00,1234567.00],"},
        {"fullscale", "        \"fullscale\":[0.00,0.25],"},
        {"fref", "        \"fref\":1000000000.00,"},
        {"modelpar", "        \"modelpar\":[[0.10,0.20,0.30,0.40,0.50],[1.00,1.00,1.00,1.00,1.00]],"},
        // Marker fields keep the default format.
        {"rload", "        \"rload\":-1e9,"},
        {"td_trig", "        \"td_trig\":null,"},
        {"gmodelpar", "        \"gmodelpar\":[1.5,null,-2],"},
        {"noise", "        \"noise\":[null,3e-12],"},
        {"calfreqsclip", "        \"calfreqsclip\":[1e+07,1e30],"},
        // Lower bounds of linearity limits are markers, upper bounds plain.
        {"linerrlimits", "        \"linerrlimits\":[[-99,0.05],[-25,inf],[99,-1.00]],"},
        {"zulcaper", "        \"zulcaper\":0.25,"},
        {"r_term", "        \"r_term\":[45,55],"},
        {"u_n", "        \"u_n\":[-0.5,null]"},
        // Integers are not touched by the floating-point format.
        {"hwfbits", "        \"hwfbits\":4294967295,"},
    };
    for (const auto& line : lines) {
        EXPECT_EQ(LineWithKey(text, line.first), line.second);
    }
    // With fixed notation the limits 1e6 and 1.8e10 come out in full, with no exponent.
    EXPECT_EQ(LineWithKey(text, "freq"), "        \"freq\":[1000000.00,18000000000.00],");
    // The default sensor after the filled one.
    EXPECT_EQ(LineWithKey(text, "rload", 2), "        \"rload\":1e9,");
    // In the default sensor both infinite clip bounds become the ±1e30 markers.
    EXPECT_EQ(LineWithKey(text, "calfreqsclip", 2), "        \"calfreqsclip\":[-1e30,1e30],");
    EXPECT_EQ(LineWithKey(text, "calaper", 2), "        \"calaper\":0.02,");
    // tref is a plain number, so it takes the caller's precision, while calaper above keeps the
    // default format.
    EXPECT_EQ(LineWithKey(text, "tref", 2), "        \"tref\":300.00,");
}

// maxzero is set to a non-default value so that even a filled field is shown to be absent.
TEST(DumpGoldenTest, MaxzeroIsNeverWritten) {
    sensordb_data_t data = OneDefaultSensor();
    data.sensorlist[0].perftest.maxzero = 7.5;
    EXPECT_EQ(Dump(data, 0.0).find("maxzero"), std::string::npos);
}

}  // namespace
