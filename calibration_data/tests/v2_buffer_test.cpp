// Version 2.x buffers: the byte layout against a buffer assembled by hand,
// the revision choice, the writer's refusals, the validation, what older
// revisions hold, and buffers with forged counts and offsets.

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "loadstore_test_support.h"

namespace {

using lstest::PortableSet;
using lstest::Stored;

// The low 32 bits of v, least significant byte first: 432 gives B0 01 00 00, and -1 gives four FF
// bytes.
std::string I32(std::int64_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((static_cast<std::uint64_t>(v) >> (8 * i)) & 0xFF);
    return out;
}

// A float as its IEEE 754 bits, in the same byte order.
std::string F32(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return I32(bits);
}

// Reads four little-endian bytes at 'at', from the top byte down, as a signed value.
std::int32_t ReadI32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<std::int32_t>(v);
}

// Overwrites the four bytes at 'at' in place; the buffer's length does not change.
void PutI32(std::string& bytes, std::size_t at, std::int64_t v) { bytes.replace(at, 4, I32(v)); }

// Writes the byte sum of [0, data length) and its complement behind it.
std::string WithFreshSum(std::string buffer) {
    // The data length word at 140 is also the trailer's offset. In SmallSetBuffer it is 424, so
    // the sum of bytes 0..423, wrapping modulo 2^32, lands at 424 and its complement at 428.
    const std::size_t length = static_cast<std::size_t>(ReadI32(buffer, 140));
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) sum += static_cast<unsigned char>(buffer[i]);
    PutI32(buffer, length, sum);
    PutI32(buffer, length + 4, ~sum);
    return buffer;
}

// One channel, one frequency, one S-parameter point, empty texts.
CQuorra SmallSet() {
    CQuorra q;
    q.SetChannelNumber(1);
    q.SetZeroDefaultConfigNumber(1);
    q.SetZeroDefault(0, 0, CQuorra::Pair(0.5, -0.25));
    q.SetMiscNum(MiscNum{7, 290.0f, 1e6f, 1e-6f, 0.1f});
    q.SetDiodeParam(0, DiodeParam{1, 2, 3, 4, 5, 6, 7, 8});
    q.SetIntPolyType(1);
    q.SetSParaCorrDef(5);
    q.SetAbsoCalPointNumber(1, 0);
    q.SetAbsoFreq(0, 1e6);
    q.SetAbsoCF(0, 0, 0, CQuorra::Pair(1.5, 0.25));
    q.SetReflCalPointNumber(1, 0);
    q.SetReflFreq(0, 1e6);
    q.SetReflCoeff(0, 0, CQuorra::Triple(0.125, -0.5, 0.0625));
    q.SetSParaDeviceNumber(1);
    q.SetSParaMinPower(0, 0.5);
    q.SetSParaMaxPower(0, 2.0);
    q.SetSParaFreq(0, 0, 1e9);
    for (const SParaType* s : {&SParaType::S11, &SParaType::S12, &SParaType::S21, &SParaType::S22})
        q.SetSParaValue(0, 0, s, CQuorra::Triple(0.1 * (s->idx() + 1), -0.1, 0.01));
    return q;
}

