// Version 3 readers against damaged and forged buffers: every failure is a
// MorvaneDLLError code, never a crash, a runaway allocation or another
// exception. Run under AddressSanitizer and UBSan.

#include <functional>

#include "v3_test_support.h"

using namespace v3test;

namespace {

// Parses and reports the code, 0 for success; any other exception fails.
std::int32_t ParseCode(const std::string& buffer, char revision) {
    // A fresh set for each call keeps one case's state out of the next.
    CQuorra set;
    try {
        if (revision == '0')
            set.ParseBuffer_3_0(buffer);
        else
            set.ParseBuffer_3_1(buffer);
    } catch (const MorvaneDLLError& error) {
        // Codes raised by these readers carry no text; a non-null text fails the case.
        EXPECT_EQ(error.text, nullptr);
        return error.code;
    }
    return 0;
}

// The largest int32, used as the usual forged count.
const int kMaxCount = 0x7FFFFFFF;

// A well-formed absolute record payload with counts 1 and 2 followed by its values. It precedes
// the forged records and gives the 3.1 XML checks their absolute table.
std::string Abso2() { return I32(1) + I32(2) + F32(1e6f) + Fixed(0.5) + F32(0) + Fixed(0.5) + F32(0); }

// Wraps scalarParts in the sections that MissingXmlPartsOfVersion31Give113 shows are required,
// then pads the text as a record payload.
std::string Xml31(const std::string& scalarParts) {
    return Padded(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<properties><sensor_id/><cal_info><misc/>"
        "<abs/><refl/><temp/><lin/><s-par/></cal_info>" +
        scalarParts + "</properties>");
}

}  // namespace

// A cut shorter than 32 bytes is too short (203). Any longer cut keeps the original total length
// at byte 16, which now exceeds the buffer (207). For example, a cut to 32 bytes still claims the
// full fixture size.
TEST(V3HostileInput, EveryTruncationFails) {
    for (const char* file : {"full_3_0.bin", "full_3_1.bin"}) {
        const std::string buffer = ReadFixture(file);
        // Byte 15 of each fixture is its revision character, which picks the reader.
        const char revision = buffer[15];
        for (std::size_t size = 0; size < buffer.size(); ++size) {
            const std::int32_t code = ParseCode(buffer.substr(0, size), revision);
            ASSERT_EQ(code, size < 32 ? 203 : 207) << file << " cut to " << size;
        }
    }
}

// Each byte is XORed with 0x01, 0x80 and 0xFF, and the code shows which check caught it. Bytes 0
// to 13 give 204, byte 14 gives 205 and byte 15 gives 206. Bytes 16 to 19 give 207 when the length
// grows past the buffer and 208 otherwise, and every later byte gives 208.
TEST(V3HostileInput, EverySingleByteChangeFails) {
    for (const char* file : {"full_3_0.bin", "full_3_1.bin"}) {
        const std::string buffer = ReadFixture(file);
        const char revision = buffer[15];
        for (std::size_t at = 0; at < buffer.size(); ++at)
            for (unsigned char flip : {0x01, 0x80, 0xFF}) {
                std::string damaged = buffer;
                damaged[at] = static_cast<char>(damaged[at] ^ flip);
                const std::int32_t code = ParseCode(damaged, revision);
                if (at < 14)
                    ASSERT_EQ(code, 204) << file << " byte " << at;
                else if (at == 14)
                    ASSERT_EQ(code, 205) << file;
                else if (at == 15)
                    ASSERT_EQ(code, 206) << file;
                else if (at < 20)
                    ASSERT_TRUE(code == 207 || code == 208) << file << " byte " << at << " code " << code;
                else
                    ASSERT_EQ(code, 208) << file << " byte " << at;
            }
    }
}

TEST(V3HostileInput, ChangedRecordsWithAValidChecksumNeverCrash) {
    // With the checksum repaired, the change reaches the record walk and the
    // views; each result is a success or a code.
    for (const char* file : {"full_3_0.bin", "full_3_1.bin"}) {
        const std::string buffer = ReadFixture(file);
        const char revision = buffer[15];
        // Starts at the first record and leaves the last four bytes untouched.
        for (std::size_t at = 20; at + 4 < buffer.size(); ++at)
            for (unsigned char value : {0x00, 0xFF}) {
                std::string damaged = buffer;
                damaged[at] = static_cast<char>(value);
                const std::int32_t code = ParseCode(WithFreshChecksum(damaged), revision);
                // Only success, 101, 113 and 201 are accepted. A crash or any other exception
                // fails the test.
                ASSERT_TRUE(code == 0 || code == 101 || code == 113 || code == 201)
                    << file << " byte " << at << " code " << code;
            }
    }
}

