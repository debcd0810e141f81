// Fixed-point and float conversions with their bounds and clip rules, the
// order check of the table axes and the record stream operators. Expected
// values come from 2^30 and float32 arithmetic done by hand (Python).

#include <cfloat>
#include <cmath>
#include <limits>
#include <functional>
#include <sstream>

#include "model_test_support.h"

namespace {

using Pair = CQuorra::Pair;
using Triple = CQuorra::Triple;
// Double NaN and infinity for the conversion inputs, whose clip and failure behaviour differs from
// that of finite values.
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// One input with its expected result, or failure, without clip and its result with clip.
struct FixedCase {
    double x;
    std::int64_t expected;  // value; ignored when the conversion must fail
    bool fails;             // without clip
    std::int64_t clipped;   // with clip
};

// Runs a table of cases through one fixed-point conversion, with and without clip.
template <typename Convert>
void ExpectFixedPointCases(const std::vector<FixedCase>& cases, Convert convert) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        if (c.fails) {
            // 213 is the refusal of a value outside the fixed-point range when clipping is off.
            EXPECT_QUORRA_ERROR(213, convert(c.x, false));
        } else {
            EXPECT_EQ(convert(c.x, false), c.expected);
        }
        // With clip every input yields a value, so this runs for each case.
        EXPECT_EQ(convert(c.x, true), c.clipped);
    }
}

TEST(ModelConversions, SignedFixedPointBoundsTruncationAndClip) {
    // Signed values are scaled by 2^30 and truncated toward zero into -2^31 to 2^31-1. For
    // example, 0.3 gives 322122547.2 and then 322122547, and -2.0000000005 gives -2147483648.54,
    // which truncates into range. NaN gives INT32_MIN without failure.
    const std::vector<FixedCase> cases{
        {1.0, 1073741824, false, 1073741824},
        {-0.75, -805306368, false, -805306368},
        {0.3, 322122547, false, 322122547},     // 322122547.2 truncated
        {-0.3, -322122547, false, -322122547},  // toward zero
        {5e-10, 0, false, 0},                   // 0.537
        {1.9999999990686774, 2147483647, false, 2147483647},
        {2.0, 0, true, 2147483647},
        {-2.0, -2147483648LL, false, -2147483648LL},
        {-2.0000000005, -2147483648LL, false, -2147483648LL},  // -2147483648.54: no overflow
        {-2.000000001, 0, true, -2147483648LL},                // -2147483649.07
        {inf, 0, true, 2147483647},
        {-inf, 0, true, -2147483648LL},
        {nan, -2147483648LL, false, -2147483648LL},
    };
    ExpectFixedPointCases(cases, &CQuorra::ConvertToFixedPoint);
}

TEST(ModelConversions, UnsignedFixedPointBoundsTruncationAndClip) {
    // The unsigned form uses the same 2^30 scale over 0 to 2^32-1: -5e-10 truncates to 0 and
    // passes, while -1e-9 gives -1.07 and fails.
    const std::vector<FixedCase> cases{
        {1.5, 1610612736, false, 1610612736},
        {-5e-10, 0, false, 0},  // -0.537: truncates to 0
        {-1e-9, 0, true, 0},    // -1.07
        {3.9999999990686774, 4294967295LL, false, 4294967295LL},
        {4.0, 0, true, 4294967295LL},
        {inf, 0, true, 4294967295LL},
        {nan, 0, false, 0},
    };
    ExpectFixedPointCases(cases, &CQuorra::ConvertToFixedPointU);
}

TEST(ModelConversions, FloatOverflowIsTestedOnTheDouble) {
    // The largest float, as a double; it converts without clip to exactly FLT_MAX.
    const double floatMax = 3.4028234663852886e38;
    EXPECT_EQ(CQuorra::ConvertToFloat(floatMax, false), FLT_MAX);
    EXPECT_EQ(CQuorra::ConvertToFloat(-floatMax, false), -FLT_MAX);
    // The next double above FLT_MAX would round to it, yet it overflows.
    for (double x : {3.402823466385289e38, 3.5e38, inf}) {
        SCOPED_TRACE(x);
        // 215 is the float overflow refusal; overflow is judged before rounding, so a double that
        // would round down to FLT_MAX still fails.
        EXPECT_QUORRA_ERROR(215, CQuorra::ConvertToFloat(x, false));
        EXPECT_QUORRA_ERROR(215, CQuorra::ConvertToFloat(-x, false));
        EXPECT_EQ(CQuorra::ConvertToFloat(x, true), FLT_MAX);
        EXPECT_EQ(CQuorra::ConvertToFloat(-x, true), -FLT_MAX);
    }
    EXPECT_EQ(static_cast<double>(CQuorra::ConvertToFloat(0.1, false)), 0.10000000149011612);
    EXPECT_EQ(static_cast<double>(CQuorra::ConvertToFloat(1e-45, false)),
              1.401298464324817e-45);  // subnormal
    // Below the smallest subnormal the result is 0, without any failure.
    EXPECT_EQ(CQuorra::ConvertToFloat(1e-46, false), 0.0f);
    EXPECT_TRUE(std::isnan(CQuorra::ConvertToFloat(nan, false)));
}

