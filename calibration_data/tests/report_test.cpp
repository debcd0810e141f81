// The plain-text report: golden texts (CR LF, byte for byte) for a new and a
// full data set, the conditions of the optional sections, and the charset.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <limits>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "model_test_support.h"
#include "quorra/Quorra.h"

namespace {

// The folder comes from QUORRA_TEST_DATA or a relative default; binary mode keeps the CR LF bytes,
// and a missing file fails the expectation and yields "", so the comparison fails too.
std::string ReadFixture(const std::string& relativePath) {
    const char* folder = std::getenv("QUORRA_TEST_DATA");
    const std::string path =
        std::string(folder != nullptr ? folder : "calibration_data/tests/data") + "/" + relativePath;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every part of a data set filled, both clip flags on.
CQuorra FullSet() {
    // Adds to FilledSet every field it leaves unset, so each optional section of the report has
    // content.
    CQuorra q = FilledSet();
    q.SetClipInsteadOfFailForFixedPointConversions(true);
    q.SetClipInsteadOfFailForFloatingPointConversions(true);
    q.SetStockNumber("1234.5678.02");
    q.SetAttribute("K");
    q.SetSerialNumber("100042");
    q.SetCalLab(&CMeasurement::SPara, "Lab Z\xFCrich");  // ISO-8859-1 at the interface
    q.SetCalEng(&CMeasurement::SPara, "A. B.");
    q.SetExpiryDate("2026-01-02");
    q.SetCertificateNo("C-77");
    q.SetMiscNum(MiscNum{536870912, 293.15f, 50e6f, 1e-6f, 0.1f});
    q.SetNoise(Noise{1.5e-9f, 1000.0f});
    q.SetChannelDependentDitherImplemented(true);
    q.SetTempOffset(0.25f);
    q.SetIntPolyType(3);
    // 0x80000001 combines sParaCorr_useFactoryFlags with sParaCorr_activeAfterReset.
    q.SetSParaCorrDef(static_cast<std::int32_t>(0x80000001u));
    q.SetSParaDefaultDevice(1);
    q.SetSParaDeviceFlags(1, CQuorra::sParaDev_writeProtected);
    q.SetSParaMinPower(1, 1e-6);
    q.SetSParaMaxPower(1, 0.01);
    return q;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST(Report, NewSetPrintsIdentityCalibrationInfoAndDeviceSummaryOnly) {
    // The fixture holds the expected text byte for byte.
    EXPECT_EQ(CQuorra().Visualize(), ReadFixture("report/new_set.txt"));
}

TEST(Report, FullSetPrintsEverySection) {
    const CQuorra set = FullSet();
    const std::string expected = ReadFixture("report/full_set.txt");
    EXPECT_EQ(set.Visualize(), expected);

    // Write and the stream operator give the same text, whatever the
    // caller's stream formatting.
    std::ostringstream written;
    // Hex, showpos, fixed and precision 2 are set before Write; the match with the fixture shows
    // Write applies its own formatting instead of inheriting the caller's.
    written << std::hex << std::showpos << std::setprecision(2) << std::fixed;
    set.Write(written);
    EXPECT_EQ(written.str(), expected);
    std::ostringstream streamed;
    streamed << set;
    EXPECT_EQ(streamed.str(), expected);
}

// Each case applies one change to a fresh set and checks only whether the given text appears in
// the report.
TEST(Report, OptionalSectionsFollowTheirConditions) {
    struct Case {
        const char* name;
        std::function<void(CQuorra&)> change;
        const char* part;
        bool present;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"misc numbers need channels",
         [](CQuorra& q) {
             // Without channels the misc section is left out, whatever its numbers.
             q.SetMiscNum(MiscNum{0, 1, 2, 3, 4});
         },
         "Miscellaneous Numerical Content", false},
        {"misc numbers with one NaN",
         [nan](CQuorra& q) {
             q.SetChannelNumber(1);
             // One NaN among the misc numbers is enough to leave the section out.
             q.SetMiscNum(MiscNum{0, 1, 2, nan, 4});
         },
         "Miscellaneous Numerical Content", false},
        {"zero defaults need a configuration", [](CQuorra& q) { q.SetChannelNumber(1); }, "Zero Defaults",
         false},
        {"noise",
         [](CQuorra& q) {
             q.SetChannelNumber(1);
             q.SetNoise(Noise{1, 2});
         },
         "\r\nNoise Parameters\r\n----------------\r\nNoise Voltage:              1 V\r\n1/f Noise Corner "
         "Frequency: 2 Hz\r\n",
         true},
        {"absolute table without levels",
         [](CQuorra& q) {
             q.SetChannelNumber(1);
             q.SetAbsoCalPointNumber(2, 0);
             q.SetAbsoFreq(0, 1e6);
             q.SetAbsoFreq(1, 2.5e7);
             // Frequencies print in six-digit scientific form, the factor with six decimals and
             // the uncertainty with four: 0.987654321 prints as 0.987654 and 0.01234 as 0.0123.
             q.SetAbsoCF(1, 0, 0, CQuorra::Pair(0.987654321, 0.01234));
         },
         "1.00000e+06 Hz, {0.000000, 0.0000}\r\n2.50000e+07 Hz, {0.987654, 0.0123}\r\n", true},
        {"absolute table needs channels", [](CQuorra& q) { q.SetAbsoCalPointNumber(2, 0); },
         "Absolute Calibration Data", false},
        {"reflection table without channels", [](CQuorra& q) { q.SetReflCalPointNumber(1, 0); },
         "\r\nReflection Coefficient\r\n----------------------\r\n0.00000e+00 Hz, {  0.0000e+00,   "
         "0.0000e+00, 0.0000}\r\n",
         true},
        {"temperature table needs levels", [](CQuorra& q) { q.SetTempCalPointNumber(1, 1, 0); },
         "Temperature Calibration", false},
        {"properties need an entry", [](CQuorra& q) { q.DeleteProperties(); }, "Properties", false},
        {"negative fixed point clips",
         [](CQuorra& q) {
             q.SetChannelNumber(1);
             q.SetZeroDefaultConfigNumber(1);
             // The fixed-point column shows -3 and 2 full scale saturated at the int32 limits,
             // though a fresh set has both clip flags off.
             q.SetZeroDefault(0, 0, CQuorra::Pair(-3.0, 2.0));
         },
         "\r\n[Configuration 0]\r\n-3 FS (-2147483648), 2 FS (2147483647)\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuorra set;
        c.change(set);
        // On failure the whole report is printed for diagnosis.
        EXPECT_EQ(Contains(set.Visualize(), c.part), c.present) << set.Visualize();
    }
}

TEST(Report, Utf8InterfacePrintsUtf8TextsAndDeclaration) {
    CQuorra set;
    // Both texts are given while the interface is still ISO-8859-1.
    set.SetCalLab(&CMeasurement::Misc, "Z\xFCrich");
    set.SetPropertyValue("site", "Z\xFCrich");
    // Switching to UTF-8 afterwards changes the output: the lab and the property value print in
    // UTF-8 form and the XML declaration names UTF-8.
    set.EnableUtf8Support(true);
    const std::string report = set.Visualize();
    EXPECT_TRUE(Contains(report, "Calibration Lab.: \"Z\xC3\xBCrich\"\r\n"));
    EXPECT_TRUE(Contains(
        report,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<properties>\r\n\t<site>Z\xC3\xBCrich</site>\r\n"));

    // Switching back prints the property in its single-byte form again.
    set.EnableUtf8Support(false);
    EXPECT_TRUE(Contains(set.Visualize(), "\t<site>Z\xFCrich</site>\r\n"));
}

TEST(Report, IdentityAndMnemonicsKeepTheirCharacters) {
    struct Case {
        const char* name;
        std::string stored;
        bool utf8Interface;
        std::string printed;
    };
    // UTF-8 stored bytes are converted to the single-byte form for an ISO-8859-1 interface and
    // printed as stored for a UTF-8 one; single-byte stored text prints unchanged in both modes;
    // sensor name and mnemonic follow the same rule.
    const std::vector<Case> cases = {
        {"UTF-8 name, ISO-8859-1 interface", "Z\xC3\xBCrich", false, "Z\xFCrich"},
        {"UTF-8 name, UTF-8 interface", "Z\xC3\xBCrich", true, "Z\xC3\xBCrich"},
        {"ISO-8859-1 name is printed as stored", "Z\xFCrich", false, "Z\xFCrich"},
        {"ISO-8859-1 name, UTF-8 interface", "Z\xFCrich", true, "Z\xFCrich"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CQuorra set;
        set.SetSensorName(c.stored);
        set.SetSParaDeviceNumber(1);
        set.SetSPDMnemonic(0, c.stored);
        set.EnableUtf8Support(c.utf8Interface);
        const std::string report = set.Visualize();
        EXPECT_TRUE(Contains(report, "Sensor Name:        \"" + c.printed + "\"\r\n"));
        EXPECT_TRUE(Contains(report, "[Device 0: \"" + c.printed + "\"]\r\n"));
    }
}

TEST(Report, ParsedSetNamesItsSourceVersion) {
    CQuorra set;
    set.ParseBuffer_3_1(ReadFixture("v3/empty_3_1.bin"));
    // rfind at position 0 tests for a prefix: the report must begin with the source version line,
    // directly followed by the identification heading.
    EXPECT_EQ(
        set.Visualize().rfind("Source Calibration Data Set Version: 3.1\r\n\r\nSensor Identification\r\n", 0),
        0u);
}

TEST(Report, ExhaustedHeapIsCode101) {
    // The buffer throws std::bad_alloc on its first overflow; with badbit exceptions enabled the
    // stream passes that exception on, and Write must turn it into code 101.
    struct ExhaustedHeapBuffer : std::streambuf {
        int_type overflow(int_type) override { throw std::bad_alloc(); }
    } buffer;
    std::ostream out(&buffer);
    out.exceptions(std::ios::badbit);
    EXPECT_QUORRA_ERROR(101, FullSet().Write(out));
}
