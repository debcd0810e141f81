// Reading values out of a parsed file: frequencies in Hz, S-parameters
// through the format converters, the largest S21 power gain and the
// uncertainties at a frequency. Expected values are worked out by hand.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/S2PReading.h"

namespace {

// A selector list shaped like the program's S-parameter selectors.
struct Selector {
    // The selectors are passed by address, and the accessors answer an unknown one or a null one
    // with code 105 (shown below); index runs 0 to 3 in the order S11, S12, S21, S22, and Unknown
    // has -1.
    const char* name;
    int index;
    static const Selector S11, S12, S21, S22, Unknown;
};
const Selector Selector::S11{"S11", 0};
const Selector Selector::S12{"S12", 1};
const Selector Selector::S21{"S21", 2};
const Selector Selector::S22{"S22", 3};
const Selector Selector::Unknown{"unknown s-parameter", -1};

// When the reader yields no file, the failed expectation reports the reader's code and a null
// pointer is returned, so each caller needs ASSERT_TRUE before using the file.
std::unique_ptr<CS2PDataFile> Read(char kind, const std::string& text) {
    S2PReading reading = ReadS2PText(kind, text);
    EXPECT_TRUE(reading.file) << "code " << reading.code;
    return std::move(reading.file);
}

// Returns the code of a thrown MorvaneDLLError, or 0 when the access succeeds; these errors are
// also expected to carry no text, only a code.
std::int32_t CodeOf(const std::function<void()>& access) {
    try {
        access();
    } catch (const MorvaneDLLError& error) {
        EXPECT_EQ(error.text, nullptr);
        return error.code;
    }
    return 0;
}

// first and second are the pair as written in the file; real and imaginary are the parts the
// converter must return.
struct ConverterCase {
    const char* name;
    const CDataFormat* format;
    double first, second;
    double real, imaginary;  // sin(pi) = 1.2246e-16, so 0.5 sin(pi) = 6.123e-17
};

class Converter : public testing::TestWithParam<ConverterCase> {};

// The 1e-15 tolerance lets a result such as 6.123e-17 count as the exact zero that cos 90 or sin
// 180 would give, while the third element must be exactly zero.
TEST_P(Converter, TurnsAPairIntoRealAndImaginaryPartWithZeroUncertainty) {
    const ConverterCase& c = GetParam();
    const auto result = c.format->convert(c.first, c.second);
    EXPECT_NEAR(std::get<0>(result), c.real, 1e-15);
    EXPECT_NEAR(std::get<1>(result), c.imaginary, 1e-15);
    EXPECT_EQ(std::get<2>(result), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Converter,
    testing::Values(ConverterCase{"MaHalfAt180", &CDataFormat::MA, 0.5, 180, -0.5, 6.123233995736766e-17},
                    ConverterCase{"MaOneAt90", &CDataFormat::MA, 1, 90, 6.123233995736766e-17, 1},
                    // 2 at -60 degrees: (2 cos 60, -2 sin 60) = (1, -sqrt 3)
                    ConverterCase{"MaTwoAtMinus60", &CDataFormat::MA, 2, -60, 1, -1.7320508075688772},
                    ConverterCase{"DbMinus20At0", &CDataFormat::DB, -20, 0, 0.1, 0},
                    ConverterCase{"Db0At90", &CDataFormat::DB, 0, 90, 6.123233995736766e-17, 1},
                    // 6.0206 dB is a magnitude of 2 (20 log10 2 = 6.020599913)
                    ConverterCase{"Db6At45", &CDataFormat::DB, 6.020599913279624, 45, 1.4142135623730951,
                                  1.4142135623730951},
                    ConverterCase{"Ri", &CDataFormat::RI, 0.3, -0.4, 0.3, -0.4}),
    [](const testing::TestParamInfo<ConverterCase>& info) { return info.param.name; });

TEST(S2PAccess, TheFormatTableKeepsItsDescriptions) {
    EXPECT_STREQ(CDataFormat::MA.description, "MA (linear magnitude/phase angle in degrees)");
    EXPECT_STREQ(CDataFormat::DB.description, "DB (magnitude in dB/phase angle in degrees)");
    EXPECT_STREQ(CDataFormat::RI.description, "RI (linear real/imaginary part)");
}

// Frequency 1500 MHz comes back as 1.5e9 Hz; S21 comes before S12 in the file, so a selector's
// name does not match the order of the columns.
TEST(S2PAccess, PicksTheColumnsOfEachSParameterInTouchstoneOrder) {
    const auto file = Read('s', "# MHz S RI\n1500 0.11 0.12 0.21 0.22 0.31 0.32 0.41 0.42\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetFrequency(0), 1.5e9);
    const std::pair<const Selector*, std::pair<double, double>> expected[] = {
        {&Selector::S11, {0.11, 0.12}},  // columns 1, 2
        {&Selector::S21, {0.21, 0.22}},  // columns 3, 4
        {&Selector::S12, {0.31, 0.32}},  // columns 5, 6
        {&Selector::S22, {0.41, 0.42}},  // columns 7, 8
    };
    for (const auto& e : expected) {
        const auto value = file->GetSParameter(0, e.first);
        EXPECT_EQ(std::get<0>(value), e.second.first) << e.first->name;
        EXPECT_EQ(std::get<1>(value), e.second.second) << e.first->name;
    }
}

TEST(S2PAccess, FrequenciesComeInHertzForEveryUnit) {
    const std::pair<const char*, double> units[] = {
        {"Hz", 2.5}, {"kHz", 2500}, {"MHz", 2.5e6}, {"GHz", 2.5e9}};
    for (const auto& unit : units) {
        const auto file = Read('s', std::string("# ") + unit.first + "\n2.5 0 0 0 0 0 0 0 0\n");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->GetFrequency(0), unit.second) << unit.first;
    }
}

// A row holds nine columns, 0 to 8, so column 9 is out of range; row 1 does not exist in a one-row
// file. The final check shows column 8 is still allowed.
TEST(S2PAccess, OutOfRangeAccessIsCode105) {
    const auto file = Read('s', "# GHz\n1 1 0 1 0 1 0 1 0\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(CodeOf([&] { file->GetFrequency(1); }), 105);
    EXPECT_EQ(CodeOf([&] { file->GetColumnValue(0, 9); }), 105);
    EXPECT_EQ(CodeOf([&] { file->GetColumnValue(1, 0); }), 105);
    EXPECT_EQ(CodeOf([&] { file->GetSParameter(1, &Selector::S11); }), 105);
    EXPECT_EQ(CodeOf([&] { file->GetSParameter(0, &Selector::Unknown); }), 105);
    EXPECT_EQ(CodeOf([&] { file->GetSParameter(0, static_cast<const Selector*>(nullptr)); }), 105);
    EXPECT_EQ(CodeOf([&] { file->GetColumnValue(0, 8); }), 0);
}

// Only the magnitudes matter for the gain, and the angles are left out: 0.9 squared is 0.81. The
// result is compared as a float.
TEST(S2PAccess, MaxS21PowerGainIsTheLargestSquaredMagnitude) {
    // S21 magnitudes 0.5, 0.9, 0.7 at various angles: the largest |S21|^2 is 0.81.
    const auto file = Read('s',
                           "# GHz MA\n"
                           "1 0 0 0.5 10 0 0 0 0\n"
                           "2 0 0 0.9 -135 0 0 0 0\n"
                           "3 0 0 0.7 77 0 0 0 0\n");
    ASSERT_TRUE(file);
    EXPECT_FLOAT_EQ(file->GetMaxS21PowerGain(), 0.81f);
}

// The outputs u12 and u21 swap the file's column order: u12 comes from column 3 (S12) and u21 from
// column 2 (S21).
struct UncertaintyCase {
    double frequency;
    double u11, u12, u21, u22;  // selector order; file columns 1, 3, 2, 4
};

class Uncertainty : public testing::TestWithParam<UncertaintyCase> {};

// Rows at 1, 2 and 3 GHz; columns 1 to 4 hold the S11, S21, S12, S22 values.
const char* const uncertaintyFile =
    "# GHz U\n"
    "1 0.10 0.20 0.30 0.40\n"
    "2 0.15 0.05 0.35 0.45\n"
    "3 0.01 0.60 nan  0.02\n";

// Each output starts at -1 so that one left unwritten shows up; expected NaN is checked with isnan
// because NaN never equals itself.
TEST_P(Uncertainty, TakesTheNearPointOrTheLargerOfTheNeighbours) {
    const UncertaintyCase& c = GetParam();
    const auto file = Read('u', uncertaintyFile);
    ASSERT_TRUE(file);
    double u11 = -1, u12 = -1, u21 = -1, u22 = -1;
    file->GetUncertainties(c.frequency, u11, u12, u21, u22);
    const double expected[] = {c.u11, c.u12, c.u21, c.u22};
    const double actual[] = {u11, u12, u21, u22};
    for (int k = 0; k < 4; ++k) {
        if (std::isnan(expected[k])) {
            EXPECT_TRUE(std::isnan(actual[k])) << "result " << k;
        } else {
            EXPECT_EQ(actual[k], expected[k]) << "result " << k;
        }
    }
}

// E.g. at 1.5e9, rows 0 and 1 give u11 max(0.10, 0.15) = 0.15, u12 max(0.30, 0.35) = 0.35, u21
// max(0.20, 0.05) = 0.20 and u22 max(0.40, 0.45) = 0.45.
INSTANTIATE_TEST_SUITE_P(
    Frequencies, Uncertainty,
    testing::Values(UncertaintyCase{0.5e9, 0.10, 0.30, 0.20, 0.40},        // below the first point
                    UncertaintyCase{1.0000005e9, 0.10, 0.30, 0.20, 0.40},  // within 1 ppm of the first
                    UncertaintyCase{1.5e9, 0.15, 0.35, 0.20, 0.45},        // larger of rows 0 and 1
                    UncertaintyCase{2.0000001e9, 0.15, 0.35, 0.05, 0.45},  // within 1 ppm of row 1
                    // between rows 1 and 2: S12 of row 2 is NaN, so row 1's value stands
                    UncertaintyCase{2.5e9, 0.15, 0.35, 0.60, 0.45},
                    UncertaintyCase{3e9, 0.01, NAN, 0.60, 0.02},    // the last point
                    UncertaintyCase{7e9, 0.01, NAN, 0.60, 0.02}));  // above the last point

// For an S-parameter file, all four outputs are overwritten with zero, replacing the -1 seeds.
TEST(S2PAccess, UncertaintiesOfASParameterFileAreZero) {
    const auto file = Read('s', "# GHz\n1 1 2 3 4 5 6 7 8\n");
    ASSERT_TRUE(file);
    double u11 = -1, u12 = -1, u21 = -1, u22 = -1;
    file->GetUncertainties(1e9, u11, u12, u21, u22);
    EXPECT_EQ(std::vector<double>({u11, u12, u21, u22}), std::vector<double>(4, 0.0));
}

// The single row at 100 MHz answers frequencies below, at and above it, and is given in selector
// order: columns 1, 3, 2, 4 give 0.1, 0.3, 0.2, 0.4.
TEST(S2PAccess, UncertaintyFileWithOnePointAnswersEveryPositiveFrequency) {
    const auto file = Read('u', "# MHz U\n100 0.1 0.2 0.3 0.4\n");
    ASSERT_TRUE(file);
    for (double f : {1e6, 1e8, 1e10}) {
        double u11 = 0, u12 = 0, u21 = 0, u22 = 0;
        file->GetUncertainties(f, u11, u12, u21, u22);
        EXPECT_EQ(std::vector<double>({u11, u12, u21, u22}), std::vector<double>({0.1, 0.3, 0.2, 0.4})) << f;
    }
}

TEST(S2PAccess, OnePointBetweenTheToleranceBoundsOfANegativeFrequencyIsCode105) {
    // -1e9 x 0.999999 > -1e9 > -1e9 x 1.000001: neither end applies and there is no neighbour.
    const auto file = Read('u', "# MHz U\n-1000 0.1 0.2 0.3 0.4\n");
    ASSERT_TRUE(file);
    // The same variable is passed to all four outputs because only the error code is checked.
    double u = 0;
    EXPECT_EQ(CodeOf([&] { file->GetUncertainties(-1e9, u, u, u, u); }), 105);
}

}  // namespace