TEST(V3HostileInput, ForgedCountsAreRefusedBeforeAnythingIsSized) {
    struct Case {
        const char* what;
        std::int32_t tag;
        std::string payload;
    } cases[] = {
        {"zero configurations", 20, I32(kMaxCount) + I32(0)},
        {"zero channels", 20, I32(0) + I32(kMaxCount)},
        {"zero configurations times channels", 20, I32(0x10000) + I32(0x10000)},
        {"negative zero configurations", 20, I32(-1) + I32(2)},
        {"diode channels", 30, I32(kMaxCount)},
        {"model channels", 120, I32(0x10000000)},
        {"dither channels", 110, I32(-5)},
        {"absolute channels without frequencies", 50, I32(0) + I32(kMaxCount)},
        {"absolute frequencies", 50, I32(0x20000000) + I32(2)},
        {"reflection frequencies", 60, I32(kMaxCount) + I32(0)},
        {"reflection levels", 60, I32(1) + I32(kMaxCount) + F32(1)},
        {"temperature table without levels", 70, I32(0x8000) + I32(0x8000) + I32(0) + I32(2)},
        {"temperature channels", 70, I32(1) + I32(1) + I32(1) + I32(kMaxCount)},
        {"temperature grid without channels", 70,
         I32(0x4000) + I32(0x4000) + I32(0) + I32(0) + std::string(2 * 0x4000 * 4, '\0')},
        {"linearity degree without points", 80, I32(0) + I32(kMaxCount) + I32(0) + I32(2)},
        {"negative linearity degree", 80, I32(0) + I32(-1) + I32(0) + I32(2)},
        {"linearity points", 80, I32(0) + I32(3) + I32(0x1000000) + I32(2)},
        {"devices", 90, I32(0) + I32(kMaxCount) + I32(0)},
        {"device frequencies", 90, I32(0) + I32(1) + I32(0) + I32(0) + F32(0) + F32(0) + I32(0x10000000)},
        {"unterminated text", 0, "name without end"},
        {"short miscellaneous numbers", 40, std::string(12, '\0')},
        {"short noise", 100, std::string()},
        {"unterminated properties", 130, "<properties"},
    };
    // One case sends 0x10000 times 0x10000 configurations and channels. That product is 2^32,
    // which wraps to 0 in 32-bit arithmetic, and it must still be refused with 201 like the plain
    // zero and negative counts.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The forged record is the last before the trailer: its counts cannot
        // be met by the bytes behind them.
        EXPECT_EQ(ParseCode(BuildBuffer('0', {{50, Abso2()}, {c.tag, c.payload}}), '0'), 201);
    }
}

TEST(V3HostileInput, AChannelCountWithoutValuesMustStillFitTheBuffer) {
    // The absolute record's channel count sizes every per-channel table of the
    // set; without frequencies no value backs it, so a buffer of 1 MiB could
    // otherwise make the set hold a million channels of tables.
    struct Case {
        std::int32_t channels;
        std::size_t filler;
        std::int32_t code;
    } cases[] = {{1 << 20, 1 << 20, 201}, {3, 24, 0}};
    for (char revision : {'0', '1'})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << revision << " " << c.channels);
            // The absolute tag is 50 in 3.0 and 51 in 3.1. Record 55 carries only the filler
            // bytes.
            std::vector<std::pair<std::int32_t, std::string>> records = {
                {revision == '0' ? 50 : 51, I32(0) + I32(c.channels)}, {55, std::string(c.filler, '\0')}};
            // 3.1 also requires the XML record, here with no scalar parts.
            if (revision == '1') records.push_back({130, Xml31("")});
            EXPECT_EQ(ParseCode(BuildBuffer(revision, records), revision), c.code);
        }
}