// SmallSet's buffer, assembled from the layout: texts from 184, the scalar
// block at 272, absolute frequency at 348, values at 352, S-parameters at
// 372, trailer at 424.
std::string SmallSetBuffer() {
    // The body starts at 184; each empty text takes four NUL bytes.
    std::string body;
    body += std::string(3 * 4, '\0');   // name, stock number, serial number
    body += std::string(18 * 4, '\0');  // six dates, laboratories, engineers
    body += std::string(4, '\0');       // mnemonic
    // The zero pair (0.5, -0.25) as integers scaled by 2^30: 0.5 × 2^30 = 0x20000000.
    body += I32(0x20000000) + I32(-0x10000000);
    // At 280: the misc numbers as in SmallSet.
    body += I32(7) + F32(290.0f) + F32(1e6f) + F32(1e-6f) + F32(0.1f);
    // The S-parameter power limits 0.5 and 2.0 are stored as floats.
    body += F32(0.5f) + F32(2.0f);
    body += F32(1) + F32(2) + F32(3) + F32(4) + F32(5);
    // Two words between the fifth and sixth diode fields; the second one is the correction
    // definition 5.
    body += I32(0x0001) + I32(5);
    body += F32(6) + F32(7) + F32(8);
    // At 348: the single absolute frequency. Version 2 keeps no separate reflection frequency, so
    // it must equal this one.
    body += F32(1e6f);
    // At 352: the absolute factor (1.5, 0.25), with its first component scaled by 2^30
    // (0x60000000), then the reflection triple as three floats.
    body += I32(0x60000000) + F32(0.25f) + F32(0.125f) + F32(-0.5f) + F32(0.0625f);
    // At 372: the S-parameter frequency as a float, followed by four triples that end at 424.
    body += F32(1e9f);
    // Real parts 0.1 to 0.4, matching SmallSet's values; the load check below reads back the 0.4
    // of S22.
    for (int k = 0; k < 4; ++k) body += F32(static_cast<float>(0.1 * (k + 1))) + F32(-0.1f) + F32(0.01f);

    // A 14-byte magic, version '2' at 14, revision '2' at 15 and the total length 432 at 16; the
    // 41 words follow from 20, so the texts start at 20 + 164 = 184.
    std::string header = std::string("V&M_CALIB_DATA") + "2" + "2" + I32(432);
    // Word i sits at 20 + 4i: the scalar block offset 272 at 104, the S-parameter table 372 at
    // 136, the data length 424 at 140, the counts at 144..168 and the mnemonic offset 268 at 172.
    const std::int64_t words[41] = {184, 188, 192,                                 // identity texts
                                    196, 208, 220, 232, 244, 256,                  // dates
                                    200, 212, 224, 236, 248, 260,                  // laboratories
                                    204, 216, 228, 240, 252, 264,                  // engineers
                                    272, 348, 0,   352, 0,   0,   0, 0, 372, 424,  // sections, length
                                    1,   0,   0,   0,   0,   1,   1,               // counts
                                    268, 0,   0};                                  // mnemonic, expiry, cert
    for (std::int64_t w : words) header += I32(w);
    // Eight placeholder bytes for the sum and its complement, which WithFreshSum fills in.
    return WithFreshSum(header + body + std::string(8, '\0'));
}

TEST(V2Buffer, LayoutMatchesTheHandAssembledBuffer) {
    const std::string expected = SmallSetBuffer();
    // 424 bytes of data plus the 8-byte trailer.
    ASSERT_EQ(expected.size(), 432u);
    EXPECT_EQ(Stored(SmallSet(), '2', '2'), expected);

    CQuorra loaded;
    loaded.ParseBuffer_2_x(expected);
    EXPECT_EQ(loaded.GetVersionAndRevision(), std::make_tuple('2', '2'));
    EXPECT_EQ(loaded.GetZeroDefault(0, 0), CQuorra::Pair(0.5, -0.25));
    EXPECT_EQ(loaded.GetAbsoCF(0, 0, 0), CQuorra::Pair(1.5, 0.25));
    EXPECT_EQ(loaded.GetDiodeParam(0).c_j, 8.0f);
    EXPECT_EQ(loaded.GetSParaCorrDef(), 5);
    EXPECT_EQ(loaded.GetSParaMaxPower(0), 2.0);
    // S-parameter values are floats in version 2, so 0.4 comes back as the double nearest to 0.4f.
    EXPECT_EQ(std::get<0>(loaded.GetSParaValue(0, 0, &SParaType::S22)), static_cast<double>(0.4f));
}

