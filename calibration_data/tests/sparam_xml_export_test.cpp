// Writing the S-parameter exchange file: layout, well-formedness, and what an
// independent reader (Python's ElementTree with float()) gets back.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "sparam_xml_test_support.h"

using namespace sparamtest;

namespace {

// Quiet NaN and positive infinity; negated further down, they also give the sign-bit cases that
// Bits and SameDouble tell apart.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The column header in the order the values of a "cp" line are written.
const std::string columnHeader =
    "         f in Hz           Re_S11           Im_S11          Unc_S11           Re_S12           Im_S12"
    "          Unc_S12           Re_S21           Im_S21          Unc_S21           Re_S22           Im_S22"
    "          Unc_S22";

// One frequency point. Its four triples follow the order of columnHeader after the frequency, so
// PointBits can build a reader line from it directly.
struct Point {
    double freq;
    CQuorra::Triple s11, s12, s21, s22;
};

// Appends a device at index d, which is the current count. The count must grow first so that d is
// in range for the setters, and the frequency count must be set before any point is written. An
// empty points list leaves a device with no frequency points.
void AddDevice(CQuorra& set, std::int32_t flags, double minPower, double maxPower,
               const std::string& mnemonic, const std::vector<Point>& points) {
    const std::int32_t d = set.GetSParaDeviceNumber();
    set.SetSParaDeviceNumber(d + 1);
    set.SetSParaDeviceFlags(d, flags);
    set.SetSParaMinPower(d, minPower);
    set.SetSParaMaxPower(d, maxPower);
    set.SetSPDMnemonic(d, mnemonic);
    set.SetSParaFreqNumber(d, static_cast<std::int32_t>(points.size()));
    for (std::int32_t p = 0; p < static_cast<std::int32_t>(points.size()); ++p) {
        const Point& point = points[static_cast<std::size_t>(p)];
        set.SetSParaFreq(d, p, point.freq);
        set.SetSParaValue(d, p, &SParaType::S11, point.s11);
        set.SetSParaValue(d, p, &SParaType::S12, point.s12);
        set.SetSParaValue(d, p, &SParaType::S21, point.s21);
        set.SetSParaValue(d, p, &SParaType::S22, point.s22);
    }
}

// Three components, each as a space and 16 hex digits; for {1, 0, 0} this gives " 3ff0000000000000
// 0000000000000000 0000000000000000".
std::string TripleBits(const CQuorra::Triple& t) {
    return " " + Bits(std::get<0>(t)) + " " + Bits(std::get<1>(t)) + " " + Bits(std::get<2>(t));
}

// One "cp" line as the reader prints it: the frequency and twelve S-parameter values, thirteen
// fields in all, ending in a newline.
std::string PointBits(const Point& p) {
    return "cp " + Bits(p.freq) + TripleBits(p.s11) + TripleBits(p.s12) + TripleBits(p.s21) +
           TripleBits(p.s22) + "\n";
}

}  // namespace

// The fixture pins down the number formatting (1/3, -0.0, 123456789.125, 1e-300) and how the
// second mnemonic's <, >, quotes and ampersand are escaped; a device without points is written as
// well.
TEST(SParaXmlExport, WritesTheDocumentLayoutByteForByte) {
    CQuorra set;
    set.SetSParaCorrDef(CQuorra::sParaCorr_activeAfterReset | CQuorra::sParaCorr_deviceLocked |
                        CQuorra::sParaCorr_useFactoryFlags);
    AddDevice(set, CQuorra::sParaDev_writeProtected, 1e-6, 0.1, "Attenuator 10 dB",
              {{1e9, {0.1, -0.02, 0.005}, {0.316, 0.001, 0.01}, {0.3162, 0.002, 0.01}, {0.05, 0.03, 0.005}},
               {2.5e9, {1.0 / 3, -2.5e-7, 0}, {1, 0, 0}, {1, 0, 0}, {-0.0, 123456789.125, 1e-300}}});
    AddDevice(set, 0, 0, 0, "Pad <3> \"A&B\"", {});
    // Index 1 names the second device, the one without points.
    set.SetSParaDefaultDevice(1);

    EXPECT_EQ(Exported(set), ReadFixture("two_devices.xml"));
}

// With no device the root is written as an empty element that still carries all four attributes;
// only state_locked is true here.
TEST(SParaXmlExport, SetWithoutDevicesGivesTheRootAlone) {
    CQuorra set;
    set.SetSParaCorrDef(CQuorra::sParaCorr_stateLocked);
    EXPECT_EQ(Exported(set),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
              "<s_parameter_data active_after_reset=\"false\" state_locked=\"true\" device_locked=\"false\" "
              "default_device=\"0\"/>\n");
}