TEST(ModelConversions, CompositeFormsConvertTheUncertaintyFirst) {
    const CQuorra::ClipFlags noClip(false, false);
    // The uncertainty 1e39 overflows a float and its 215 is reported, although the value 5.0, that
    // is 5 * 2^30, is also out of fixed-point range.
    EXPECT_QUORRA_ERROR(215, CQuorra::ConvertToKAtt(Pair(5.0, 1e39), noClip));
    EXPECT_QUORRA_ERROR(213, CQuorra::ConvertToKAtt(Pair(5.0, 0.5), noClip));
    EXPECT_QUORRA_ERROR(215, CQuorra::ConvertToUKAtt(Pair(-1.0, -inf), noClip));

    // Each flag applies to its own part only.
    const KAtt clippedValue = CQuorra::ConvertToKAtt(Pair(5.0, 0.5), CQuorra::ClipFlags(true, false));
    // The first flag clips only the value, to INT32_MAX; the uncertainty 0.5 is converted as is.
    EXPECT_EQ(clippedValue.value, 2147483647);
    EXPECT_EQ(clippedValue.unc, 0.5f);
    // With the second flag off, an overflowing uncertainty still fails even though the value would
    // clip.
    EXPECT_QUORRA_ERROR(215, CQuorra::ConvertToKAtt(Pair(0.5, 1e39), CQuorra::ClipFlags(true, false)));
    const UKAtt clippedUnc = CQuorra::ConvertToUKAtt(Pair(0.25, 1e39), CQuorra::ClipFlags(false, true));
    // 0.25 * 2^30 = 268435456, while the uncertainty is clipped to FLT_MAX by the second flag.
    EXPECT_EQ(clippedUnc.value, 268435456u);
    EXPECT_EQ(clippedUnc.unc, FLT_MAX);

    // FKAtt takes a single flag; here it clips the uncertainty 4e38 to FLT_MAX.
    const FKAtt f = CQuorra::ConvertToFKAtt(Pair(0.1, 4e38), true);
    EXPECT_EQ(static_cast<double>(f.value), 0.10000000149011612);
    EXPECT_EQ(f.unc, FLT_MAX);
    EXPECT_QUORRA_ERROR(215, CQuorra::ConvertToFKAtt(Pair(4e38, 0.1), false));

    const ComplexFloat cf = CQuorra::ConvertToComplexFloat(Triple(1.5, -4e38, 0.125), true);
    EXPECT_EQ(cf.re, 1.5f);
    EXPECT_EQ(cf.im, -FLT_MAX);
    EXPECT_EQ(cf.unc, 0.125f);
    EXPECT_QUORRA_ERROR(215, CQuorra::ConvertToComplexFloat(Triple(1.5, -4e38, 0.125), false));

    // 0.5 gives 536870912; -3.0 * 2^30 lies below INT32_MIN and clips to it.
    const ZeroOffset z = CQuorra::ConvertToZeroOffset(Pair(0.5, -3.0), true);
    EXPECT_EQ(z.first, 536870912);
    EXPECT_EQ(z.second, -2147483648LL);
    EXPECT_QUORRA_ERROR(213, CQuorra::ConvertToZeroOffset(Pair(0.5, -3.0), false));
}

TEST(ModelConversions, NarrowFormsWidenExactly) {
    // Widening divides by 2^30, which is exact in a double: INT32_MIN gives -2.0 and UINT32_MAX
    // gives 3.9999999990686774.
    EXPECT_EQ(CQuorra::ConvertFromFixedPoint(INT32_MIN), -2.0);
    EXPECT_EQ(CQuorra::ConvertFromFixedPoint(INT32_MAX), 1.9999999990686774);
    EXPECT_EQ(CQuorra::ConvertFromFixedPoint(-805306368), -0.75);
    EXPECT_EQ(CQuorra::ConvertFromFixedPointU(UINT32_MAX), 3.9999999990686774);
    EXPECT_EQ(CQuorra::ConvertFromZeroOffset(ZeroOffset{536870912, -536870912}), Pair(0.5, -0.5));
    EXPECT_EQ(CQuorra::ConvertFromKAtt(KAtt{1073741824, 0.5f}), Pair(1.0, 0.5));
    EXPECT_EQ(CQuorra::ConvertFromUKAtt(UKAtt{3221225472u, 0.25f}), Pair(3.0, 0.25));
    EXPECT_EQ(CQuorra::ConvertFromFKAtt(FKAtt{0.1f, 2.0f}), Pair(0.10000000149011612, 2.0));
    EXPECT_EQ(CQuorra::ConvertFromComplexFloat(ComplexFloat{0.1f, -1.0f, 0.5f}),
              Triple(0.10000000149011612, -1.0, 0.5));
    // A fixed-point value survives the round trip.
    for (std::int32_t n : {INT32_MIN, -1, 0, 1, 322122547, INT32_MAX}) {
        EXPECT_EQ(CQuorra::ConvertToFixedPoint(CQuorra::ConvertFromFixedPoint(n), false), n);
    }
}

