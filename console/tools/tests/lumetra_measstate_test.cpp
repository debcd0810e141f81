// The measurement settings: unit conversion, value text with prefix and
// digit hysteresis, scale labels and persistence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CIniFile.h"
#include "lumetra/CZulMeasState.h"

namespace {

// Wraps the micro prefix text in a std::string so the case tables can append a unit letter with +.
std::string Micro() { return CZulMeasState::kMicroText; }

// One row of the conversion table: the settings for a fresh state, a raw reading in watts, the
// expected result as a magnitude, and the sign the state reports for it. For example, -5e-3 W is
// expected as 5e-3 with '-'.
struct ConvertCase {
    int unit;
    int resolution;
    double refVal;
    double raw;
    double expected;
    char sign;
};

// Worked rows: in dBm, 1e-6 W is 10*log10(1e-6/1e-3) = -30, so the table expects 30 with '-'. In
// dB with reference 1e-3, 1e-2 W gives 10*log10(10) = 10. In percent with reference 2e-3, 3e-3 W
// gives (3e-3-2e-3)/2e-3*100 = 50 with '+', and 1e-3 W gives 50 with '-'.
TEST(LumetraMeasState, ConvertsEachUnit) {
    const ConvertCase cases[] = {
        {CZulMeasState::kWatt, 4, 1.0, 1.2345678e-9, 1.235e-9, '+'},
        {CZulMeasState::kWatt, 1, 1.0, 1.26e-10, 1e-10, '+'},
        {CZulMeasState::kWatt, 0, 1.0, 2.6, 3.0, '+'},
        {CZulMeasState::kWatt, 4, 1.0, -5e-3, 5e-3, '-'},
        {CZulMeasState::kDbm, 4, 1.0, 1e-3, 0.0, '+'},
        {CZulMeasState::kDbm, 4, 1.0, 1e-6, 30.0, '-'},
        {CZulMeasState::kDbm, 4, 1.0, -1e-6, 30.0, '-'},  // the magnitude counts
        // A zero reading counts as 1e-15 W: -120 dBm.
        {CZulMeasState::kDbm, 4, 1.0, 0.0, 120.0, '-'},
        {CZulMeasState::kDb, 4, 1e-3, 1e-2, 10.0, '+'},
        {CZulMeasState::kDb, 4, 1.0, 0.0, 120.0, '-'},  // 1e-12 in place of 0
        {CZulMeasState::kPercent, 4, 2e-3, 3e-3, 50.0, '+'},
        {CZulMeasState::kPercent, 4, 2e-3, 1e-3, 50.0, '-'},
        {CZulMeasState::kPercent, 4, 0.0, 1e-3, 100.0, '+'},
    };
    // Each row gets its own state, so no earlier reading can change the conversion or the sign
    // under test.
    for (const auto& c : cases) {
        CZulMeasState state;
        state.SetUnit(c.unit);
        state.SetResolution(c.resolution);
        state.SetReference(c.refVal);
        const double v = state.ConvertValue(c.raw);
        // The tolerance is relative plus a tiny absolute term, so rows that expect exactly 0 (1e-3
        // W in dBm) still get a nonzero bound.
        EXPECT_NEAR(v, c.expected, std::fabs(c.expected) * 1e-9 + 1e-18)
            << "unit " << c.unit << " res " << c.resolution << " raw " << c.raw;
        // The sign is read after ConvertValue, so it belongs to the last converted reading.
        EXPECT_EQ(state.GetSignChar(), c.sign) << "unit " << c.unit << " raw " << c.raw;
    }
}

// A zero reference is stored as 1e-99, so dB stays finite. Here 1e-3 W becomes
// 10*log10(1e-3/1e-99) = 960 dB instead of a division by zero.
TEST(LumetraMeasState, ZeroReferenceInDbStaysTiny) {
    CZulMeasState state;
    state.SetUnit(CZulMeasState::kDb);
    state.SetReference(1e-3);
    std::string text;
    state.FormatValue(text, 0.0);  // the last value is 0
    state.SetReference(0.0);       // takes the last value: 0
    EXPECT_NEAR(state.ConvertValue(1e-3), 10.0 * std::log10(1e-3 / 1e-99), 1e-6);
    EXPECT_EQ(state.GetRefVal(), 1e-99);
}

// One row for the first reading of a fresh state: the padded number text, the unit text and the
// sign char.
struct TextCase {
    int unit;
    int resolution;
    double raw;
    std::string text;
    std::string unitText;
    char sign;
};

// Trace for the dBm rows: 10^-6.52 W is 10*log10(10^-6.52/1e-3) = -35.2 dBm. At resolution 4 it
// shows as "35.200", at resolution 1 as "35", and the sign carries the minus. The percent rows use
// the default reference of 1.0 W, so 1.5 W is +50 % and 0.5 W is -50 %.
TEST(LumetraMeasState, FormatsFirstReadingOfEachUnitAndResolution) {
    const TextCase cases[] = {
        {CZulMeasState::kWatt, 4, 5e-3, "     5.000", "mW", '+'},
        {CZulMeasState::kWatt, 1, 5e-3, "     5", "mW", '+'},
        {CZulMeasState::kWatt, 4, 150e-6, "   150.00", Micro() + "W", '+'},
        {CZulMeasState::kWatt, 4, 2.5e-12, "     3", "pW", '+'},
        {CZulMeasState::kWatt, 3, 47.1e-9, "    47.1", "nW", '+'},
        {CZulMeasState::kWatt, 2, 1.0, "     1.00", " W", '+'},
        {CZulMeasState::kDbm, 4, std::pow(10.0, -6.52), "    35.200", "dBm", '-'},
        {CZulMeasState::kDbm, 1, std::pow(10.0, -6.52), "    35", "dBm", '-'},
        {CZulMeasState::kDbm, 2, 1e-3, "     0.0", "dBm", '+'},
        {CZulMeasState::kDbm, 3, 0.0, "   120.00", "dBm", '-'},
        {CZulMeasState::kDb, 3, 1e-2, "    20.00", "dB", '-'},
        {CZulMeasState::kPercent, 4, 1.0, "     0.00", "%", '+'},
        {CZulMeasState::kPercent, 3, 1.5, "    50.0", "%", '+'},
        {CZulMeasState::kPercent, 1, 0.5, "    50", "%", '-'},
        // Below the last decimal a deviation shows as zero, and zero has no sign.
        {CZulMeasState::kPercent, 4, 0.99999, "     0.00", "%", '+'},
        {CZulMeasState::kPercent, 4, 0.9999, "     0.01", "%", '-'},
        {CZulMeasState::kDb, 4, 0.99999, "     0.000", "dB", '+'},
        {CZulMeasState::kDbm, 2, 0.999e-3, "     0.0", "dBm", '+'},
        {CZulMeasState::kWatt, 4, -0.4e-12, "     0", "pW", '+'},
    };
    // A fresh state per row keeps the prefix and decimal hysteresis of one row out of the next.
    for (const auto& c : cases) {
        CZulMeasState state;
        state.SetUnit(c.unit);
        state.SetResolution(c.resolution);
        std::string text, unit;
        state.FormatValue(text, c.raw);
        // The unit text is taken after FormatValue, because the watt prefix it shows is chosen by
        // that reading.
        state.GetUnitText(unit);
        EXPECT_EQ(text, c.text) << "unit " << c.unit << " res " << c.resolution << " raw " << c.raw;
        EXPECT_EQ(unit, c.unitText) << "unit " << c.unit << " raw " << c.raw;
        EXPECT_EQ(state.GetSignChar(), c.sign) << "unit " << c.unit << " raw " << c.raw;
    }
}

// FormatValue is expected to return true for each reading below that moves the exponent, and false
// for 6e-3, which stays in milli.
TEST(LumetraMeasState, WattPrefixFollowsTheReadings) {
    CZulMeasState state;
    std::string text, unit;
    EXPECT_TRUE(state.FormatValue(text, 5e-3));  // first reading picks milli at once
    EXPECT_EQ(state.GetExponent(), -3);
    EXPECT_FALSE(state.FormatValue(text, 6e-3));
    EXPECT_TRUE(state.FormatValue(text, 0.25));  // one step up to watts
    EXPECT_EQ(state.GetExponent(), 0);
    state.GetUnitText(unit);
    EXPECT_EQ(unit, " W");
    EXPECT_EQ(state.GetPrefixChar(), ' ');
    EXPECT_TRUE(state.FormatValue(text, 1e-7));  // down by several prefixes in one reading
    EXPECT_EQ(state.GetExponent(), -9);
    // GetPrefixChar with an exponent gives a single character: the OEM micro char here.
    // GetUnitText, by contrast, uses kMicroText.
    EXPECT_EQ(state.GetPrefixChar(-6), CZulMeasState::kMicroOem);
    // An exponent outside the prefix table gives 'x'.
    EXPECT_EQ(state.GetPrefixChar(12), 'x');
    // The range ends at giga and pico.
    EXPECT_TRUE(state.FormatValue(text, 5e12));
    EXPECT_EQ(state.GetExponent(), 9);
    state.FormatValue(text, 0.0);
    EXPECT_EQ(state.GetExponent(), 9);  // a zero keeps the prefix
    state.FormatValue(text, 1.0);
    EXPECT_EQ(state.GetExponent(), 0);
    // 1.2e-12 W falls to pico, the low end. At resolution 4 it is shown with no decimals, as "1".
    state.FormatValue(text, 1.2e-12);
    EXPECT_EQ(state.GetExponent(), -12);
    EXPECT_EQ(text, "     1");
}

TEST(LumetraMeasState, DecimalsFollowHysteresis) {
    struct Step {
        double milliwatts;
        std::string text;
    };
    // Milliwatts at 0.001 dB: 15 .. 19.9 keep three decimals, 20 drops one,
    // it comes back only at 17 or below.
    const std::vector<Step> steps = {
        {15.0, "    15.000"}, {19.9, "    19.900"}, {20.0, "    20.00"},  {18.0, "    18.00"},
        {17.5, "    17.50"},  {17.0, "    17.000"}, {19.0, "    19.000"}, {199.0, "   199.00"},
    };
    // One state serves all the steps. The decimal count depends on the earlier readings, so a
    // fresh state per step could not show the hysteresis.
    CZulMeasState state;
    std::string text;
    for (const auto& s : steps) {
        state.FormatValue(text, s.milliwatts * 1e-3);
        EXPECT_EQ(text, s.text) << s.milliwatts << " mW";
    }
}

// Watts are rounded to the resolution before the prefix is applied. At resolution 4, 3.4e-12 W
// becomes 3e-12 and shows "3" pW. At resolution 1, 1.49e-10 becomes 1e-10.
TEST(LumetraMeasState, RoundsWattsToTheResolutionBeforeScaling) {
    CZulMeasState state;
    std::string text;
    state.FormatValue(text, 3.4e-12);
    EXPECT_EQ(text, "     3");
    EXPECT_EQ(state.ConvertValue(3.4e-12), 3e-12);
    state.SetResolution(1);
    EXPECT_EQ(state.ConvertValue(1.49e-10), 1e-10);
}

// The integer part is right-aligned in six characters. A wider integer (1234567) is neither cut
// nor shifted. Decimal counts of -1 and 9 both give no decimals, and 0.123456 at 5 decimals rounds
// to 0.12346.
TEST(LumetraMeasState, FixedColumnPutsThePointAfterSixCharacters) {
    EXPECT_EQ(CZulMeasState::FixedColumn(5.0, 3), "     5.000");
    EXPECT_EQ(CZulMeasState::FixedColumn(5.0, 0), "     5");
    EXPECT_EQ(CZulMeasState::FixedColumn(5.0, -1), "     5");
    EXPECT_EQ(CZulMeasState::FixedColumn(1234567.5, 1), "1234567.5");
    EXPECT_EQ(CZulMeasState::FixedColumn(0.123456, 5), "     0.12346");
    EXPECT_EQ(CZulMeasState::FixedColumn(1.0, 9), "     1");
}

// Labels always carry an explicit sign, then the number, a space and the prefix. 1e-15 lies below
// pico and gets '?'.
TEST(LumetraMeasState, ScaleLabels) {
    struct Case {
        double value;
        int decimals;
        std::string text;
    };
    const Case cases[] = {
        {100.0, 0, "+100 "},
        {1e-12, 0, "+1 p"},
        {10.0, -1, "+10.00 "},
        {-2.5e-3, -1, "-2.500 m"},
        {4.7e-6, 1, "+4.7 " + Micro()},
        {2e3, 0, "+2 k"},
        {-30.0, 0, "-30 "},
        {1e-15, 0, "+1 ?"},
        // A zero limit has no logarithm: it is written without a prefix.
        {0.0, 0, "+0 "},
        {0.0, -1, "+0.000 "},
    };
    CZulMeasState state;
    for (const auto& c : cases) {
        std::string text;
        state.FormatScaleLabel(text, c.value, c.decimals);
        EXPECT_EQ(text, c.text) << c.value << " / " << c.decimals;
    }
}

// Each test gets a fresh temporary folder, and the ini path provider points the store at
// Tessaly.ini inside it. TearDown deletes the store while the provider still points there, then
// resets the provider and removes the folder.
class LumetraMeasStateStore : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-ini-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so the string's own buffer holds the created name
        // afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        const std::string path = m_folder + "/Tessaly.ini";
        m_path = path;
        // The lambda captures the path by value, so it stays valid for as long as the provider is
        // installed.
        SetIniPathProvider([path] { return path; });
    }
    void TearDown() override {
        DeleteIniStore();
        SetIniPathProvider(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    // Deletes any existing store, then writes the given text as the whole ini file.
    void WriteFile(const std::string& text) {
        DeleteIniStore();
        std::ofstream(m_path) << text;
    }
    std::string m_folder, m_path;
};

// Every field is set to a value away from its default, so a field that is not saved or not loaded
// would fail its check.
TEST_F(LumetraMeasStateStore, SavesAndLoadsEverySetting) {
    CZulMeasState saved;
    saved.SetFrequency(2.4e9);
    saved.SetOffset(-3.25);
    saved.SetOffsetCorrOn(false);
    saved.SetAutoAverage(false);
    saved.SetAverageCount(64);
    saved.SetReference(2e-3);
    saved.SetIntegrationTime(0.05);
    saved.SetUnit(CZulMeasState::kPercent);
    saved.SetResolution(2);
    CArchive store(CArchive::kStore);
    saved.Serialize(store);
    ASSERT_TRUE(DeleteIniStore());

    CZulMeasState loaded;
    CArchive load(CArchive::kLoad);
    loaded.Serialize(load);
    EXPECT_EQ(loaded.GetFrequency(), 2.4e9);
    EXPECT_EQ(loaded.GetOffset(), -3.25);
    EXPECT_FALSE(loaded.GetOffsetCorrOn());
    EXPECT_FALSE(loaded.GetAutoAverage());
    EXPECT_EQ(loaded.GetAverageCount(), 64);
    EXPECT_EQ(loaded.GetRefVal(), 2e-3);
    EXPECT_EQ(loaded.GetIntegrationTime(), 0.05);
    EXPECT_EQ(loaded.GetUnit(), CZulMeasState::kPercent);
    EXPECT_EQ(loaded.GetResolution(), 2);
}

// The file holds the count as floating text (1.6e+01 loads as 16), an out-of-range Unit (7 gives
// kWatt), Resolution -1 (gives 4) and OffsetCorrOn=5 (gives true). Keys that are absent load their
// defaults: 5e7 Hz, reference 1.0, 0.02 s. The count of 3 set beforehand is replaced.
TEST_F(LumetraMeasStateStore, LoadsDefaultsCountAsDoubleAndRangesKept) {
    WriteFile("[MeasState]\nAverageCount=1.600000e+01\nUnit=7\nResolution=-1\nOffsetCorrOn=5\n");
    CZulMeasState loaded;
    loaded.SetAverageCount(3);
    CArchive load(CArchive::kLoad);
    loaded.Serialize(load);
    EXPECT_EQ(loaded.GetAverageCount(), 16);
    EXPECT_EQ(loaded.GetUnit(), CZulMeasState::kWatt);
    EXPECT_EQ(loaded.GetResolution(), 4);
    EXPECT_TRUE(loaded.GetOffsetCorrOn());
    EXPECT_TRUE(loaded.GetAutoAverage());
    EXPECT_EQ(loaded.GetFrequency(), 5e7);
    EXPECT_EQ(loaded.GetRefVal(), 1.0);
    EXPECT_EQ(loaded.GetIntegrationTime(), 0.02);
}

// NaN and both infinities count as absent: frequency falls back to 5e7 and offset to 0.
TEST_F(LumetraMeasStateStore, FrequencyOrOffsetThatIsNoFiniteNumberLoadsTheDefault) {
    for (const char* text : {"nan", "inf", "-inf"}) {
        WriteFile(std::string("[MeasState]\nFrequency=") + text + "\nOffset=" + text + "\n");
        CZulMeasState loaded;
        CArchive load(CArchive::kLoad);
        loaded.Serialize(load);
        EXPECT_EQ(loaded.GetFrequency(), 5e7) << text;
        EXPECT_EQ(loaded.GetOffset(), 0.0) << text;
    }
}

}  // namespace