TEST(V2Buffer, RevisionFollowsWhatTheSetHolds) {
    struct Case {
        const char* what;
        void (*change)(CQuorra&);
        char revision;
    };
    const Case cases[] = {
        {"nothing newer", [](CQuorra&) {}, '2'},
        {"expiry date", [](CQuorra& q) { q.SetExpiryDate("2030-01-01"); }, '3'},
        {"certificate number", [](CQuorra& q) { q.SetCertificateNo("C-1"); }, '3'},
        {"temperature offset", [](CQuorra& q) { q.SetTempOffset(0.5f); }, '3'},
        {"model parameters",
         [](CQuorra& q) {
             q.SetGlobalModelParam(GlobalModelParam{1, 2, 3});
         },
         '4'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CQuorra set = SmallSet();
        c.change(set);
        // Passing 'x' lets the writer choose the revision, which the byte at 15 then reports.
        const std::string buffer = Stored(set, '2', 'x');
        EXPECT_EQ(buffer[15], c.revision);
        CQuorra loaded;
        loaded.ParseBuffer_2_x(buffer);
        // Apart from version and revision, the loaded set must match the one written.
        EXPECT_EQ(lstest::DumpWithoutVersion(loaded), lstest::DumpWithoutVersion(set));
    }
}

TEST(V2Buffer, ExpiryDateAloneWritesANaNTemperatureOffset) {
    CQuorra set = SmallSet();
    set.SetExpiryDate("2030-01-01");
    const std::string buffer = Stored(set, '2', 'x');
    // The temperature offset word follows the last diode fields of the scalar
    // block: one zero pair, misc numbers, powers, diode fields, two words.
    const std::int32_t word =
        ReadI32(buffer, static_cast<std::size_t>(ReadI32(buffer, 104)) + 8 + 20 + 8 + 20 + 8 + 12);
    // The word's bits are reinterpreted as a float. SmallSet's scalar block is 8 + 20 + 8 + 20 + 8
    // + 12 = 76 bytes, so the word lies at the block start plus 76.
    float offset;
    std::memcpy(&offset, &word, 4);
    EXPECT_TRUE(std::isnan(offset));
    CQuorra loaded;
    loaded.ParseBuffer_2_x(buffer);
    EXPECT_EQ(loaded.GetExpiryDate(), "2030-01-01");
    EXPECT_TRUE(std::isnan(loaded.GetTempOffset()));
}

TEST(V2Buffer, WriterRefusesWhatVersion2CannotHold) {
    // Each change below breaks one rule of version 2 on an otherwise writable set.
    const CQuorra base = PortableSet();
    // Polynomial type and degree must fit into a byte; the "polynomial degree 255 fits" case below
    // checks the upper end.
    const std::vector<NamedChange> refusals214 = {
        {"two zero configurations", [](CQuorra& q) { q.SetZeroDefaultConfigNumber(2); }},
        {"no diode parameters",
         [](CQuorra& q) {
             q.SetDiodeParam(1, DiodeParam{NAN, 0, 0, 0, 0, 0, 0, 0});
         }},
        {"a reflection frequency differs", [](CQuorra& q) { q.SetReflFreq(2, 2.5e9); }},
        {"a reflection frequency is NaN",
         [](CQuorra& q) {
             // Both frequencies are NaN, so they still agree; a NaN frequency alone is enough for
             // the refusal.
             q.SetReflFreq(2, NAN);
             q.SetAbsoFreq(2, NAN);
         }},
        {"reflection levels differ", [](CQuorra& q) { q.SetReflCalPointNumber(3, 1); }},
        {"two devices", [](CQuorra& q) { q.SetSParaDeviceNumber(2); }},
        {"a user property", [](CQuorra& q) { q.SetPropertyValue("owner", "x"); }},
        {"polynomial type 256", [](CQuorra& q) { q.SetIntPolyType(256); }},
        {"negative polynomial type", [](CQuorra& q) { q.SetIntPolyType(-1); }},
        {"polynomial degree 256", [](CQuorra& q) { q.SetIntPolyDegree(256); }},
    };
    for (const auto& change : refusals214) {
        SCOPED_TRACE(change.name);
        CQuorra set(base);
        change.call(set);
        EXPECT_QUORRA_ERROR(214, Stored(set, '2', 'x'));
    }
    struct Other {
        const char* what;
        void (*change)(CQuorra&);
        std::int32_t code;
    };
    // Missing absolute frequencies, reflection frequencies or S-parameter points each have their
    // own code; 109 marks frequencies that do not increase.
    const Other others[] = {
        {"no absolute frequency", [](CQuorra& q) { q.SetAbsoCalPointNumber(0, 0); }, 209},
        {"no reflection frequency", [](CQuorra& q) { q.SetReflCalPointNumber(0, 0); }, 210},
        {"no device", [](CQuorra& q) { q.SetSParaDeviceNumber(0); }, 211},
        {"device 0 without points", [](CQuorra& q) { q.SetSParaFreqNumber(0, 0); }, 211},
        {"frequencies not increasing",
         [](CQuorra& q) {
             // Point 0 at 3e9 in both tables breaks the rising order.
             q.SetAbsoFreq(0, 3e9);
             q.SetReflFreq(0, 3e9);
         },
         109},
        {"polynomial degree 255 fits", [](CQuorra& q) { q.SetIntPolyDegree(255); }, 0},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.what);
        CQuorra set(base);
        o.change(set);
        // Code 0 marks the case that must be written; its degree is read back instead.
        if (o.code == 0) {
            CQuorra loaded;
            loaded.ParseBuffer_2_x(Stored(set, '2', 'x'));
            EXPECT_EQ(loaded.GetIntPolyDegree(), 255);
        } else {
            EXPECT_QUORRA_ERROR(o.code, Stored(set, '2', 'x'));
        }
    }
    // 183 bytes cannot hold the 184-byte header, so the writer refuses with 202.
    std::vector<char> small(183);
    EXPECT_QUORRA_ERROR(202, base.FormatBuffer_2_x(small.data(), small.size()));
}