TEST(ModelConversions, MonotonicityChecksAxesInTheirFixedOrder) {
    struct Case {
        const char* name;
        std::function<void(CQuorra&)> spoil;
        std::int32_t code;
    };
    // Frequency errors answer 109, temperature errors 110 and level errors 111; each single case
    // spoils one axis of the filled set.
    const std::vector<Case> cases{
        {"abso freqs equal", [](CQuorra& q) { q.SetAbsoFreq(2, 2e6); }, 109},
        {"refl freqs", [](CQuorra& q) { q.SetReflFreq(0, 5e6); }, 109},
        {"temp freqs", [](CQuorra& q) { q.SetTempFreq(1, 3e6); }, 109},
        {"abso levels", [](CQuorra& q) { q.SetAbsoLevel(1, 1e-7); }, 111},
        {"temp levels", [](CQuorra& q) { q.SetTempLevel(0, 0.002); }, 111},
        {"temps", [](CQuorra& q) { q.SetTempTemp(1, 263.0); }, 110},
        {"lin levels of channel 1", [](CQuorra& q) { q.SetLinLevel(1, 1, 0.1); }, 111},
        {"device freqs", [](CQuorra& q) { q.SetSParaFreq(1, 2, 1e9); }, 109},
        // Frequencies first, then the table levels, then temperatures, then the
        // linearity levels and the device frequencies.
        {"temps and abso freqs",
         [](CQuorra& q) {
             // With two axes spoiled at once, the code shows which one the check reports: here
             // frequencies come before temperatures.
             q.SetTempTemp(1, 1);
             q.SetAbsoFreq(0, 9e9);
         },
         109},
        {"temps and lin levels",
         [](CQuorra& q) {
             // Temperatures (110) are reported before linearity levels.
             q.SetTempTemp(1, 1);
             q.SetLinLevel(0, 0, 1);
         },
         110},
        {"lin levels and device freqs",
         [](CQuorra& q) {
             // Linearity levels (111) are reported before the device frequencies.
             q.SetSParaFreq(0, 0, 5e9);
             q.SetLinLevel(0, 0, 1);
         },
         111},
        {"temps and refl levels",
         [](CQuorra& q) {
             // Two new reflection levels are appended as zeros, so the levels do not increase;
             // this 111 comes before the temperatures' 110.
             q.SetReflCalPointNumber(2, 2);
             q.SetTempTemp(1, 1);
         },
         111},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQuorra q = FilledSet();
        c.spoil(q);
        // The dump is taken after spoiling, so the comparison proves the check itself changes
        // nothing.
        const std::string before = CQuorraTestPeer::Dump(q);
        EXPECT_QUORRA_ERROR(c.code, CQuorraTestPeer::CheckMonotonicity(q));
        EXPECT_EQ(CQuorraTestPeer::Dump(q), before);
    }
}

TEST(ModelConversions, MonotonicityPassesShortListsAndNaNPairs) {
    CQuorra q = FilledSet();
    CQuorraTestPeer::CheckMonotonicity(q);
    // An empty set has no pairs to compare and passes.
    CQuorraTestPeer::CheckMonotonicity(CQuorra());
    q.SetAbsoLevel(0, nan);  // NaN, 1e-3: no violation
    q.SetTempLevel(1, nan);
    q.SetLinLevel(0, 1, nan);
    // A NaN on either side of a pair is not a violation, in any of the axes tried.
    CQuorraTestPeer::CheckMonotonicity(q);
    // One frequency leaves the device nothing to compare.
    q.SetSParaFreqNumber(0, 1);
    CQuorraTestPeer::CheckMonotonicity(q);
}

TEST(ModelConversions, RecordsPrintInTheirFixedFormats) {
    const auto text = [](const auto& record) {
        std::ostringstream out;
        out << record;
        return out.str();
    };
    // Fixed-point values print as the widened number with 6 decimals and uncertainties with 4, so
    // 1073741824 prints as 1.000000.
    EXPECT_EQ(text(KAtt{1073741824, 0.5f}), "{1.000000, 0.5000}");
    EXPECT_EQ(text(KAtt{INT32_MIN, 1e10f}), "{-2.000000, 10000000000.0000}");
    EXPECT_EQ(text(UKAtt{3221225472u, 0.25f}), "{3.000000, 0.2500}");
    EXPECT_EQ(text(FKAtt{0.1f, 1.0f}), "{0.100000, 1.0000}");
    // ComplexFloat prints its real and imaginary parts in scientific notation padded to a width,
    // and the uncertainty with 4 plain decimals.
    EXPECT_EQ(text(ComplexFloat{1.5f, -2.25f, 0.125f}), "{  1.5000e+00,  -2.2500e+00, 0.1250}");
}

}  // namespace