// The absolute record declares 2 channels. XML tables declaring another channel count give 201.
// Counts that are negative, not numbers, missing, past int32 (4000000000) or too large for the
// text give 113, as do more configurations or channel entries than declared. A surplus dither
// entry is accepted.
TEST(V3HostileInput, TheXmlPartMustMatchTheTablesOfVersion31) {
    const std::string zero1 = "<ch0><cm>0.5</cm><dm>0</dm></ch0>";
    struct Case {
        const char* what;
        std::string scalarParts;
        std::int32_t code;
    } cases[] = {
        {"matching counts",
         "<zero_offset cfg_count=\"1\" chan_count=\"2\"><cfg0>" + zero1 +
             "</cfg0></zero_offset>"
             "<diode_par chan_count=\"2\"/><model_par chan_count=\"2\"/>",
         0},
        {"zero offsets of 3 channels", "<zero_offset cfg_count=\"1\" chan_count=\"3\"/>", 201},
        {"diode parameters of 1 channel", "<diode_par chan_count=\"1\"><ch0/></diode_par>", 201},
        {"model parameters of 4 channels", "<model_par chan_count=\"4\"/>", 201},
        {"forged configuration count", "<zero_offset cfg_count=\"4000000000\" chan_count=\"2\"/>", 113},
        {"configuration count beyond the text", "<zero_offset cfg_count=\"100000000\" chan_count=\"2\"/>",
         113},
        {"zero default table beyond the text", "<zero_offset cfg_count=\"400\" chan_count=\"2\"/>", 113},
        {"negative channel count", "<diode_par chan_count=\"-2\"/>", 113},
        {"channel count that is no number", "<diode_par chan_count=\"two\"/>", 113},
        {"missing channel count", "<model_par/>", 113},
        {"configuration beyond the count",
         "<zero_offset cfg_count=\"1\" chan_count=\"2\"><cfg0/><cfg1/></zero_offset>", 113},
        {"diode entry beyond the channels", "<diode_par chan_count=\"2\"><ch0/><ch1/><ch2/></diode_par>",
         113},
        {"dither that is no number", "<dgain><ch0>abc</ch0></dgain>", 113},
        {"surplus dither entry", "<dgain><ch0>1</ch0><ch1>2</ch1><ch2>3</ch2></dgain>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string buffer = BuildBuffer('1', {{51, Abso2()}, {130, Xml31(c.scalarParts)}});
        EXPECT_EQ(ParseCode(buffer, '1'), c.code);
    }
}

TEST(V3HostileInput, MissingXmlPartsOfVersion31Give113) {
    const std::string cases[] = {
        "<?xml version=\"1.0\"?>\n<other/>",
        "<?xml "
        "version=\"1.0\"?>\n<properties><cal_info><misc/><abs/><refl/><temp/><lin/><s-par/></cal_info></"
        "properties>",
        "<?xml version=\"1.0\"?>\n<properties><sensor_id/></properties>",
        "<?xml "
        "version=\"1.0\"?>\n<properties><sensor_id/><cal_info><misc/><abs/><refl/><temp/><lin/></cal_info></"
        "properties>",
    };
    for (const std::string& xml : cases) {
        SCOPED_TRACE(xml);
        // With no other record present, the 113 comes from the XML alone.
        EXPECT_EQ(ParseCode(BuildBuffer('1', {{130, Padded(xml)}}), '1'), 113);
    }
}

// The set keeps its channels while its configuration count is 0. 3.1 must write that, read back 0
// and format to identical bytes.
TEST(V3HostileInput, ASetWithChannelsButNoZeroDefaultsRoundTripsAsVersion31) {
    CQuorra set = FullSet();
    set.SetZeroDefaultConfigNumber(0);
    const std::string buffer = Formatted31(set);
    CQuorra read;
    read.ParseBuffer_3_1(buffer);
    EXPECT_EQ(read.GetZeroDefaultConfigNumber(), 0);
    EXPECT_EQ(Formatted31(read), buffer);
}

TEST(V3HostileInput, DeeplyNestedXmlIsRefusedBeforeItExhaustsTheStack) {
    // A depth of n nests n - 1 "a" elements. The comment holding "<<<<" and the attribute value
    // "<b>" must not be taken as tags.
    auto nested = [](int depth) {
        std::string xml = "<?xml version=\"1.0\"?>\n<!-- <<<< --><properties>";
        for (int i = 1; i < depth; ++i) xml += "<a x=\"<b>\">";
        xml += "v";
        for (int i = 1; i < depth; ++i) xml += "</a>";
        return xml + "<e/></properties>";
    };
    CQuorra set;
    set.ParseBuffer_3_0(BuildBuffer('0', {{130, Padded(nested(200))}}));
    std::string deepest = "a";
    // The property name joins the 199 nested "a" elements with dots.
    for (int i = 2; i < 200; ++i) deepest += ".a";
    EXPECT_EQ(set.GetPropertyValue(deepest), "v");
    // The self-closing sibling reads as empty text.
    EXPECT_EQ(set.GetPropertyValue("e"), "");

    // At depth 200000 the 3.0 reader does not fail but leaves no properties, replacing the ones
    // from the depth-200 parse. The 3.1 reader refuses the same nesting with 113.
    set.ParseBuffer_3_0(BuildBuffer('0', {{130, Padded(nested(200000))}}));
    EXPECT_TRUE(set.GetPropertiesFlattened().empty());
    EXPECT_EQ(ParseCode(BuildBuffer('1', {{130, Padded(nested(200000))}}), '1'), 113);
}
