// Table access: index checks, the level count rule, resizing, per-channel
// parameters, identity strings and the charset of the text interface.

#include <cmath>
#include <limits>

#include "model/QuorraErrors.h"
#include "model_test_support.h"

namespace {

using Pair = CQuorra::Pair;
using Triple = CQuorra::Triple;
// Float NaN for the diode and global model records, where one NaN field changes what every channel
// reads back.
const float nan = std::numeric_limits<float>::quiet_NaN();

// Every index test refuses with 105 and leaves the set unchanged. The filled
// set has 2 channels, absolute 3 freqs x 2 levels, reflection 2 freqs without
// levels, temperature 2 x 2 x 2, linearity 2 points of degree 2, 1 zero
// configuration and 2 devices of 3 points.
TEST(ModelAccessors, EveryIndexOutOfRangeIsCode105AndChangesNothing) {
    // Each case calls one accessor with an index one past its range, a negative index, or a null
    // or end-marker measurement kind. For example, "abso level 2" fails because the filled set
    // holds levels 0 and 1, and "lin coeff degree + 1" uses coefficient 3 because degree 2 holds
    // coefficients 0 to 2.
    ExpectRefusedWithoutChange(
        105, FilledSet(),
        {
            {"abso freq -1", [](CQuorra& q) { q.GetAbsoFreq(-1); }},
            {"abso freq 3", [](CQuorra& q) { q.SetAbsoFreq(3, 1); }},
            {"abso level 2", [](CQuorra& q) { q.GetAbsoLevel(2); }},
            {"abso cf freq", [](CQuorra& q) { q.SetAbsoCF(3, 0, 0, Pair(1, 1)); }},
            {"abso cf level", [](CQuorra& q) { q.GetAbsoCF(0, 2, 0); }},
            {"abso cf channel", [](CQuorra& q) { q.SetAbsoCF(0, 0, 2, Pair(1, 1)); }},
            {"abso cf negative channel", [](CQuorra& q) { q.GetAbsoCF(0, 0, -1); }},
            {"refl freq", [](CQuorra& q) { q.SetReflFreq(2, 1); }},
            {"refl level 1 without levels", [](CQuorra& q) { q.GetReflCoeff(0, 1); }},
            {"refl coeff freq", [](CQuorra& q) { q.SetReflCoeff(-1, 0, Triple(1, 1, 1)); }},
            {"temp freq", [](CQuorra& q) { q.GetTempFreq(2); }},
            {"temp temp", [](CQuorra& q) { q.SetTempTemp(2, 1); }},
            {"temp level", [](CQuorra& q) { q.GetTempLevel(-1); }},
            {"temp cf freq", [](CQuorra& q) { q.SetTempCF(2, 0, 0, 0, Pair(1, 1)); }},
            {"temp cf temp", [](CQuorra& q) { q.GetTempCF(0, 2, 0, 0); }},
            {"temp cf channel", [](CQuorra& q) { q.SetTempCF(0, 0, 2, 0, Pair(1, 1)); }},
            {"temp cf level", [](CQuorra& q) { q.GetTempCF(0, 0, 0, 2); }},
            {"zero config", [](CQuorra& q) { q.SetZeroDefault(1, 0, Pair(1, 1)); }},
            {"zero channel", [](CQuorra& q) { q.GetZeroDefault(0, 2); }},
            {"diode channel", [](CQuorra& q) { q.SetDiodeParam(2, DiodeParam{}); }},
            {"model channel", [](CQuorra& q) { q.GetPerChannelModelParam(-1); }},
            {"dither channel", [](CQuorra& q) { q.SetDitherParam(2, 1); }},
            {"lin channel", [](CQuorra& q) { q.SetLinLevel(2, 0, 1); }},
            {"lin point", [](CQuorra& q) { q.GetLinSigma(0, 2); }},
            {"lin coeff degree + 1", [](CQuorra& q) { q.SetLinCoeff(0, 0, 3, 1); }},
            {"lin coeff negative", [](CQuorra& q) { q.GetLinCoeff(0, 0, -1); }},
            {"lin level index channel", [](CQuorra& q) { q.GetLinLevelIndex(2, 0.5); }},
            {"cal date null kind", [](CQuorra& q) { q.SetCalDate(nullptr, "x"); }},
            {"cal lab end marker", [](CQuorra& q) { q.GetCalLab(&CMeasurement::Unknown); }},
            {"cal eng end marker", [](CQuorra& q) { q.SetCalEng(&CMeasurement::Unknown, "x"); }},
            {"negative channel count", [](CQuorra& q) { q.SetChannelNumber(-1); }},
            {"negative degree", [](CQuorra& q) { q.SetIntPolyDegree(-1); }},
            {"negative zero configurations", [](CQuorra& q) { q.SetZeroDefaultConfigNumber(-1); }},
        });
}

TEST(ModelAccessors, LevelIndependentTablesAcceptLevelZeroButHaveNoStoredLevel) {
    // Both orders of sizing the channels and the absolute table are tried, so the correction
    // factors must end up sized for one channel whichever setter runs last.
    for (bool channelsFirst : {true, false}) {
        CQuorra q;
        if (channelsFirst) q.SetChannelNumber(1);
        q.SetAbsoCalPointNumber(1, 0);
        if (!channelsFirst) q.SetChannelNumber(1);
        // A level count of 0 marks a table without levels, yet the correction factors still take
        // level index 0 as their single slot.
        EXPECT_EQ(q.GetAbsoLevelNumber(), 0);
        q.SetAbsoCF(0, 0, 0, Pair(1.25, 0.5));
        EXPECT_EQ(q.GetAbsoCF(0, 0, 0), Pair(1.25, 0.5));
        // Level 0 passes the count rule, but there is no level to read or write.
        EXPECT_QUORRA_ERROR(105, q.GetAbsoLevel(0));
        EXPECT_QUORRA_ERROR(105, q.SetAbsoLevel(0, 1.0));
    }
    // The reflection table follows the same rule: coefficients at level 0 work with a level count
    // of 0, while the level list itself stays empty.
    CQuorra refl;
    refl.SetReflCalPointNumber(2, 0);
    refl.SetReflCoeff(1, 0, Triple(0.5, -0.5, 0.1));
    EXPECT_EQ(refl.GetReflCoeff(1, 0), Triple(0.5, -0.5, 0.1));
    EXPECT_EQ(refl.GetReflLevelNumber(), 0);
    EXPECT_QUORRA_ERROR(105, refl.GetReflLevel(0));
    EXPECT_QUORRA_ERROR(105, refl.SetReflLevel(0, 1.0));

    // The temperature table has no such rule.
    CQuorra temp;
    temp.SetChannelNumber(1);
    temp.SetTempCalPointNumber(1, 1, 0);
    // Here a level count of 0 leaves no level slot at all, so even the first cell is refused.
    EXPECT_QUORRA_ERROR(105, temp.GetTempCF(0, 0, 0, 0));
}

// Each negative count here must leave the dump byte for byte as it was, instead of being refused.
TEST(ModelAccessors, NegativeCountsAreIgnoredWhereTheyAreNotRefused) {
    CQuorra q = FilledSet();
    const std::string before = CQuorraTestPeer::Dump(q);
    q.SetLinCalPointNumber(-1);
    q.SetAbsoCalPointNumber(-1, 3);
    q.SetAbsoCalPointNumber(3, -1);
    q.SetReflCalPointNumber(1, -1);
    q.SetTempCalPointNumber(1, 1, -1);
    q.SetSParaDeviceNumber(-2);
    q.SetSParaFreqNumber(0, -1);
    EXPECT_EQ(CQuorraTestPeer::Dump(q), before);
    // Device 2 is past the two devices of the filled set, so the index check answers 105 before
    // the negative count could be ignored.
    EXPECT_QUORRA_ERROR(105, q.SetSParaFreqNumber(2, -1));  // the device is tested first
}

TEST(ModelAccessors, ResizingKeepsLeadingEntriesAndAppendsZeros) {
    CQuorra q = FilledSet();
    // Growing to three channels appends a zeroed channel 2, while channels 0 and 1 keep their
    // values, as the absolute factor at frequency 2, level 1, channel 1 shows.
    q.SetChannelNumber(3);
    EXPECT_EQ(q.GetAbsoCF(2, 1, 1), Pair(2.11, 0.5));
    EXPECT_EQ(q.GetAbsoCF(2, 1, 2), Pair(0, 0));
    EXPECT_EQ(q.GetTempCF(1, 1, 2, 1), Pair(0, 0));
    EXPECT_EQ(q.GetTempCF(1, 1, 1, 1), Pair(4, 0.25));
    EXPECT_EQ(q.GetZeroDefault(0, 2), Pair(0, 0));
    EXPECT_EQ(q.GetDitherParam(2), 0.0);
    EXPECT_EQ(q.GetLinLevel(2, 1), 0.0);
    EXPECT_EQ(q.GetLinCoeff(2, 1, 2), 0.0);
    EXPECT_EQ(q.GetDiodeParam(2).c_j, 0.0f);
    EXPECT_EQ(q.GetPerChannelModelParam(2).r_a, 0.0f);
    EXPECT_EQ(q.GetLinCoeff(1, 1, 2), 11.2);

    // With 4 frequencies and 1 level, frequency 3 is appended as 0, level 0 and its factors are
    // kept, and level 1 is gone, so reading it answers 105.
    q.SetAbsoCalPointNumber(4, 1);
    EXPECT_EQ(q.GetAbsoFreq(2), 3e6);
    EXPECT_EQ(q.GetAbsoFreq(3), 0.0);
    EXPECT_EQ(q.GetAbsoLevel(0), 1e-6);
    EXPECT_EQ(q.GetAbsoCF(1, 0, 1), Pair(1.01, 0.5));
    EXPECT_EQ(q.GetAbsoCF(3, 0, 2), Pair(0, 0));
    EXPECT_QUORRA_ERROR(105, q.GetAbsoCF(0, 1, 0));

    // With 2 frequencies, 3 temperatures and 1 level, temperature 1 keeps 293 and its factors, and
    // temperature 2 comes in zeroed.
    q.SetTempCalPointNumber(2, 3, 1);
    EXPECT_EQ(q.GetTempTemp(1), 293.0);
    EXPECT_EQ(q.GetTempCF(1, 1, 1, 0), Pair(3, 0.25));
    EXPECT_EQ(q.GetTempCF(1, 2, 2, 0), Pair(0, 0));

    // Degree 4 gives five coefficients per point instead of three; coefficients 0 to 2 are kept
    // and 3 and 4 read 0.
    q.SetIntPolyDegree(4);
    EXPECT_EQ(q.GetLinCoeff(1, 1, 2), 11.2);
    EXPECT_EQ(q.GetLinCoeff(1, 1, 4), 0.0);
    // A third linearity point is appended with zero level, sigma and coefficients.
    q.SetLinCalPointNumber(3);
    EXPECT_EQ(q.GetLinLevel(0, 1), 0.2);
    EXPECT_EQ(q.GetLinCoeff(0, 2, 4), 0.0);
    EXPECT_EQ(q.GetLinSigma(0, 2), 0.0);
    // Degree 0 leaves only coefficient 0, which keeps its old value; coefficient 1 is refused.
    q.SetIntPolyDegree(0);
    EXPECT_QUORRA_ERROR(105, q.GetLinCoeff(0, 0, 1));
    EXPECT_EQ(q.GetLinCoeff(1, 1, 0), 11.0);

    // A second zero configuration is appended with zero pairs; configuration 0 keeps its values.
    q.SetZeroDefaultConfigNumber(2);
    EXPECT_EQ(q.GetZeroDefault(1, 2), Pair(0, 0));
    EXPECT_EQ(q.GetZeroDefault(0, 1), Pair(-0.5, 0.5));

    // Shrinking to one channel drops channels 1 and 2 and keeps channel 0's entries.
    q.SetChannelNumber(1);
    EXPECT_QUORRA_ERROR(105, q.GetDitherParam(1));
    EXPECT_EQ(q.GetAbsoCF(0, 0, 0), Pair(0, 0.5));
}

TEST(ModelAccessors, NewTemperatureChannelHoldsOnePairPerLevel) {
    CQuorra q;
    // The temperature table gets 3 levels while the set still has no channels, so adding channels
    // must size each new channel's cells by that level count.
    q.SetTempCalPointNumber(1, 1, 3);
    q.SetChannelNumber(2);
    for (std::int32_t l = 0; l < 3; ++l) {
        EXPECT_EQ(q.GetTempCF(0, 0, 1, l), Pair(0, 0));
    }
    EXPECT_QUORRA_ERROR(105, q.GetTempCF(0, 0, 1, 3));
}

TEST(ModelAccessors, DiodeParametersReadAsUnsetWhileAnyChannelHoldsNaN) {
    CQuorra q;
    q.SetChannelNumber(2);
    // A channel whose record was never set reads back as NaN.
    EXPECT_TRUE(std::isnan(q.GetDiodeParam(0).r_null_ref));  // never set
    const DiodeParam good{1, 2, 3, 4, 5, 6, 7, 8};
    q.SetDiodeParam(0, good);
    q.SetDiodeParam(1, good);
    EXPECT_EQ(q.GetDiodeParam(1).c_j, 8.0f);
    DiodeParam withNaN = good;
    withNaN.tc_r_null = nan;
    // One NaN field in channel 1 makes every field of every channel read back as NaN, not only the
    // record that holds it.
    q.SetDiodeParam(1, withNaN);
    for (std::int32_t c = 0; c < 2; ++c) {
        const DiodeParam& p = q.GetDiodeParam(c);
        for (float f :
             {p.r_null_ref, p.r_ser_ref, p.n_ref, p.a_therm, p.tc_r_null, p.c_therm, p.d_therm, p.c_j}) {
            EXPECT_TRUE(std::isnan(f));
        }
    }
    q.SetDiodeParam(0, good);  // channel 1 still holds the NaN
    EXPECT_TRUE(std::isnan(q.GetDiodeParam(0).n_ref));
    DiodeParam withInfinity = good;
    withInfinity.c_j = std::numeric_limits<float>::infinity();
    // Once no channel holds a NaN, every channel reads its own stored record again.
    q.SetDiodeParam(1, withInfinity);  // an infinity is not NaN
    EXPECT_EQ(q.GetDiodeParam(0).n_ref, 3.0f);
    EXPECT_TRUE(std::isinf(q.GetDiodeParam(1).c_j));
}

TEST(ModelAccessors, ModelParametersFollowTheGlobalRecordOnly) {
    CQuorra q;
    q.SetChannelNumber(1);
    q.SetPerChannelModelParam(0, PerChannelModelParam{1, 2, 3, 4, 5});
    // Per-channel values read as NaN until a global record is set, even though they were stored.
    EXPECT_TRUE(std::isnan(q.GetPerChannelModelParam(0).c_a));
    q.SetGlobalModelParam(GlobalModelParam{1, 2, 3});
    EXPECT_EQ(q.GetPerChannelModelParam(0).r_b, 5.0f);
    EXPECT_EQ(q.GetGlobalModelParam().b_lin, 3.0f);
    // A NaN in the global record hides the per-channel values again.
    q.SetGlobalModelParam(GlobalModelParam{1, nan, 3});
    EXPECT_TRUE(std::isnan(q.GetGlobalModelParam().c_k));
    EXPECT_TRUE(std::isnan(q.GetPerChannelModelParam(0).c_a));
}

TEST(ModelAccessors, IndexSearchFindsTheLastEntryAtOrBelow) {
    CQuorra q;
    EXPECT_EQ(q.GetAbsoFreqIndex(1.0), -1);  // empty list
    q.SetAbsoCalPointNumber(3, 0);
    q.SetAbsoFreq(0, 1);
    q.SetAbsoFreq(1, 2);
    q.SetAbsoFreq(2, 4);
    // Worked cases on the list 1, 2, 4: 3 gives 1 since 2 is the last entry at or below it, 0.5
    // gives -1 as it lies below the first entry, and NaN gives the last index, 2.
    const std::vector<std::pair<double, std::int32_t>> cases{{0.5, -1}, {1, 0}, {2, 1},           {3, 1},
                                                             {4, 2},    {9, 2}, {std::nan(""), 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(q.GetAbsoFreqIndex(c.first), c.second) << c.first;
    }
    CQuorra f = FilledSet();
    EXPECT_EQ(f.GetAbsoLevelIndex(1e-4), 0);
    EXPECT_EQ(f.GetReflFreqIndex(5e6), 1);
    // The filled reflection table has no levels, so no entry is at or below 1.0.
    EXPECT_EQ(f.GetReflLevelIndex(1.0), -1);
    EXPECT_EQ(f.GetLinLevelIndex(1, 0.15), 0);
    // Only device 1's frequencies are searched; 2.5e9 lands on index 1.
    EXPECT_EQ(f.GetSParaFreqIndex(1, 2.5e9), 1);
    EXPECT_QUORRA_ERROR(105, f.GetSParaFreqIndex(2, 1.0));
}

TEST(ModelAccessors, IdentityStringsAreCutTo63BytesAndKeptUnchanged) {
    CQuorra q;
    // The identity strings ignore the UTF-8 switch: they are only cut to 63 bytes, never
    // converted.
    q.EnableUtf8Support(true);
    const std::string seventy(70, 'n');
    q.SetSensorName(seventy);
    EXPECT_EQ(q.GetSensorName(), std::string(63, 'n'));
    q.SetSerialNumber("\xE9\xFF");  // not UTF-8, stored as given
    EXPECT_EQ(q.GetSerialNumber(), "\xE9\xFF");
    q.SetStockNumber("1234.5678.02");
    q.SetAttribute("attr");
    q.SetSerialNumberInternal(seventy);
    EXPECT_EQ(q.GetStockNumber(), "1234.5678.02");
    EXPECT_EQ(q.GetAttribute(), "attr");
    // The internal serial number gets the same 63-byte cut as the sensor name.
    EXPECT_EQ(q.GetSerialNumberInternal().size(), 63u);
}

TEST(ModelAccessors, CalibrationTextsAreHeldInUtf8AndConvertedAtTheInterface) {
    CQuorra q;
    // With UTF-8 support off, text goes in and out as ISO-8859-1, so the byte E9 comes back
    // unchanged.
    q.SetCalLab(&CMeasurement::Temp, "Caf\xE9");
    EXPECT_EQ(q.GetCalLab(&CMeasurement::Temp), "Caf\xE9");
    q.EnableUtf8Support(true);
    // Turning UTF-8 support on gives the two-byte UTF-8 sequence for the same character.
    EXPECT_EQ(q.GetCalLab(&CMeasurement::Temp), "Caf\xC3\xA9");
    // A character ISO-8859-1 cannot hold is skipped on the way out.
    q.SetCalEng(&CMeasurement::Lin,
                "A\xE2\x82\xAC"
                "B");  // A, euro sign, B
    q.EnableUtf8Support(false);
    EXPECT_EQ(q.GetCalEng(&CMeasurement::Lin), "AB");

    // The cut to 63 bytes comes before the conversion.
    q.SetCertificateNo(std::string(63, '\xE9') + "tail");
    q.EnableUtf8Support(true);
    std::string utf8;
    for (int i = 0; i < 63; ++i) utf8 += "\xC3\xA9";
    // The 67 input bytes are cut to 63 Latin-1 characters first, which then read back as 126 UTF-8
    // bytes, so the read form may exceed 63 bytes.
    EXPECT_EQ(q.GetCertificateNo(), utf8);
    q.SetExpiryDate("2031-12-31");
    EXPECT_EQ(q.GetExpiryDate(), "2031-12-31");
    q.SetCalDate(&CMeasurement::SPara, std::string(70, '1'));
    // Dates follow the same 63-byte cut as the other calibration texts.
    EXPECT_EQ(q.GetCalDate(&CMeasurement::SPara), std::string(63, '1'));
    EXPECT_EQ(q.GetCalDate(&CMeasurement::Misc), "");
}

TEST(ModelAccessors, PlainFieldsStoreWhatTheyAreGiven) {
    CQuorra q;
    // These setters check nothing: a negative default device is stored and read back as given.
    q.SetSParaDefaultDevice(-1);
    EXPECT_EQ(q.GetSParaDefaultDevice(), -1);
    q.SetSParaCorrDef(CQuorra::sParaCorr_useFactoryFlags | CQuorra::sParaCorr_activeAfterReset);
    // The cast to unsigned makes the combined flags, including the top bit, compare as 0x80000001.
    EXPECT_EQ(static_cast<std::uint32_t>(q.GetSParaCorrDef()), 0x80000001u);
    q.SetMiscNum(MiscNum{5, 300, 1e9f, 1e-9f, 0.1f});
    EXPECT_EQ(q.GetMiscNum().refFrequency, 1e9f);
    q.SetNoise(Noise{1e-6f, 100});
    EXPECT_EQ(q.GetNoise().cornerFrequency, 100.0f);
    q.SetTempOffset(-2.5f);
    EXPECT_EQ(q.GetTempOffset(), -2.5f);
    q.SetIntPolyType(7);
    EXPECT_EQ(q.GetIntPolyType(), 7);
    q.SetChannelDependentDitherImplemented(true);
    EXPECT_TRUE(q.IsChannelDependentDitherImplemented());
    q.SetClipInsteadOfFailForFixedPointConversions(true);
    EXPECT_TRUE(q.GetClipInsteadOfFailForFixedPointConversions());
    // The fixed-point and floating-point clip flags are separate; setting one leaves the other
    // false.
    EXPECT_FALSE(q.GetClipInsteadOfFailForFloatingPointConversions());
}

// The allocating setters run their work through this translation; an
// exhausted heap cannot be provoked under the sanitizers, so it is fed in.
TEST(ModelAccessors, HeapExhaustionIsReportedAsCode101) {
    // Both bad_alloc and length_error become code 101, while a normal result passes through
    // unchanged.
    EXPECT_QUORRA_ERROR(101, quorra_error::ReportingHeapExhaustion([]() -> int { throw std::bad_alloc(); }));
    EXPECT_QUORRA_ERROR(101,
                        quorra_error::ReportingHeapExhaustion([]() -> int { throw std::length_error("n"); }));
    EXPECT_EQ(quorra_error::ReportingHeapExhaustion([] { return 7; }), 7);
}

}  // namespace
