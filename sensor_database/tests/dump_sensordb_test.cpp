/*
 * Checks the text that CSensorDB itself produces through Visualize, operator<< and Write. A
 * database that was only constructed must dump the same bytes as an empty golden file. A template
 * added through its accessor must appear in the dump. Write must follow the caller's number format
 * while Visualize keeps its own. A parse with a name filter must report the number of matching
 * sensors, and must end with a caution frame exactly when more than one sensor was kept.
 */
#include "db_test_support.h"
#include "dump_samples.h"
#include "vellix/SensorDB.h"

#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

namespace {

using vellix::testing::ReadDumpFixture;
using vellix_test::FixturePath;
using vellix_test::TempDatabaseFile;

// The text before the first carriage return, since dump lines end in CR LF.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\r')); }

TEST(DumpSensorDBTest, UnparsedObjectDumpsDefaults) {
    // The path-only constructor does not parse, so the file's content is never read here.
    TempDatabaseFile file("<?xml?>");
    const CSensorDB db(file.path());
    const std::string expected = ReadDumpFixture("empty_database.txt");
    EXPECT_EQ(db.Visualize(), expected);
    std::ostringstream streamed;
    streamed << db;
    EXPECT_EQ(streamed.str(), expected);
}

TEST(DumpSensorDBTest, TemplateAddedThroughTheAccessorIsDumped) {
    TempDatabaseFile file("<?xml?>");
    CSensorDB db(file.path());
    // Asking for a template that is not there adds a default one under that key, and the dump then
    // shows it.
    db.GetDeviceDescriptorTemplate("A");
    std::string expected = ReadDumpFixture("one_template.txt");
    // The fixture was written for 4.5 ms; this object has not parsed yet.
    expected.replace(0, expected.find('\r'), "Sensor DB parse time:         0 ms");
    EXPECT_EQ(db.Visualize(), expected);

    // Write follows the caller's number format; Visualize keeps the default.
    std::ostringstream fixed;
    fixed << std::fixed << std::setprecision(2);
    // Visualize ignores the caller's flags; Write uses them, so the header reads 0.00.
    db.Write(fixed);
    EXPECT_EQ(FirstLine(fixed.str()), "Sensor DB parse time:         0.00 ms");
}

// The dump's last closing brace, a blank line, then the frame, all with CR LF.
const char* const kCautionFrame =
    "}\r\n"
    "\r\n"
    "************************************************************\r\n"
    "*                                                          *\r\n"
    "* CAUTION: Using first matching sensor for disambiguation! *\r\n"
    "*                                                          *\r\n"
    "************************************************************\r\n";

// The size check keeps the subtraction from wrapping when the text is shorter than the ending.
bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

TEST(DumpSensorDBTest, CautionFrameOnlyWhenSeveralSensorsWereKept) {
    struct Case {
        const char* name;
        const char* countLine;
        bool frame;
    };
    const Case cases[] = {
        {"ZS-10", "Number of matching sensors:   2", true},
        {"ZS-20", "Number of matching sensors:   1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Passing a filter to the constructor parses at once; in this fixture the name ZS-10 keeps
        // two sensors.
        const CSensorDB db(FixturePath("filter_sensors.xml").c_str(), {}, c.name, nullptr, nullptr, false);
        const std::string text = db.Visualize();
        EXPECT_EQ(FirstLine(text).rfind("Sensor DB parse time:         ", 0), 0u);
        // The count is on the second line, right after the parse time.
        EXPECT_EQ(FirstLine(text.substr(text.find('\n') + 1)), c.countLine);
        EXPECT_EQ(EndsWith(text, kCautionFrame), c.frame);
        // Without the frame, the dump ends with the sensor list's closing bracket and the final
        // brace.
        EXPECT_TRUE(EndsWith(text, c.frame ? kCautionFrame : "  ]\r\n}\r\n"));
    }
}

}  // namespace
