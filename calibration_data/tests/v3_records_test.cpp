// Record payloads of version 3 buffers: which records a writer stores, the
// identity fields, padding, the tables' special cases and the writer's
// refusals. Buffers are assembled here from the byte layout.

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "v3_test_support.h"

using namespace v3test;

namespace {

// Builds a record 0 payload: three padded texts in the order name, stock field, serial field.
std::string SensorId(const std::string& name, const std::string& stock, const std::string& serial) {
    return Padded(name) + Padded(stock) + Padded(serial);
}

// Absolute record with one frequency and the given channels, values 0.5.
std::string Abso(std::int32_t channels) {
    // Layout: frequency count 1, channel count, the frequency, then one fixed-point value and one
    // float per channel. Parsing this record gives the set its channel count.
    std::string out = I32(1) + I32(channels) + F32(1e6f);
    for (std::int32_t c = 0; c < channels; ++c) out += Fixed(0.5) + F32(0.0f);
    return out;
}

// Reflection payload with one frequency, no levels and a single coefficient triple (0.5, 0, 0).
std::string Refl() { return I32(1) + I32(0) + F32(1e6f) + F32(0.5f) + F32(0) + F32(0); }

}  // namespace

// A new set still gets record 90, and version 3.1 always adds the XML record 130, which version
// 3.0 writes only once a user property exists. Record 11 appears as soon as an expiry date or a
// certificate number is set.
TEST(V3Records, AWriterStoresOnlyTheRecordsThatHoldSomething) {
    struct Case {
        const char* what;
        std::function<void(CQuorra&)> change;
        std::vector<std::int32_t> tags30, tags31;
    } cases[] = {
        {"new set", [](CQuorra&) {}, {0, 10, 90}, {90, 130}},
        {"expiry date", [](CQuorra& q) { q.SetExpiryDate("2030"); }, {0, 10, 11, 90}, {90, 130}},
        {"certificate", [](CQuorra& q) { q.SetCertificateNo("C"); }, {0, 10, 11, 90}, {90, 130}},
        {"user property", [](CQuorra& q) { q.SetPropertyValue("k", "v"); }, {0, 10, 90, 130}, {90, 130}},
        {"scalar parts without channels",
         [](CQuorra& q) {
             // With no channels, these scalar parts produce no record of their own, as the
             // expected tags of this case show.
             q.SetNoise(Noise{1, 2});
             q.SetMiscNum(MiscNum{0, 1, 2, 3, 4});
             q.SetChannelDependentDitherImplemented(true);
         },
         {0, 10, 90},
         {90, 130}},
        {"full set",
         [](CQuorra& q) { q = FullSet(); },
         {0, 10, 11, 20, 30, 120, 40, 100, 110, 50, 60, 70, 80, 90, 130},
         {51, 60, 71, 81, 90, 130}},
        {"full set without temperature levels",
         [](CQuorra& q) { q = FullSet(), q.SetTempCalPointNumber(2, 2, 0); },
         {0, 10, 11, 20, 30, 120, 40, 100, 110, 50, 60, 80, 90, 130},
         {51, 60, 81, 90, 130}},
        {"full set without reference temperature",
         [](CQuorra& q) {
             // A NaN reference temperature removes record 40 from version 3.0 and the t_ref
             // element from the XML of version 3.1.
             q = FullSet(), q.SetMiscNum(MiscNum{7, std::nanf(""), 1e6f, 0.1f, 1.0f});
         },
         {0, 10, 11, 20, 30, 120, 100, 110, 50, 60, 70, 80, 90, 130},
         {51, 60, 71, 81, 90, 130}},
    };
    // The lists give chain order, not sorted order: a full 3.0 set writes 120 right after 30 and
    // writes 100 and 110 before 50.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorra set;
        c.change(set);
        EXPECT_EQ(ChainTags(Formatted30(set)), c.tags30);
        EXPECT_EQ(ChainTags(Formatted31(set)), c.tags31);
        // The XML part of version 3.1 holds the miscellaneous numbers under the
        // same condition as record 40.
        const bool misc = std::find(c.tags30.begin(), c.tags30.end(), 40) != c.tags30.end();
        EXPECT_EQ(Formatted31(set).find("<t_ref>") != std::string::npos, misc);
    }
}