TEST(V2Buffer, ValidationCodes) {
    const std::string good = Stored(PortableSet(), '2', 'x');
    const std::size_t length = static_cast<std::size_t>(ReadI32(good, 140));
    struct Case {
        const char* what;
        std::string buffer;
        std::int32_t code;  // 0: valid
    };
    // Patches bytes at 'at'. freshSum recomputes the trailer so that only the patched check fails;
    // it stays off where the sum itself is under test.
    auto with = [&](std::size_t at, const std::string& bytes, bool freshSum) {
        std::string b = good;
        b.replace(at, bytes.size(), bytes);
        return freshSum ? WithFreshSum(b) : b;
    };
    // A firmware update header in front is accepted, as is revision byte 0x80, but revision 5 is
    // not. The negative data length skips the fresh sum because WithFreshSum would take -8 as a
    // huge length. A changed body byte or a flipped complement bit leaves the trailer wrong,
    // giving 208.
    const Case cases[] = {
        {"as written", good, 0},
        {"behind a firmware update header", lstest::ArHeader() + good, 0},
        {"183 bytes", good.substr(0, 183), 203},
        {"other magic", with(0, "X", true), 204},
        {"version 3", with(14, "3", true), 205},
        {"revision 5", with(15, "5", true), 206},
        {"revision 0x80", with(15, "\x80", true), 0},
        {"total length beyond the buffer", with(16, I32(good.size() + 1), true), 203},
        {"negative total length", with(16, I32(-1), true), 203},
        {"negative data length", with(140, I32(-8), false), 203},
        {"trailer beyond the buffer", good.substr(0, good.size() - 1), 203},
        {"a body byte changed", with(200, "\x7F", false), 208},
        {"complement wrong", with(length + 4, I32(ReadI32(good, length + 4) ^ 1), false), 208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.code == 0)
            EXPECT_NO_THROW(CQuorra::ValidateBuffer(c.buffer));
        else
            EXPECT_QUORRA_ERROR(c.code, CQuorra::ValidateBuffer(c.buffer));
    }
}

