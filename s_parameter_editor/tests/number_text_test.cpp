// The editor's number texts: engineering and value formats, and the check
// and rewrite of typed numbers.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "sundrel/NumberText.h"

namespace {

// Shared by the format cases and by the ReadEditDouble check, where "inf" must read back as a true
// infinity.
const double inf = std::numeric_limits<double>::infinity();

// One value with the text each formatter must give for it: the engineering text keeps the exponent
// a multiple of three (5e7 gives "50e6"), while the plain text uses the shortest form (5e7 stays
// "5e7").
struct FormatCase {
    double value;
    const wchar_t* engineering;
    const wchar_t* plain;
};

class NumberFormat : public testing::TestWithParam<FormatCase> {};

// The value is streamed on failure, so a failing row can be told from the others.
TEST_P(NumberFormat, WritesBothDisplayFormats) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatEngineering(c.value), c.engineering) << c.value;
    EXPECT_EQ(FormatValue(c.value), c.plain) << c.value;
}

// The rows pin the rounding to six significant digits (9.87654321e8 gives "987.654e6" and
// "9.87654e8") and the switch to an exponent in the plain form: 100000 fits as "100000", but
// 100001 needs "1.00001e5". NaN of either sign is written "nan" with no sign, while infinities
// keep theirs.
INSTANTIATE_TEST_SUITE_P(
    Values, NumberFormat,
    testing::Values(FormatCase{1.5e9, L"1.5e9", L"1.5e9"}, FormatCase{2.5e9, L"2.5e9", L"2.5e9"},
                    FormatCase{5e7, L"50e6", L"5e7"}, FormatCase{1e7, L"10e6", L"1e7"},
                    FormatCase{9.87654321e8, L"987.654e6", L"9.87654e8"}, FormatCase{0.2, L"200e-3", L"0.2"},
                    FormatCase{0, L"0", L"0"}, FormatCase{-2.5e3, L"-2.5e3", L"-2500"},
                    FormatCase{6.543217e5, L"654.322e3", L"6.54322e5"},
                    FormatCase{0.00005, L"50e-6", L"5e-5"}, FormatCase{100000, L"100e3", L"100000"},
                    FormatCase{100001, L"100.001e3", L"1.00001e5"}, FormatCase{0.0001, L"100e-6", L"0.0001"},
                    FormatCase{0.998765, L"998.765e-3", L"0.998765"},
                    FormatCase{-0.0456789, L"-45.6789e-3", L"-0.0456789"},
                    FormatCase{1.7976931348623157e308, L"179.769e306", L"1.79769e308"},
                    FormatCase{std::nan(""), L"nan", L"nan"}, FormatCase{-std::nan(""), L"nan", L"nan"},
                    // Infinite magnitudes are written as such instead of being scaled forever.
                    FormatCase{inf, L"inf", L"inf"}, FormatCase{-inf, L"-inf", L"-inf"}));

TEST(NumberText, TheSmallestValuesStillEnd) {
    // 4.94e-324 is the smallest positive double: the scaling loops must still end.
    EXPECT_EQ(FormatValue(4.9406564584124654e-324).substr(0, 7), L"4.94066");
    EXPECT_EQ(FormatEngineering(4.9406564584124654e-324).substr(0, 7), L"4.94066");
}

// `frequency` picks the engineering form for the rewrite: "7.5E+3" becomes "7.5e3" with it and
// "7500" without it.
struct NormalizeCase {
    const wchar_t* typed;
    bool frequency;
    bool accepted;
    const wchar_t* result;  // the text afterwards
};

class Normalize : public testing::TestWithParam<NormalizeCase> {};

TEST_P(Normalize, AcceptsWholeNumbersAndRewritesThem) {
    const NormalizeCase& c = GetParam();
    std::wstring text = c.typed;
    // The text is passed by reference: an accepted number is rewritten, and a rejected one is
    // still trimmed (" abc " becomes "abc").
    EXPECT_EQ(NormalizeNumberText(text, c.frequency), c.accepted) << c.typed;
    EXPECT_EQ(text, c.result) << c.typed;
}

// An underflowing "1e-400" is accepted as "0", but an exponent too large for an int is rejected,
// and the text is left exactly as typed.
INSTANTIATE_TEST_SUITE_P(
    Texts, Normalize,
    testing::Values(
        NormalizeCase{L"  7.5E+3\t", true, true, L"7.5e3"}, NormalizeCase{L" 7.5E+3 ", false, true, L"7500"},
        NormalizeCase{L".5", true, true, L"500e-3"}, NormalizeCase{L"-12.", false, true, L"-12"},
        NormalizeCase{L"+1e-5", false, true, L"1e-5"}, NormalizeCase{L"NaN(x1)", false, true, L"nan"},
        NormalizeCase{L"INF", true, true, L"inf"}, NormalizeCase{L"-Infinity", false, true, L"-inf"},
        NormalizeCase{L" abc ", false, false, L"abc"}, NormalizeCase{L"1e+", true, false, L"1e+"},
        NormalizeCase{L"1e", false, false, L"1e"}, NormalizeCase{L"5-", false, false, L"5-"},
        NormalizeCase{L"+", false, false, L"+"}, NormalizeCase{L"", false, false, L""},
        NormalizeCase{L".", false, false, L"."}, NormalizeCase{L"0x10", false, false, L"0x10"},
        NormalizeCase{L"1,5", false, false, L"1,5"}, NormalizeCase{L"1 5", false, false, L"1 5"},
        NormalizeCase{L"1\u20ac5", false, false, L"1\u20ac5"}, NormalizeCase{L"1e-400", false, true, L"0"},
        NormalizeCase{L"6.589288e-02147483648", false, false, L"6.589288e-02147483648"}));

// The second argument comes back whenever the text is not one whole number with no spaces around
// it, so " 5" and "5 " both give -1.
TEST(NumberText, ReadEditDoubleTakesOnlyAnUntrimmedWholeNumber) {
    EXPECT_EQ(ReadEditDouble(L"2.5e3", -1), 2500.0);
    EXPECT_EQ(ReadEditDouble(L"-.25", -1), -0.25);
    EXPECT_EQ(ReadEditDouble(L" 5", -1), -1.0);
    EXPECT_EQ(ReadEditDouble(L"5 ", -1), -1.0);
    EXPECT_EQ(ReadEditDouble(L"1e+", 7), 7.0);
    EXPECT_EQ(ReadEditDouble(L"inf", 0), inf);
}

}  // namespace