// Padded always appends at least one NUL. A 4-character name takes 8 bytes, and a 63-character
// name takes 64.
TEST(V3Records, TextsArePaddedToTheNextMultipleOfFour) {
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 4}, {3, 4}, {4, 8}, {5, 8}, {63, 64}};
    for (const auto& c : cases) {
        CQuorra set;
        set.SetSensorName(std::string(c.first, 'n'));
        const std::string buffer = Formatted30(set);
        // Record 0: tag, next, name, then the empty stock and serial fields.
        EXPECT_EQ(static_cast<std::size_t>(ReadI32(buffer, 24)) - 28 - 8, c.second) << c.first;
    }
}

// The field splits only at the exact form " >>x<<". A missing closing "<<" or a missing space
// before ">>" leaves the whole text as the main part. Text after "<<" is dropped, and an earlier
// "<<" does not count.
TEST(V3Records, IdentityFieldsSplitAtTheMarkers) {
    struct Case {
        std::string field, main, extra;
    } cases[] = {
        {"K-100 >>B7<<", "K-100", "B7"}, {"K-100", "K-100", ""},   {"X >>A<<tail", "X", "A"},
        {"X >>A", "X >>A", ""},          {"X>>A<<", "X>>A<<", ""}, {"X >><<", "X", ""},
        {"a << b >>c<<", "a << b", "c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        CQuorra set;
        // The same text goes into the stock and serial fields, so both split identically.
        set.ParseBuffer_3_0(BuildBuffer('0', {{0, SensorId("n", c.field, c.field)}}));
        EXPECT_EQ(set.GetStockNumber(), c.main);
        EXPECT_EQ(set.GetAttribute(), c.extra);
        EXPECT_EQ(set.GetSerialNumber(), c.main);
        EXPECT_EQ(set.GetSerialNumberInternal(), c.extra);
    }
}

// Parsing replaces the whole set rather than merging into it. Each value of FullSet falls back to
// its default, and the defaults are a dither slope of -1 and NaN for the reference temperature and
// noise voltage.
TEST(V3Records, AbsentRecordsLeaveTheDefaults) {
    CQuorra set = FullSet();
    set.ParseBuffer_3_0(BuildBuffer('0', {{0, SensorId("only", "", "")}}));
    EXPECT_EQ(set.GetSensorName(), "only");
    EXPECT_EQ(set.GetChannelNumber(), 0);
    EXPECT_EQ(set.GetMiscNum().ditherSlope, -1);
    EXPECT_TRUE(std::isnan(set.GetMiscNum().refTemperature));
    EXPECT_TRUE(std::isnan(set.GetNoise().voltage));
    EXPECT_EQ(set.GetSParaDeviceNumber(), 0);
    EXPECT_TRUE(set.GetPropertiesFlattened().empty());
    EXPECT_EQ(set.GetCalDate(&CMeasurement::Misc), "");
}

TEST(V3Records, UnknownAndOtherRevisionTagsAreSkipped) {
    const std::string name = SensorId("kept", "", "");
    CQuorra set;
    // Tags 51 and 71 belong to version 3.1 and 55 to none. The 1-byte payload "x" is not padded,
    // and the walk still reaches record 0 because it follows the next offsets.
    set.ParseBuffer_3_0(BuildBuffer('0', {{55, "junk"}, {51, "x"}, {71, ""}, {0, name}}));
    EXPECT_EQ(set.GetSensorName(), "kept");

    const std::string xml =
        "<?xml version=\"1.0\"?>\n<properties><sensor_id><name>xml</name></sensor_id>"
        "<cal_info><misc/><abs/><refl/><temp/><lin/><s-par/></cal_info></properties>";
    // In version 3.1 the XML identity wins over record 0, even though record 0 comes first in the
    // chain. Empty cal_info elements leave zero channels.
    set.ParseBuffer_3_1(BuildBuffer('1', {{50, "junk"}, {70, ""}, {0, name}, {130, Padded(xml)}}));
    EXPECT_EQ(set.GetSensorName(), "xml");
    EXPECT_EQ(set.GetChannelNumber(), 0);
}

TEST(V3Records, ReflectionWithoutLevelsHoldsOneCoefficientPerFrequency) {
    // Layout: frequency count 2, level count 0, two frequencies, then one triple per frequency.
    // With no levels the second triple, (-0.5, 0, 0), belongs to frequency index 1.
    const std::string noLevels = I32(2) + I32(0) + F32(1e6f) + F32(2e6f) + F32(0.5f) + F32(0.25f) +
                                 F32(0.125f) + F32(-0.5f) + F32(0) + F32(0);
    // With one frequency and two levels (0.5 and 1.0), the triples run per level, so (-0.5, 0, 0)
    // lands at frequency 0, level 1.
    const std::string twoLevels = I32(1) + I32(2) + F32(1e6f) + F32(0.5f) + F32(1.0f) + F32(0.5f) +
                                  F32(0.25f) + F32(0.125f) + F32(-0.5f) + F32(0) + F32(0);
    CQuorra set;
    set.ParseBuffer_3_0(BuildBuffer('0', {{60, noLevels}}));
    EXPECT_EQ(set.GetReflLevelNumber(), 0);
    EXPECT_EQ(set.GetReflCoeff(1, 0), CQuorra::Triple(-0.5, 0, 0));
    set.ParseBuffer_3_0(BuildBuffer('0', {{60, twoLevels}}));
    EXPECT_EQ(set.GetReflLevelNumber(), 2);
    EXPECT_EQ(set.GetReflLevel(1), 1.0);
    EXPECT_EQ(set.GetReflCoeff(0, 1), CQuorra::Triple(-0.5, 0, 0));
}

TEST(V3Records, DitherChannelsBeyondTheRecordGetRawMinusOne) {
    CQuorra set;
    // The dither record holds a count of 2 and two fixed-point values, and the absolute record
    // then sets 3 channels. Channel 2 gets the raw value -1, that is -1 / 2^30 = -2^-30, even
    // though the dither record comes first in the chain.
    set.ParseBuffer_3_0(BuildBuffer('0', {{110, I32(2) + Fixed(0.25) + Fixed(-0.5)}, {50, Abso(3)}}));
    EXPECT_TRUE(set.IsChannelDependentDitherImplemented());
    EXPECT_EQ(set.GetDitherParam(1), -0.5);
    EXPECT_EQ(set.GetDitherParam(2), -std::ldexp(1.0, -30));
}

TEST(V3Records, ChannelCountsOfTheTablesMustAgreeWithTheAbsoluteRecord) {
    // A zero-offset pair as it appears in a table payload: two fixed-point values.
    const std::string zeroPairs = Fixed(0.5) + Fixed(0.25);
    struct Case {
        const char* what;
        std::int32_t tag;
        std::string payload;
        bool accepted;
    } cases[] = {
        {"zero offsets without channels or configurations", 20, I32(0) + I32(0), true},
        {"zero offsets with 3 channels", 20, I32(1) + I32(3) + zeroPairs + zeroPairs + zeroPairs, false},
        // A configuration with fewer pairs than the set has channels.
        {"zero offsets announcing a configuration without pairs", 20, I32(1) + I32(0), false},
        {"zero offsets with 1 channel", 20, I32(1) + I32(1) + zeroPairs, false},
        {"diode parameters of 1 channel", 30, I32(1) + std::string(32, '\0'), false},
        {"model parameters of 3 channels", 120, I32(3) + std::string(72, '\0'), false},
        {"temperature table without frequencies", 70,
         I32(0) + I32(1) + I32(1) + I32(5) + F32(300) + Fixed(0.5), true},
        {"temperature table of 1 channel", 70,
         I32(1) + I32(1) + I32(1) + I32(1) + F32(1e6f) + F32(300) + Fixed(0.5) + Fixed(1.0) + F32(0), false},
        {"linearity without points", 80, I32(0) + I32(0) + I32(0) + I32(3), true},
        {"linearity of 1 channel", 80, I32(0) + I32(0) + I32(1) + I32(1) + Fixed(0.5) + Fixed(0.25) + F32(0),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorra set;
        // Every case shares the absolute record with 2 channels and a reflection record, and only
        // the third record varies.
        const std::string buffer = BuildBuffer('0', {{50, Abso(2)}, {60, Refl()}, {c.tag, c.payload}});
        if (c.accepted) {
            EXPECT_NO_THROW(set.ParseBuffer_3_0(buffer));
            EXPECT_EQ(set.GetChannelNumber(), 2);
        } else {
            EXPECT_QUORRA_ERROR(201, set.ParseBuffer_3_0(buffer));
        }
    }
}

TEST(V3Records, ADeviceWithoutFrequenciesReadsButCannotBeWrittenAgain) {
    // A device table with one device of zero frequencies and the mnemonic "empty".
    const std::string devices =
        I32(0) + I32(1) + I32(0) + I32(1) + F32(0) + F32(0) + I32(0) + Padded("empty");
    CQuorra set;
    set.ParseBuffer_3_0(BuildBuffer('0', {{90, devices}}));
    ASSERT_EQ(set.GetSParaDeviceNumber(), 1);
    EXPECT_EQ(set.GetSParaFreqNumber(0), 0);
    EXPECT_EQ(set.GetSPDMnemonic(0), "empty");
    // The same set parses, but the writer refuses it with 211, the code the writer-refusal test
    // also expects for a device without frequencies.
    EXPECT_QUORRA_ERROR(211, Formatted30(set));
}

TEST(V3Records, PropertiesThatAreNotXmlAreDropped) {
    const std::string buffer30 = BuildBuffer('0', {{130, Padded("not <xml")}});
    CQuorra set;
    set.SetPropertyValue("old", "1");
    // An unreadable properties record clears the properties, including the one set before the
    // parse.
    set.ParseBuffer_3_0(buffer30);
    EXPECT_TRUE(set.GetPropertiesFlattened().empty());
    // Version 3.1 needs the identity in the XML record.
    EXPECT_QUORRA_ERROR(113, set.ParseBuffer_3_1(BuildBuffer('1', {{130, Padded("not <xml")}})));
}

// With UTF-8 support on, these texts are converted to ISO-8859-1 on writing and back to UTF-8 on
// reading. A character with no ISO-8859-1 code is dropped, and the space before it stays.
TEST(V3Records, ExpiryDateAndCertificateSurviveARoundTripInIso88591) {
    CQuorra set;
    set.EnableUtf8Support(true);
    set.SetExpiryDate("31.12.2030 \xC3\xA0 midi");
    set.SetCertificateNo("N\xC2\xBA 17 \xE2\x82\xAC");  // the euro sign has no ISO-8859-1 code
    const std::string buffer = Formatted30(set);
    // Expiry date and certificate number lie next to each other, each padded separately, in this
    // order.
    EXPECT_NE(buffer.find(Padded("31.12.2030 \xE0 midi") + Padded("N\xBA 17 ")), std::string::npos);
    CQuorra read;
    read.EnableUtf8Support(true);
    read.ParseBuffer_3_0(buffer);
    EXPECT_EQ(read.GetExpiryDate(), "31.12.2030 \xC3\xA0 midi");
    EXPECT_EQ(read.GetCertificateNo(), "N\xC2\xBA 17 ");
}

// The version 3 writers refuse with one code per limit. The temperature offset and absolute levels
// give 214. A repeated frequency gives 109, since the third frequency equals the second (1e9) and
// must be strictly greater. 1e39 exceeds the float range and gives 215. Both versions refuse every
// case.
TEST(V3Records, AWriterRefusesWhatVersion3CannotHold) {
    const double huge = 1e39;
    struct Case {
        const char* what;
        std::function<void(CQuorra&)> change;
        std::int32_t code;
    } cases[] = {
        {"temperature offset", [](CQuorra& q) { q.SetTempOffset(1.5f); }, 214},
        {"absolute levels", [](CQuorra& q) { q.SetAbsoCalPointNumber(3, 1); }, 214},
        {"absolute frequencies not increasing", [](CQuorra& q) { q.SetAbsoFreq(2, 1e9); }, 109},
        {"channels without absolute frequencies", [](CQuorra& q) { q.SetAbsoCalPointNumber(0, 0); }, 209},
        {"channels without reflection frequencies", [](CQuorra& q) { q.SetReflCalPointNumber(0, 0); }, 210},
        {"device without frequencies", [](CQuorra& q) { q.SetSParaFreqNumber(1, 0); }, 211},
        {"float overflow", [huge](CQuorra& q) { q.SetSParaMaxPower(0, huge); }, 215},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorra set = FullSet();
        c.change(set);
        EXPECT_QUORRA_ERROR(c.code, Formatted30(set));
        EXPECT_QUORRA_ERROR(c.code, Formatted31(set));
    }
}

TEST(V3Records, FixedPointOverflowFailsUnlessTheSetClips) {
    CQuorra set = FullSet();
    // The fixed-point form has 30 fraction bits, so its range ends just below 2.0, and 2.0 itself
    // does not fit.
    set.SetAbsoCF(0, 0, 0, CQuorra::Pair(2.0, 0.0));
    EXPECT_QUORRA_ERROR(213, Formatted30(set));
    EXPECT_NO_THROW(Formatted31(set));  // version 3.1 stores the table as floats
    set.SetClipInsteadOfFailForFixedPointConversions(true);
    CQuorra read;
    read.ParseBuffer_3_0(Formatted30(set));
    // Clipping stores the largest raw value, 2147483647, which reads back as 2147483647 / 2^30 ≈
    // 1.999999999.
    EXPECT_EQ(std::get<0>(read.GetAbsoCF(0, 0, 0)), 2147483647 / 1073741824.0);
}

// Offset 28 is the first payload byte of record 0 (20-byte header plus tag and next). The check
// therefore reads the padded sensor name.
TEST(V3Records, IdentityAndMnemonicBytesInIso88591SurviveARoundTrip) {
    // These texts are kept as the caller gave them and read back unconverted;
    // UTF-8 text is still written in ISO-8859-1.
    struct Case {
        std::string stored, written;
    } cases[] = {{"D\xE4mpfer", "D\xE4mpfer"}, {"D\xC3\xA4mpfer", "D\xE4mpfer"}, {"plain", "plain"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        CQuorra set = FullSet();
        set.SetSensorName(c.stored);
        set.SetSPDMnemonic(0, c.stored);
        const std::string buffer = Formatted30(set);
        EXPECT_EQ(buffer.substr(28, Padded(c.written).size()), Padded(c.written));
        CQuorra read;
        read.ParseBuffer_3_0(buffer);
        EXPECT_EQ(read.GetSensorName(), c.written);
        EXPECT_EQ(read.GetSPDMnemonic(0), c.written);
        // Writing the read set again yields the identical buffer, so no conversion happens on the
        // second pass.
        EXPECT_EQ(Formatted30(read), buffer);
    }
}

TEST(V3Records, IdentityBytesInIso88591SurviveTheXmlPartOfVersion31) {
    // Version 3.1 carries the identity in its XML record, which is written in
    // ISO-8859-1 and read back as UTF-8: both stored forms of the same text
    // give the same buffer, and no character is dropped.
    const std::string stored[] = {"D\xE4mpfer \xB5W", "D\xC3\xA4mpfer \xC2\xB5W"};
    for (const std::string& text : stored) {
        SCOPED_TRACE(text);
        CQuorra set;
        set.SetSensorName(text);
        set.SetAttribute(text);
        const std::string buffer = Formatted31(set);
        // Both stored forms produce the same ISO-8859-1 bytes inside the XML elements. The
        // attribute goes into stock_num_int.
        EXPECT_NE(buffer.find("<name>D\xE4mpfer \xB5W</name>"), std::string::npos);
        EXPECT_NE(buffer.find("<stock_num_int>D\xE4mpfer \xB5W</stock_num_int>"), std::string::npos);
        CQuorra read;
        read.ParseBuffer_3_1(buffer);
        EXPECT_EQ(read.GetSensorName(), "D\xC3\xA4mpfer \xC2\xB5W");
        EXPECT_EQ(Formatted31(read), buffer);
        // Converting to version 3.0 keeps the ISO-8859-1 bytes of record 0.
        EXPECT_EQ(Formatted30(read).substr(28, 12), Padded("D\xE4mpfer \xB5W"));
    }
}

TEST(V3Records, ANulByteInsideATextNeitherShiftsFieldsNorSpoilsTheXml) {
    // A record text ends at its NUL; the XML record drops the byte, which
    // XML cannot hold, so the document still reads.
    struct Case {
        char revision;
        const char* name;
    } cases[] = {{'0', "ab"}, {'1', "abcdefg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        CQuorra set;
        // The NUL sits after "ab". Version 3.0 cuts the name there, while the XML of version 3.1
        // drops the NUL and keeps the rest, "abcdefg".
        set.SetSensorName(std::string("ab\0cdefg", 8));
        set.SetStockNumber("K-100");
        set.SetPropertyValue("k", std::string("v\0w", 3));
        CQuorra read;
        if (c.revision == '0')
            read.ParseBuffer_3_0(Formatted30(set));
        else
            read.ParseBuffer_3_1(Formatted31(set));
        EXPECT_EQ(read.GetSensorName(), c.name);
        // The stock number still reads correctly, so the cut name did not shift the following
        // fields.
        EXPECT_EQ(read.GetStockNumber(), "K-100");
        // User properties always travel through XML, so both versions drop the NUL and give "vw".
        EXPECT_EQ(read.GetPropertyValue("k"), "vw");
    }
}

TEST(V3Records, PropertiesThatWouldNotReadBackAreRefusedWhenWriting) {
    // The properties record is an XML document; a key that is no XML name
    // would be stored but could never be read back (all properties lost in
    // version 3.0, the whole buffer unreadable in version 3.1).
    struct Case {
        const char* key;
        bool writable;
    } cases[] = {{"a/b", false}, {"a?b", false}, {"n(1)", true}, {"S-N:x", true}, {"\xFC", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CQuorra set;
        set.SetPropertyValue(c.key, "v");
        // A second, valid property shows that one bad key makes the writer refuse the whole buffer
        // with 114.
        set.SetPropertyValue("kept", "k");
        if (!c.writable) {
            EXPECT_QUORRA_ERROR(114, Formatted30(set));
            EXPECT_QUORRA_ERROR(114, Formatted31(set));
            continue;
        }
        CQuorra read30, read31;
        read30.ParseBuffer_3_0(Formatted30(set));
        read31.ParseBuffer_3_1(Formatted31(set));
        EXPECT_EQ(read30.GetPropertyValue(c.key), "v");
        EXPECT_EQ(read31.GetPropertyValue(c.key), "v");
    }
}