TEST(V2Buffer, OlderRevisionsReadOnlyTheirFields) {
    CQuorra set = PortableSet();
    const std::string good = Stored(set, '2', 'x');
    // PortableSet holds everything, so the writer chooses revision 4.
    ASSERT_EQ(good[15], '4');
    struct Case {
        char revision;
        bool mnemonic, cTherm, expiry, model;
    };
    // Each lower revision drops one more group: 3 the model parameters, 2 also expiry date and
    // certificate number, 1 also c_therm, 0 also the mnemonic; 0x80 reads like 0.
    const Case cases[] = {{'3', true, true, true, false},
                          {'2', true, true, false, false},
                          {'1', true, false, false, false},
                          {'0', false, false, false, false},
                          {'\x80', false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.revision)));
        std::string buffer = good;
        buffer[15] = c.revision;
        CQuorra loaded;
        // Only the revision byte changes, so the trailer must be recomputed; fields newer than
        // that revision come back as empty text, 0 or NaN.
        loaded.ParseBuffer_2_x(WithFreshSum(buffer));
        EXPECT_EQ(loaded.GetVersionAndRevision(), std::make_tuple('2', c.revision));
        EXPECT_EQ(loaded.GetSPDMnemonic(0), c.mnemonic ? "ATT 10 dB" : "");
        EXPECT_EQ(loaded.GetDiodeParam(0).c_therm, c.cTherm ? 2.5f : 0.0f);
        EXPECT_EQ(loaded.GetExpiryDate(), c.expiry ? "2027-03-01" : "");
        EXPECT_EQ(loaded.GetCertificateNo(), c.expiry ? "Cert 7" : "");
        EXPECT_EQ(std::isnan(loaded.GetGlobalModelParam().c_k), !c.model);
        // Fields of every revision are read in place.
        EXPECT_EQ(loaded.GetAbsoCF(1, 0, 1), set.GetAbsoCF(1, 0, 1));
    }
}

TEST(V2Buffer, AttributeIsTheTextBetweenStockAndSerialNumber) {
    for (const char* attribute : {"B7", ""}) {
        CQuorra set = PortableSet();
        // Covers both a set attribute and an empty one.
        set.SetAttribute(attribute);
        CQuorra loaded;
        loaded.ParseBuffer_2_x(Stored(set, '2', 'x'));
        EXPECT_EQ(loaded.GetAttribute(), attribute);
        // The serial number, the text after the attribute, stays the same either way.
        EXPECT_EQ(loaded.GetSerialNumber(), "100017");
    }
}

// Levels are floats on both sides, so they come back as their nearest float.
TEST(V2Buffer, AbsoluteAndTemperatureLevelsComeBackAsFloats) {
    CQuorra set = PortableSet();
    // Three frequencies and two levels in both tables; reflection levels must equal absolute ones
    // to be written at all.
    set.SetAbsoCalPointNumber(3, 2);
    set.SetReflCalPointNumber(3, 2);
    for (int l = 0; l < 2; ++l) {
        set.SetAbsoLevel(l, 1e-6 * (l + 1));
        set.SetReflLevel(l, 1e-6 * (l + 1));
        set.SetTempLevel(l, 1e-3 * (l + 1));
        set.SetAbsoCF(2, l, 1, CQuorra::Pair(0.75 + l, 0.5));
    }
    CQuorra loaded;
    loaded.ParseBuffer_2_x(Stored(set, '2', 'x'));
    for (int l = 0; l < 2; ++l) {
        // 1e-6 and 2e-6 are not exact floats, so they come back as the doubles of their float
        // roundings.
        EXPECT_EQ(loaded.GetAbsoLevel(l), static_cast<double>(static_cast<float>(1e-6 * (l + 1))));
        EXPECT_EQ(loaded.GetReflLevel(l), loaded.GetAbsoLevel(l));
        EXPECT_EQ(loaded.GetTempLevel(l), static_cast<double>(static_cast<float>(1e-3 * (l + 1))));
        EXPECT_EQ(loaded.GetAbsoCF(2, l, 1), CQuorra::Pair(0.75 + l, 0.5));
    }
    // A temperature factor compares equal after the round trip.
    EXPECT_EQ(loaded.GetTempCF(1, 1, 1, 1), set.GetTempCF(1, 1, 1, 1));
}