TEST(SParaXmlExport, IndependentReaderGetsBackEveryValueExactly) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double huge = std::numeric_limits<double>::max();
    // Covers NaN of both signs, both infinities, -0, the smallest subnormal and the largest finite
    // value. The second point has -NaN as its frequency. 2.0000000000000004 and
    // 0.99999999999999989 are the doubles next to 2 and 1, which a short decimal form could round
    // away.
    const std::vector<Point> points = {
        {1.5e10, {NaN, -NaN, inf}, {-inf, -0.0, tiny}, {huge, -huge, 0.1}, {1.0 / 3, 1e-300, -2.5e-7}},
        {-NaN, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}},
        {2.0000000000000004,
         {-1, 0.99999999999999989, 6.02214076e23},
         {inf, inf, inf},
         {NaN, NaN, NaN},
         {123456789012345678.0, -9.8765432109876543e-200, 1.7976931348623157e308}},
    };
    CQuorra set;
    set.SetSParaCorrDef(CQuorra::sParaCorr_stateLocked);
    AddDevice(set, CQuorra::sParaDev_writeProtected, NaN, inf, "DUT #1", points);
    // 4.9406564584124654e-324 is the same double as tiny, so the expected p_max below is
    // Bits(tiny); with these flags the reader still sees write_protected=false.
    AddDevice(set, 0x7ffffffe, -0.0, 4.9406564584124654e-324, "a&b <c> \"d\" 'e'", {});
    set.SetSParaDefaultDevice(1);

    const std::string document = Exported(set);
    // xmllint must accept the document and print nothing, despite the markup characters in the
    // second mnemonic.
    EXPECT_TRUE(IsWellFormed(document));
    // The reader prints float attributes and values as bit patterns, so this text compares exact
    // doubles, including the sign of NaN.
    std::string expected =
        "root s_parameter_data active_after_reset=false state_locked=true device_locked=false "
        "default_device=1\n"
        "device device idx=0 mnemonic=DUT #1 write_protected=true p_min=" +
        Bits(NaN) + " p_max=" + Bits(inf) + "\ncomment " + columnHeader + "\n";
    for (const Point& p : points) expected += PointBits(p);
    // The second device has no points, so its comment line ends the output.
    expected += "device device idx=1 mnemonic=a&b <c> \"d\" 'e' write_protected=false p_min=" + Bits(-0.0) +
                " p_max=" + Bits(tiny) + "\ncomment " + columnHeader + "\n";
    EXPECT_EQ(ReadWithPython(document), expected);
}

TEST(SParaXmlExport, RoundTripRestoresTheSParameterPart) {
    CQuorra set = FilledSet();
    // Sets the top bit as well as the low three; only the low three survive the import, giving 7.
    set.SetSParaCorrDef(static_cast<std::int32_t>(0x80000007u));
    set.SetSParaDefaultDevice(1);
    // This device's mnemonic is empty, so the check below shows that an empty attribute comes back
    // empty instead of being named by position.
    AddDevice(
        set, 0x11, -NaN, -inf, "",
        {{inf, {NaN, -0.0, std::numeric_limits<double>::denorm_min()}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}}});
    const std::string document = Exported(set);

    CQuorra copy;
    Import(copy, document);
    EXPECT_EQ(copy.GetSParaCorrDef(), 7);  // the factory-flags bit is not exchanged
    EXPECT_EQ(copy.GetSParaDefaultDevice(), 1);
    ASSERT_EQ(copy.GetSParaDeviceNumber(), set.GetSParaDeviceNumber());
    for (std::int32_t d = 0; d < set.GetSParaDeviceNumber(); ++d) {
        SCOPED_TRACE(d);
        // Of the flags 0x11, only the write-protected bit is exchanged.
        EXPECT_EQ(copy.GetSParaDeviceFlags(d), set.GetSParaDeviceFlags(d) & CQuorra::sParaDev_writeProtected);
        EXPECT_EQ(copy.GetSPDMnemonic(d), set.GetSPDMnemonic(d));
        EXPECT_TRUE(SameDouble(set.GetSParaMinPower(d), copy.GetSParaMinPower(d)));
        EXPECT_TRUE(SameDouble(set.GetSParaMaxPower(d), copy.GetSParaMaxPower(d)));
        ASSERT_EQ(copy.GetSParaFreqNumber(d), set.GetSParaFreqNumber(d));
        for (std::int32_t p = 0; p < set.GetSParaFreqNumber(d); ++p) {
            EXPECT_TRUE(SameDouble(set.GetSParaFreq(d, p), copy.GetSParaFreq(d, p)));
            for (const SParaType* s = SParaType::first; s->hasNext(); s = s->next) {
                const CQuorra::Triple& want = set.GetSParaValue(d, p, s);
                const CQuorra::Triple& got = copy.GetSParaValue(d, p, s);
                EXPECT_TRUE(SameDouble(std::get<0>(want), std::get<0>(got))) << s->txt();
                EXPECT_TRUE(SameDouble(std::get<1>(want), std::get<1>(got))) << s->txt();
                EXPECT_TRUE(SameDouble(std::get<2>(want), std::get<2>(got))) << s->txt();
            }
        }
    }
}

TEST(SParaXmlExport, FailuresAreReportedWithTheirCodes) {
    std::ostringstream failed;
    // With badbit already set, the write fails and the export reports code 107.
    failed.setstate(std::ios::badbit);
    EXPECT_QUORRA_ERROR(107, FilledSet().ExportSPara(failed));

    ExhaustedHeapBuffer buffer;
    std::ostream exhausted(&buffer);
    // With badbit in the exception mask, the stream lets the bad_alloc from the buffer escape, and
    // the export reports it as code 101.
    exhausted.exceptions(std::ios::badbit);
    EXPECT_QUORRA_ERROR(101, FilledSet().ExportSPara(exhausted));
}
