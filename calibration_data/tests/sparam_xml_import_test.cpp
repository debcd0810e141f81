// Reading S-parameter exchange files: hand-written documents with the lenient
// rules, the device limit, the default device, and malformed documents that
// must leave the data set as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "sparam_xml_test_support.h"

using namespace sparamtest;

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

const char* const declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
// All four root attributes with valid values; the malformed cases show that a root missing
// device_locked is refused.
const std::string rootAttributes =
    "active_after_reset=\"false\" state_locked=\"false\" device_locked=\"false\" default_device=\"0\"";

// Wraps a body in the root element behind the declaration; 'root' is the root's attribute text,
// taken verbatim.
std::string Document(const std::string& root, const std::string& body) {
    return declaration + ("<s_parameter_data " + root + ">" + body + "</s_parameter_data>\n");
}

// 'expected' holds thirteen values: the frequency, then three per S-parameter in SParaType order,
// with i advancing by three for each one.
void ExpectPoint(const CQuorra& set, std::int32_t d, std::int32_t p, const std::vector<double>& expected) {
    SCOPED_TRACE("device " + std::to_string(d) + " point " + std::to_string(p));
    ASSERT_EQ(expected.size(), 13u);
    EXPECT_TRUE(SameDouble(expected[0], set.GetSParaFreq(d, p)));
    std::size_t i = 1;
    for (const SParaType* s = SParaType::first; s->hasNext(); s = s->next) {
        const CQuorra::Triple& value = set.GetSParaValue(d, p, s);
        EXPECT_TRUE(SameDouble(expected[i++], std::get<0>(value))) << s->txt();
        EXPECT_TRUE(SameDouble(expected[i++], std::get<1>(value))) << s->txt();
        EXPECT_TRUE(SameDouble(expected[i++], std::get<2>(value))) << s->txt();
    }
}

}  // namespace

