// Defaults, Reinitialize, deep copy and the fixed selector lists.

#include <cmath>
#include <vector>

#include "model_test_support.h"

namespace {

// A default-constructed set: version and revision both read 'x', the clip flags are off, every
// count is zero, ditherSlope reads -1 and the float members read NaN, so an unset value differs
// from a stored zero.
TEST(ModelLifecycle, NewSetIsEmptyWithUnsetFloatsAndLatin1Interface) {
    const CQuorra q;
    EXPECT_EQ(q.GetVersionAndRevision(), std::make_tuple('x', 'x'));
    EXPECT_FALSE(q.GetClipInsteadOfFailForFixedPointConversions());
    EXPECT_FALSE(q.GetClipInsteadOfFailForFloatingPointConversions());
    EXPECT_EQ(q.GetChannelNumber(), 0);
    EXPECT_EQ(q.GetSParaDeviceNumber(), 0);
    EXPECT_EQ(q.GetZeroDefaultConfigNumber(), 0);
    EXPECT_EQ(q.GetMiscNum().ditherSlope, -1);
    EXPECT_TRUE(std::isnan(q.GetMiscNum().refTemperature));
    EXPECT_TRUE(std::isnan(q.GetMiscNum().upperPowerLimit));
    EXPECT_TRUE(std::isnan(q.GetNoise().voltage));
    EXPECT_TRUE(std::isnan(q.GetNoise().cornerFrequency));
    EXPECT_TRUE(std::isnan(q.GetTempOffset()));
    // The global model parameters read as unset until a NaN-free record is given.
    EXPECT_TRUE(std::isnan(q.GetGlobalModelParam().c_k));
    EXPECT_TRUE(q.GetPropertiesFlattened().empty());
    // An empty key addresses the properties node itself, which exists but holds no value, so the
    // read gives "" instead of code 113.
    EXPECT_EQ(q.GetPropertyValue(""), "");
    // Latin-1 interface: the byte 0xE9 goes in and comes back as one byte.
    CQuorra latin;
    latin.SetCalLab(&CMeasurement::Misc, "\xE9");
    EXPECT_EQ(latin.GetCalLab(&CMeasurement::Misc), "\xE9");
}

// Every kind of member is changed before Reinitialize, so one Dump comparison with a fresh CQuorra
// covers them all; Dump also prints the clip flags and charset, so this half holds only because
// this set leaves those at their defaults.
TEST(ModelLifecycle, ReinitializeEqualsNewSetButKeepsClipFlagsAndCharset) {
    CQuorra q = FilledSet();
    q.SetTempOffset(1.5f);
    q.SetMiscNum(MiscNum{7, 1, 2, 3, 4});
    q.SetNoise(Noise{1, 2});
    q.SetSParaCorrDef(CQuorra::sParaCorr_stateLocked);
    q.SetSParaDefaultDevice(1);
    q.SetIntPolyType(3);
    q.SetChannelDependentDitherImplemented(true);
    q.SetExpiryDate("2030");
    q.Reinitialize();
    EXPECT_EQ(CQuorraTestPeer::Dump(q), CQuorraTestPeer::Dump(CQuorra()));

    // The second half sets what Reinitialize keeps (both clip flags and the UTF-8 charset) plus a
    // property, which it drops.
    CQuorra kept;
    kept.SetClipInsteadOfFailForFixedPointConversions(true);
    kept.SetClipInsteadOfFailForFloatingPointConversions(true);
    kept.EnableUtf8Support(true);
    kept.SetPropertyValue("a", "1");
    kept.Reinitialize();
    EXPECT_TRUE(kept.GetClipInsteadOfFailForFixedPointConversions());
    EXPECT_TRUE(kept.GetClipInsteadOfFailForFloatingPointConversions());
    // These two bytes come back unchanged only while the interface still treats text as UTF-8.
    kept.SetCalLab(&CMeasurement::Misc, "\xC3\xA9");
    EXPECT_EQ(kept.GetCalLab(&CMeasurement::Misc), "\xC3\xA9");  // still UTF-8 at the interface
    EXPECT_TRUE(kept.GetPropertiesFlattened().empty());
}

TEST(ModelLifecycle, ReinitializeRestoresAMissingPropertiesNode) {
    CQuorra q;
    // Clearing the raw tree through the peer removes the "properties" child, so setting fails with
    // 114 until Reinitialize rebuilds the node.
    CQuorraTestPeer::Tree(q).clear();
    EXPECT_QUORRA_ERROR(114, q.SetPropertyValue("a", "1"));
    q.Reinitialize();
    q.SetPropertyValue("a", "1");
    EXPECT_EQ(q.GetPropertyValue("a"), "1");
}

TEST(ModelLifecycle, CopiesAreDeepAndIndependent) {
    const CQuorra original = FilledSet();
    // The dump is taken once, before any change, so each later change to a copy or an assignee is
    // checked against the untouched original.
    const std::string before = CQuorraTestPeer::Dump(original);

    CQuorra copy(original);
    EXPECT_EQ(CQuorraTestPeer::Dump(copy), before);
    // The changes reach the property tree, the absolute, S-parameter and linearity tables and a
    // scalar, so storage shared with the original in any of them would show in its dump.
    copy.SetPropertyValue("owner.name", "someone else");
    copy.SetAbsoCF(0, 0, 0, CQuorra::Pair(9, 9));
    copy.SetSParaValue(1, 2, &SParaType::S11, CQuorra::Triple(5, 5, 5));
    copy.SetLinCoeff(1, 1, 2, 42);
    copy.SetChannelNumber(3);
    EXPECT_EQ(CQuorraTestPeer::Dump(original), before);

    CQuorra assigned;
    // The target starts with UTF-8 on, so matching the original's dump shows that assignment also
    // copies the charset.
    assigned.EnableUtf8Support(true);
    assigned = original;
    EXPECT_EQ(CQuorraTestPeer::Dump(assigned), before);  // charset copied too
    assigned.DeleteProperties();
    assigned.SetSParaDeviceNumber(0);
    EXPECT_EQ(CQuorraTestPeer::Dump(original), before);
    EXPECT_EQ(original.GetPropertyValue("owner.name"), "lab 7");

    CQuorra self = FilledSet();
    CQuorra& alias = self;
    // Self-assignment through a reference must leave the contents intact; comparing with 'before'
    // works because FilledSet builds the same contents each time.
    self = alias;
    EXPECT_EQ(CQuorraTestPeer::Dump(self), before);
}

TEST(ModelLifecycle, MeasurementKindsFormOneFixedList) {
    std::vector<std::pair<std::int32_t, std::string>> seen;
    // The walk starts at CMeasurement::first and stops when hasNext() is false, so the Unknown
    // terminator is never collected and the six kinds misc to s-par arrive numbered 0 to 5.
    for (const CMeasurement* m = CMeasurement::first; m->hasNext(); m = m->next()) {
        seen.emplace_back(m->num(), m->txt());
    }
    const std::vector<std::pair<std::int32_t, std::string>> expected{{0, "misc"}, {1, "abs"}, {2, "refl"},
                                                                     {3, "temp"}, {4, "lin"}, {5, "s-par"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(CMeasurement::numberOfMeas, 6);
    EXPECT_FALSE(CMeasurement::Unknown.hasNext());
    EXPECT_EQ(CMeasurement::Unknown.num(), -1);
    EXPECT_STREQ(CMeasurement::Unknown.txt(), "unknown measurement");
    // SPara is the last real kind, and its next() is the Unknown terminator.
    EXPECT_EQ(CMeasurement::SPara.next(), &CMeasurement::Unknown);
}

TEST(ModelLifecycle, SParameterSelectorsFormOneFixedList) {
    std::vector<std::pair<std::int32_t, std::string>> seen;
    // Here next is a data member, not a method; the four selectors S11 to S22 get indexes 0 to 3,
    // and Unknown with index -1 ends the list.
    for (const SParaType* s = SParaType::first; s->hasNext(); s = s->next) {
        seen.emplace_back(s->idx(), s->txt());
    }
    const std::vector<std::pair<std::int32_t, std::string>> expected{
        {0, "S11"}, {1, "S12"}, {2, "S21"}, {3, "S22"}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(SParaType::Unknown.idx(), -1);
    EXPECT_FALSE(SParaType::Unknown.hasNext());
    EXPECT_STREQ(SParaType::Unknown.txt(), "unknown s-parameter");
}

TEST(ModelLifecycle, ConstantsHaveTheirFixedValues) {
    // maxMnemonicLength is the cut applied to device mnemonics, as the S-parameter device test
    // shows with a 200-character input.
    EXPECT_EQ(CQuorra::maxInfoStringLength, 63);
    EXPECT_EQ(CQuorra::maxMnemonicLength, 127);
    EXPECT_EQ(CQuorra::sParaCorr_activeAfterReset, 1);
    EXPECT_EQ(CQuorra::sParaCorr_stateLocked, 2);
    EXPECT_EQ(CQuorra::sParaCorr_deviceLocked, 4);
    // The correction flags are the single bits 1, 2, 4 and the top bit; the top bit is compared as
    // an unsigned value.
    EXPECT_EQ(static_cast<std::uint32_t>(CQuorra::sParaCorr_useFactoryFlags), 0x80000000u);
    EXPECT_EQ(CQuorra::sParaDev_writeProtected, 1);
    EXPECT_EQ(CQuorra::latestQorVersion, '2');
    EXPECT_EQ(CQuorra::latestQorRevision, '4');
}

}  // namespace
