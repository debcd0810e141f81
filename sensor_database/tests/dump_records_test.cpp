/*
 * Checks the stream output of the individual records and of the perftest writer. Each record's
 * text, written alone on a fresh stream, must appear unchanged inside the whole document. Further
 * tests check that booleans come out as words and that this setting stays on the caller's stream.
 * A stream buffer that runs out of room checks that an allocation failure during the dump surfaces
 * as error 101, with the partial output left in place.
 */
#include "dump/Dump.h"
#include "dump_samples.h"
#include "vellix/SensorRecords.h"

#include "MorvaneDLLError.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

using vellix::testing::BlockText;
using vellix::testing::HandBuiltDatabase;

// The opening strings fix the depth of each block: the top-level version at two blanks, a template
// at six, a sensor at four, and its sections at six.
TEST(DumpRecordsTest, RecordAloneMatchesItsBlockInTheDocument) {
    const sensordb_data_t data = HandBuiltDatabase();
    const sensor_data_t& s = data.sensorlist.front();
    const std::string document = BlockText(data);

    struct Block {
        const char* what;
        std::string text;
        const char* opening;
    };
    const Block blocks[] = {
        {"version", BlockText(data.version), "  \"version\":\r\n  {\r\n"},
        {"template", BlockText(data.ddtmap.at("a")), "      {\r\n        \"usbtmc\":true,"},
        {"sensor", BlockText(s), "    {\r\n      \"identity\":\r\n"},
        {"identity", BlockText(s.identity), "      \"identity\":\r\n      {\r\n"},
        {"hardware", BlockText(s.hardware), "      \"hardware\":\r\n"},
        {"usb", BlockText(s.usb), "      \"usb\":\r\n"},
        {"calibration", BlockText(s.calibration), "      \"calibration\":\r\n"},
        {"limits", BlockText(s.limits), "      \"limits\":\r\n"},
        {"firmware", BlockText(s.firmware), "      \"firmware\":\r\n"},
        {"service", BlockText(s.service), "      \"service\":\r\n"},
        {"selftest_limits", BlockText(s.selftest_limits), "      \"selftest_limits\":\r\n"},
    };
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.what);
        // rfind at position 0 is a starts-with test.
        EXPECT_EQ(block.text.rfind(block.opening, 0), 0u) << block.text;
        EXPECT_NE(document.find(block.text), std::string::npos);
        // A block ends with its closing brace, without a line end.
        EXPECT_EQ(block.text.back(), '}');
    }
    // Only the document as a whole ends with a line break after its last brace.
    EXPECT_EQ(document.substr(document.size() - 3), "}\r\n");
}

// A default-constructed stream has no boolalpha set, so the words false and true must come from
// the writer itself.
TEST(DumpRecordsTest, PerftestBlockOnAFreshStreamUsesTextBooleans) {
    std::ostringstream out;
    vellix::WritePerftestBlock(out, sensor_data_perftest_t());
    const std::string text = out.str();
    EXPECT_EQ(text.rfind("      \"perftest\":\r\n      {\r\n        \"limits_db\":false,\r\n", 0), 0u);
    EXPECT_NE(text.find("\"reflrepl\":true,"), std::string::npos);
    const std::string ending = "        \"calint\":0\r\n      }";
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending);
}

TEST(DumpRecordsTest, TextBooleansStayOnTheCallersStream) {
    std::ostringstream out;
    // str("") below empties the buffer but leaves the flags, so "true" rather than "1" shows that
    // the record output left boolalpha set on the stream.
    out << ddt_def_t();
    out.str("");
    out << true;
    EXPECT_EQ(out.str(), "true");
}

// A stream buffer that runs out of memory after a number of characters.
class ExhaustingBuffer : public std::streambuf {
public:
    // room is the number of characters accepted before the buffer throws.
    explicit ExhaustingBuffer(std::size_t room) : m_room(room) {}
    const std::string& Written() const { return m_written; }

protected:
    // No put area is ever set, so every character comes through here one at a time.
    int_type overflow(int_type ch) override {
        if (m_written.size() >= m_room) throw std::bad_alloc();
        m_written.push_back(traits_type::to_char_type(ch));
        return ch;
    }

private:
    std::size_t m_room;
    std::string m_written;
};

TEST(DumpRecordsTest, OutOfMemoryIsReportedAs101AndKeepsWhatWasWritten) {
    ExhaustingBuffer buffer(40);
    std::ostream out(&buffer);
    // Without badbit in the exception mask, the stream would catch the buffer's exception, set
    // badbit and return normally.
    out.exceptions(std::ios::badbit);  // let the buffer's failure reach the writer
    try {
        vellix::WriteDatabaseDump(out, HandBuiltDatabase(), 0.5);
        ADD_FAILURE() << "no error thrown";
    } catch (const MorvaneDLLError& e) {
        EXPECT_EQ(e.code, 101);
        // This error carries no text, only its code.
        EXPECT_EQ(e.text, nullptr);
    }
    // 0.5 s is printed as 500 ms, and the first 40 characters, the header line plus CR LF and two
    // more, survive.
    EXPECT_EQ(buffer.Written(), "Sensor DB parse time:         500 ms\r\nNu");
}

}  // namespace