// With channels but no zero configuration the writer puts zero pairs, so
// the rest of the scalar block stays where the reader looks.
TEST(V2Buffer, ChannelsWithoutZeroConfigurationStayReadable) {
    CQuorra set = PortableSet();
    set.SetZeroDefaultConfigNumber(0);
    CQuorra loaded;
    loaded.ParseBuffer_2_x(Stored(set, '2', 'x'));
    // The reader finds one configuration of zero pairs.
    ASSERT_EQ(loaded.GetZeroDefaultConfigNumber(), 1);
    EXPECT_EQ(loaded.GetZeroDefault(0, 1), CQuorra::Pair(0.0, 0.0));
    // These fields lie behind the zero pairs in the scalar block, so their values show the block
    // was not shifted.
    EXPECT_EQ(loaded.GetMiscNum().refFrequency, 5e7f);
    EXPECT_EQ(loaded.GetDiodeParam(1).c_j, 0.125f);
    EXPECT_EQ(loaded.GetSParaMaxPower(0), 4.0);
}

// Counts and offsets that the buffer cannot back are refused before
// anything is sized by them; the sanitizers catch a huge allocation.
TEST(V2Buffer, ForgedCountsAndOffsetsAreRefused) {
    const std::string good = Stored(PortableSet(), '2', 'x');
    struct Case {
        const char* what;
        std::size_t word;  // byte offset of the header word
        std::int64_t value;
        std::int32_t code;
    };
    // Each count is one that this buffer's size cannot back, for example 0x40000000 absolute
    // levels, and gives 201; a negative channel count gives 105. The offsets forged here are the
    // sensor name at 20, the scalar block at 104 and the S-parameter table at 136.
    const Case cases[] = {
        {"channel count", 168, 0x7FFFFFFF, 201},
        {"absolute frequency count", 144, 0x7FFFFFFF, 201},
        {"absolute level count", 148, 0x40000000, 201},
        {"temperature frequency count", 152, 0x7FFFFFFF, 201},
        {"temperature count", 156, 0x10000, 201},
        {"linearity point count", 160, 0x7FFFFFFF, 201},
        {"S-parameter point count", 164, 0x7FFFFFFF, 201},
        {"negative channel count", 168, -1, 105},
        {"sensor name offset beyond the buffer", 20, 0x7FFFFFF0, 201},
        {"negative scalar block offset", 104, -4, 201},
        {"S-parameter table at the trailer", 136, -1, 201},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string buffer = good;
        PutI32(buffer, c.word, c.value);
        CQuorra loaded;
        // The sum is refreshed so that the refusal comes from the forged word and not from the
        // trailer check.
        EXPECT_QUORRA_ERROR(c.code, loaded.ParseBuffer_2_x(WithFreshSum(buffer)));
    }
    // The temperature level count lives in the body.
    std::string buffer = good;
    // The word at 128 gives the body offset of the temperature level count; 0x7FFFFFFF levels
    // there are refused with 201.
    PutI32(buffer, static_cast<std::size_t>(ReadI32(good, 128)), 0x7FFFFFFF);
    CQuorra loaded;
    EXPECT_QUORRA_ERROR(201, loaded.ParseBuffer_2_x(WithFreshSum(buffer)));
}

// A temperature table without levels keeps one level slot per channel,
// which no accessor reaches.
CQuorra TempWithoutLevelsSet() {
    CQuorra set = SmallSet();
    // Two temperature frequencies, one temperature, no levels.
    set.SetTempCalPointNumber(2, 1, 0);
    set.SetTempFreq(0, 1e6);
    set.SetTempFreq(1, 2e6);
    set.SetTempTemp(0, 300.0);
    return set;
}

TEST(V2Buffer, TemperatureTableWithoutLevelsReadsBack) {
    const std::string buffer = Stored(TempWithoutLevelsSet(), '2', '2');
    // Behind the two frequencies and the temperature: the level count 0 and
    // one zero pair per frequency; the S-parameter table follows.
    const std::size_t at = static_cast<std::size_t>(ReadI32(buffer, 128));
    // The temperature value, located by word 124, sits four bytes before the level count.
    EXPECT_EQ(ReadI32(buffer, 124), static_cast<std::int32_t>(at) - 4);
    // Level count 0, then 16 zero bytes: one 8-byte zero pair for each of the two frequencies on
    // the single channel.
    EXPECT_EQ(buffer.substr(at, 20), I32(0) + std::string(16, '\0'));
    // The S-parameter table starts right behind those 20 bytes.
    EXPECT_EQ(ReadI32(buffer, 136), static_cast<std::int32_t>(at) + 20);
    CQuorra loaded;
    loaded.ParseBuffer_2_x(buffer);
    EXPECT_EQ(lstest::DumpWithoutVersion(loaded), lstest::DumpWithoutVersion(TempWithoutLevelsSet()));
}

