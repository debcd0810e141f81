// Store -> load -> compare over every buffer version, with and without a
// firmware update header in front, and store -> load -> store idempotence.

#include <cmath>
#include <tuple>

#include "loadstore_test_support.h"

namespace {

using lstest::DumpWithoutVersion;
using lstest::PortableSet;
using lstest::Stored;

struct Version {
    char version;
    char revision;                 // asked for
    std::tuple<char, char> found;  // what a load reports
    // Load result with a firmware update header in front: 0 for success,
    // else the code (3.1 and 4.0 readers do not skip the header).
    std::int32_t withHeader;
};

const Version kVersions[] = {
    {'2', 'x', std::make_tuple('2', '4'), 0},
    {'3', '0', std::make_tuple('3', '0'), 0},
    {'3', '1', std::make_tuple('3', '1'), 204},
    {'4', '0', std::make_tuple('4', '0'), 101},
};

TEST(LoadStoreRoundTrip, EveryVersionGivesBackThePortableSet) {
    const CQuorra original = PortableSet();
    for (const Version& v : kVersions) {
        SCOPED_TRACE(std::string("version ") + v.version + v.revision);
        const std::string buffer = Stored(original, v.version, v.revision);
        CQuorra loaded;
        EXPECT_EQ(CQuorraUtil::LoadQorFromBuffer2(loaded, buffer), v.found);
        EXPECT_EQ(DumpWithoutVersion(loaded), DumpWithoutVersion(original));
        EXPECT_EQ(loaded.GetVersionAndRevision(), v.found);

        CQuorra behindHeader;
        const std::string framed = lstest::ArHeader() + buffer;
        if (v.withHeader == 0) {
            EXPECT_EQ(CQuorraUtil::LoadQorFromBuffer2(behindHeader, framed), v.found);
            EXPECT_EQ(DumpWithoutVersion(behindHeader), DumpWithoutVersion(original));
        } else {
            EXPECT_QUORRA_ERROR(v.withHeader, CQuorraUtil::LoadQorFromBuffer2(behindHeader, framed));
        }
    }
}

TEST(LoadStoreRoundTrip, StoreLoadStoreGivesTheSameBytes) {
    for (const CQuorra& original : {PortableSet(), FilledSet()}) {
        for (const Version& v : kVersions) {
            SCOPED_TRACE(std::string("version ") + v.version + v.revision);
            std::string first;
            try {
                first = Stored(original, v.version, v.revision);
            } catch (const MorvaneDLLError& refused) {
                // FilledSet holds what some versions refuse (levels, devices).
                EXPECT_EQ(refused.code, 214);
                continue;
            }
            CQuorra loaded;
            CQuorraUtil::LoadQorFromBuffer2(loaded, first);
            EXPECT_EQ(Stored(loaded, v.version, v.revision), first);
        }
    }
}

// What a 2.x buffer cannot hold comes back in its documented form.
TEST(LoadStoreRoundTrip, Version2LosesOnlyWhatItCannotHold) {
    CQuorra original = PortableSet();
    original.SetSerialNumberInternal("internal 9");
    original.SetNoise(Noise{0.015625f, 1024.0f});
    original.SetChannelDependentDitherImplemented(true);
    original.SetDitherParam(1, 0.5);
    original.SetSParaDefaultDevice(3);
    original.SetSParaDeviceFlags(0, CQuorra::sParaDev_writeProtected);
    original.SetTempOffset(1.5f);

    CQuorra loaded;
    CQuorraUtil::LoadQorFromBuffer2(loaded, Stored(original, '2', 'x'));

    EXPECT_EQ(loaded.GetSerialNumberInternal(), "");
    EXPECT_TRUE(std::isnan(loaded.GetNoise().voltage));
    EXPECT_FALSE(loaded.IsChannelDependentDitherImplemented());
    EXPECT_EQ(loaded.GetSParaDefaultDevice(), 0);
    EXPECT_EQ(loaded.GetSParaDeviceFlags(0), 0);
    EXPECT_EQ(loaded.GetTempOffset(), 1.5f);
    EXPECT_EQ(loaded.GetAbsoCF(2, 0, 1), original.GetAbsoCF(2, 0, 1));
}

// Version 4.0 keeps only the three flag bits of the correction flags and the
// write protection of a device.
TEST(LoadStoreRoundTrip, Version4KeepsOnlyTheFlagsItNames) {
    CQuorra original = PortableSet();
    original.SetSParaCorrDef(CQuorra::sParaCorr_useFactoryFlags | 7);
    original.SetSParaDeviceFlags(0, CQuorra::sParaDev_writeProtected | 0x10);
    CQuorra loaded;
    CQuorraUtil::LoadQorFromBuffer2(loaded, Stored(original, '4', '0'));
    EXPECT_EQ(loaded.GetSParaCorrDef(), 7);
    EXPECT_EQ(loaded.GetSParaDeviceFlags(0), CQuorra::sParaDev_writeProtected);
}

}  // namespace