TEST(SParaXmlImport, HandWrittenFileReadsLeniently) {
    CQuorra set = FilledSet();
    // The last two fields, 1e-6f and 0.5f, are the set's limits, which devices without a readable
    // p_min or p_max take below.
    set.SetMiscNum(MiscNum{0, 290.0f, 50e6f, 1e-6f, 0.5f});
    // Whatever value is set here, the result below shows that the root's flags replace it
    // completely, top bit included.
    set.SetSParaCorrDef(static_cast<std::int32_t>(0x80000002u));

    Import(set, ReadFixture("lenient.xml"));

    EXPECT_EQ(set.GetSParaCorrDef(), CQuorra::sParaCorr_activeAfterReset | CQuorra::sParaCorr_deviceLocked);
    EXPECT_EQ(set.GetSParaDefaultDevice(), 2);
    // Three devices, although the fixture also holds a foreign element, which is skipped.
    ASSERT_EQ(set.GetSParaDeviceNumber(), 3);

    // Device at child position 2 (the attributes are 0, the foreign element 1).
    EXPECT_EQ(set.GetSParaDeviceFlags(0), CQuorra::sParaDev_writeProtected);
    // Leading and trailing spaces in the mnemonic are kept.
    EXPECT_EQ(set.GetSPDMnemonic(0), "  spaced  ");
    EXPECT_TRUE(SameDouble(1e-3, set.GetSParaMinPower(0)));
    EXPECT_TRUE(SameDouble(2.5, set.GetSParaMaxPower(0)));
    ASSERT_EQ(set.GetSParaFreqNumber(0), 5);
    // Values that a cp line leaves out come back as 0.
    ExpectPoint(set, 0, 0, {1e9, 0.5, -0.25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ExpectPoint(set, 0, 1, {NaN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ExpectPoint(set, 0, 2, {2e9, NaN, -inf, 0.125, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    ExpectPoint(set, 0, 3, {3e9, 0.1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    ExpectPoint(set, 0, 4, {NaN, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

    // Without mnemonic and limits: named by position, limits of the set.
    EXPECT_EQ(set.GetSParaDeviceFlags(1), 0);
    // The name comes from the child position: attributes 0, foreign element 1, first device 2,
    // this device 3.
    EXPECT_EQ(set.GetSPDMnemonic(1), "device3");
    EXPECT_TRUE(SameDouble(double(1e-6f), set.GetSParaMinPower(1)));
    EXPECT_TRUE(SameDouble(0.5, set.GetSParaMaxPower(1)));
    EXPECT_EQ(set.GetSParaFreqNumber(1), 0);

    // An unreadable limit falls back as well; "idx" is not read.
    EXPECT_EQ(set.GetSPDMnemonic(2), "third");
    EXPECT_TRUE(SameDouble(double(1e-6f), set.GetSParaMinPower(2)));
    // p_max -inf is read as given, while the unreadable p_min takes the set's 1e-6f.
    EXPECT_TRUE(SameDouble(-inf, set.GetSParaMaxPower(2)));
    EXPECT_EQ(set.GetSParaFreqNumber(2), 0);
}

TEST(SParaXmlImport, ChangesNothingButTheSParameterPart) {
    CQuorra expected = FilledSet();
    // Setting the count to 0 and then 1 replaces FilledSet's devices with a single new device, the
    // state the import should reach.
    expected.SetSParaDeviceNumber(0);
    expected.SetSParaDeviceNumber(1);
    expected.SetSParaFreqNumber(0, 1);
    expected.SetSParaFreq(0, 0, 1e9);
    // The cp "1e9 0 0 0 0.5 0 0" holds a frequency and six values, filling S11 with (0, 0, 0) and
    // S12 with (0.5, 0, 0); everything after that stays 0.
    expected.SetSParaValue(0, 0, &SParaType::S12, CQuorra::Triple(0.5, 0, 0));
    expected.SetSParaValue(0, 0, &SParaType::S21, CQuorra::Triple(0, 0, 0));
    expected.SetSPDMnemonic(0, "only");
    expected.SetSParaMinPower(0, 1e-9);
    expected.SetSParaMaxPower(0, 1e-3);
    // The root's flags give state_locked only.
    expected.SetSParaCorrDef(CQuorra::sParaCorr_stateLocked);

    CQuorra set = FilledSet();
    // The document's default_device 0 must replace this 1.
    set.SetSParaDefaultDevice(1);
    Import(set, Document("active_after_reset=\"false\" state_locked=\"true\" device_locked=\"false\" "
                         "default_device=\"0\"",
                         "<device mnemonic=\"only\" write_protected=\"false\" p_min=\"1e-9\" p_max=\"1e-3\">"
                         "<cp>1e9 0 0 0 0.5 0 0</cp></device>"));
    // Dump covers the whole set, so any change outside the S-parameter part shows up as a
    // difference.
    EXPECT_EQ(CQuorraTestPeer::Dump(set), CQuorraTestPeer::Dump(expected));
}

TEST(SParaXmlImport, ReadsAtMost998Devices) {
    std::string body;
    // 1000 devices, each with only write_protected.
    for (int i = 0; i < 1000; ++i) body += "<device write_protected=\"false\"/>";
    CQuorra set;
    Import(set, Document(rootAttributes, body));
    // The two devices past the limit are dropped.
    ASSERT_EQ(set.GetSParaDeviceNumber(), 998);
    // Child 0 is the root's attributes, so the first device sits at position 1 and the 998th at
    // position 998.
    EXPECT_EQ(set.GetSPDMnemonic(0), "device1");
    EXPECT_EQ(set.GetSPDMnemonic(997), "device998");
    EXPECT_TRUE(std::isnan(set.GetSParaMinPower(997)));  // a new set's power limits are NaN
    EXPECT_EQ(set.GetSParaFreqNumber(997), 0);
}

TEST(SParaXmlImport, DefaultDeviceBeyondTheDevicesBecomesZero) {
    struct Case {
        const char* defaultDevice;
        std::int32_t expected;
    };
    const std::string threeDevices =
        "<device write_protected=\"0\"/><device write_protected=\"0\"/>"
        "<device write_protected=\"0\"/>";
    // With three devices the last index is 2: 5 and 3 lie beyond it and become 0, 2 stays, -1 is
    // kept as read, and " +1 ", with blanks and a plus sign, reads as 1.
    for (const Case& c : {Case{"5", 0}, Case{"3", 0}, Case{"2", 2}, Case{"-1", -1}, Case{" +1 ", 1}}) {
        SCOPED_TRACE(c.defaultDevice);
        CQuorra set;
        Import(set, Document(std::string("active_after_reset=\"false\" state_locked=\"false\" "
                                         "device_locked=\"false\" default_device=\"") +
                                 c.defaultDevice + "\"",
                             threeDevices));
        EXPECT_EQ(set.GetSParaDefaultDevice(), c.expected);
    }
    // Importing an exported empty set removes FilledSet's devices and resets the default device
    // from 1 to 0.
    CQuorra empty = FilledSet();
    empty.SetSParaDefaultDevice(1);
    Import(empty, Exported(CQuorra()));
    EXPECT_EQ(empty.GetSParaDeviceNumber(), 0);
    EXPECT_EQ(empty.GetSParaDefaultDevice(), 0);
}

TEST(SParaXmlImport, MalformedDocumentFailsAndLeavesTheSetAsItWas) {
    struct Case {
        const char* name;
        std::string document;
    };
    // A valid device, so that each refusal below comes from the root or the device under test, not
    // from an empty body.
    const std::string device = "<device write_protected=\"true\"><cp>1 2 3</cp></device>";
    // Each case expects code 107: input that is not XML or not well formed, the wrong root, or
    // root and device attributes that are missing or unreadable; 2147483648 is one past the
    // largest int32.
    const std::vector<Case> cases = {
        {"empty stream", ""},
        {"not XML", "s_parameter_data active_after_reset=true"},
        {"unclosed element", std::string(declaration) + "<s_parameter_data " + rootAttributes + "><device"},
        {"unquoted attribute", Document(rootAttributes, "<device write_protected=true/>")},
        {"other root", std::string(declaration) + "<s_parameters " + rootAttributes + "/>"},
        {"root without attributes",
         std::string(declaration) + "<s_parameter_data>" + device + "</s_parameter_data>"},
        {"missing root attribute",
         Document("active_after_reset=\"false\" state_locked=\"false\" default_device=\"0\"", device)},
        {"unreadable flag",
         Document(
             "active_after_reset=\"yes\" state_locked=\"false\" device_locked=\"false\" default_device=\"0\"",
             device)},
        {"unreadable default device", Document("active_after_reset=\"true\" state_locked=\"false\" "
                                               "device_locked=\"false\" default_device=\"1.5\"",
                                               device)},
        {"default device too large",
         Document("active_after_reset=\"true\" state_locked=\"false\" device_locked=\"false\" "
                  "default_device=\"2147483648\"",
                  device)},
        {"device without attributes", Document(rootAttributes, device + "<device><cp>1</cp></device>")},
        {"device without write_protected", Document(rootAttributes, "<device mnemonic=\"x\" p_min=\"0\"/>")},
        {"unreadable write_protected", Document(rootAttributes, "<device write_protected=\"2\"/>")},
    };
    std::vector<NamedChange> imports;
    for (const Case& c : cases) {
        // Each lambda refers to its case by reference; 'cases' lives until the test ends.
        imports.push_back({c.name, [&c](CQuorra& set) { Import(set, c.document); }});
    }
    ExpectRefusedWithoutChange(107, FilledSet(), imports);
}

TEST(SParaXmlImport, ExhaustedHeapIsCode101AndChangesNothing) {
    // Reading from this buffer throws bad_alloc, which the import must report as code 101.
    ExpectRefusedWithoutChange(101, FilledSet(), {{"import", [](CQuorra& set) {
                                                       ExhaustedHeapBuffer buffer;
                                                       std::istream in(&buffer);
                                                       set.ImportSPara(in);
                                                   }}});
}

// The XML reader recurses once per level: a document nested far deeper than
// any exchange file is refused before parsing instead of exhausting the stack.
TEST(SParaXmlImport, AbsurdlyDeepNestingIsRefused) {
    // Builds a document whose only device has one point, followed by 'depth' nested foreign
    // elements.
    const auto nested = [](std::size_t depth) {
        std::string open, close;
        for (std::size_t i = 0; i < depth; ++i) {
            open += "<n>";
            close += "</n>";
        }
        return Document(rootAttributes,
                        "<device write_protected=\"1\"><cp>7 0.5</cp>" + open + close + "</device>");
    };
    // Root, device and 200 foreign levels: deep, but still read.
    CQuorra read;
    // The point "7 0.5" gives frequency 7 and S11 real part 0.5, read despite the 200 foreign
    // levels behind it.
    Import(read, nested(200));
    ASSERT_EQ(read.GetSParaDeviceNumber(), 1);
    EXPECT_EQ(read.GetSParaFreq(0, 0), 7.0);
    EXPECT_EQ(std::get<0>(read.GetSParaValue(0, 0, &SParaType::S11)), 0.5);

    // 100000 levels are refused with code 107, and FilledSet stays as it was.
    ExpectRefusedWithoutChange(107, FilledSet(),
                               {{"100000 levels", [&](CQuorra& set) { Import(set, nested(100000)); }}});

    // A declaration ends at its first '>', quoted or not: a quote in it must
    // not hide the deep nesting that follows from the check.
    const auto behindDeclaration = [](const std::string& declaration) {
        std::string open, close;
        for (std::size_t i = 0; i < 100000; ++i) {
            open += "<n>";
            close += "</n>";
        }
        // The quote opened inside the declaration closes only at the final "\">". A check that let
        // the quoted text run to that quote would skip all 100000 levels.
        return Document(rootAttributes, declaration + open + close + "\">");
    };
    // Both a declaration of unknown kind and a DOCTYPE must end at their first '>'.
    ExpectRefusedWithoutChange(
        107, FilledSet(),
        {{"unknown declaration", [&](CQuorra& set) { Import(set, behindDeclaration("<!x \">")); }},
         {"doctype", [&](CQuorra& set) { Import(set, behindDeclaration("<!DOCTYPE x \">")); }}});
}