// Frequency and temperature counts backed by a megabyte of bytes each, whose
// product no buffer could back: refused before the table is sized.
TEST(V2Buffer, ForgedTemperatureCountsWithoutLevelsAreRefused) {
    const std::string good = Stored(TempWithoutLevelsSet(), '2', '2');
    struct Case {
        const char* what;
        bool keepLevelWord;
        std::int64_t channels;
    };
    const Case cases[] = {
        {"no level word", false, 1},
        {"level count 0", true, 1},
        {"no channels", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The appended MiB of zero bytes backs 0x40000 four-byte words each for frequencies and
        // temperatures, but the product 0x40000 × 0x40000 = 2^36 is backed by no buffer.
        std::string buffer = good + std::string(1 << 20, '\0');
        PutI32(buffer, 120, 0);  // frequencies and temperatures read from the buffer's start
        PutI32(buffer, 124, 0);
        PutI32(buffer, 152, 0x40000);
        PutI32(buffer, 156, 0x40000);
        // Without the level word, the offset at 128 is 0 as well.
        if (!c.keepLevelWord) PutI32(buffer, 128, 0);
        // The "no channels" case sets the channel count to 0 and must be refused too.
        PutI32(buffer, 168, c.channels);
        CQuorra loaded;
        EXPECT_QUORRA_ERROR(201, loaded.ParseBuffer_2_x(WithFreshSum(buffer)));
    }
}

// A text ends at its first NUL on writing too: a stock number's tail never
// comes back as an attribute.
TEST(V2Buffer, TextsEndAtTheirFirstNul) {
    CQuorra set = SmallSet();
    // Nine characters, with a NUL after "1234".
    set.SetStockNumber(
        std::string("1234\0"
                    "5678",
                    9));
    set.SetSPDMnemonic(0, std::string("ATT\0"
                                      "X",
                                      5));
    const std::string buffer = Stored(set, '2', '2');
    // Stock number at 188: "1234" and four NUL bytes; serial number at 196.
    EXPECT_EQ(buffer.substr(188, 8), std::string("1234\0\0\0\0", 8));
    // "1234" takes four bytes and its NUL with padding four more, so the serial number's text
    // starts at 196.
    EXPECT_EQ(ReadI32(buffer, 28), 196);
    CQuorra loaded;
    loaded.ParseBuffer_2_x(buffer);
    EXPECT_EQ(loaded.GetStockNumber(), "1234");
    // The tail "5678" is not written, so no attribute text lies between stock and serial number.
    EXPECT_EQ(loaded.GetAttribute(), "");
    // Likewise, the mnemonic keeps only "ATT".
    EXPECT_EQ(loaded.GetSPDMnemonic(0), "ATT");
}

TEST(V2Buffer, TextWithoutItsEndInsideTheBufferIsRefused) {
    // The trailer's last byte is the top byte of the complement of a small
    // sum, 0xFF: a text starting there finds no NUL.
    std::string buffer = Stored(SmallSet(), '2', '2');
    // Points the sensor name at the last byte. The sum is refreshed afterwards, so the refusal
    // comes from the text check.
    PutI32(buffer, 20, static_cast<std::int64_t>(buffer.size()) - 1);
    buffer = WithFreshSum(buffer);
    // The complement of a sum below 2^24 has 0xFF as its top byte, which little-endian order puts
    // last.
    ASSERT_EQ(static_cast<unsigned char>(buffer.back()), 0xFF);
    CQuorra loaded;
    EXPECT_QUORRA_ERROR(201, loaded.ParseBuffer_2_x(buffer));
}

}  // namespace
