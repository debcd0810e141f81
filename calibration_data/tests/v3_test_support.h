/*
 * Supplies the version 3 buffer tests with byte-level encoders for little-endian integers, float
 * bit patterns, fixed-point numbers with 30 fraction bits and NUL-padded texts. BuildBuffer chains
 * (tag, payload) records behind a 20-byte header and seals them with a CRC trailer, and the tests
 * hand its output to a set's parse methods. Output of the library's formatters goes the other way,
 * through ChainTags or RecordOffset, which follow each record's absolute next offset. FullSet and
 * FillTemperatureTable build the reference data set, and ReadFixture loads stored buffers by file
 * name.
 */
#pragma once
// Helpers of the version 3 buffer tests: the reference buffers of
// tests/data/v3 (made by tools/make_v3_buffers.py from the byte layout), the
// data sets they hold, and a small buffer builder and chain lister that work
// from the layout with zlib's CRC, independently of the library's codec.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "model_test_support.h"
#include "quorra/Quorra.h"

namespace v3test {

// Reads from the folder named by QUORRA_TEST_DATA, or from the default relative path when it is
// unset. A missing file fails the test's expectation and yields an empty string.
inline std::string ReadFixture(const std::string& name) {
    const char* folder = std::getenv("QUORRA_TEST_DATA");
    const std::string path =
        std::string(folder != nullptr ? folder : "calibration_data/tests/data") + "/v3/" + name;
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "missing fixture " << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// CRC-32 of zlib without its final inversion.
inline std::uint32_t ZlibJamCrc(const std::string& bytes) {
    // crc32 starting from 0 returns the standard CRC-32, and XOR with 0xFFFFFFFF undoes its final
    // inversion.
    return static_cast<std::uint32_t>(
               crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()))) ^
           0xFFFFFFFFu;
}

inline std::string I32(std::int32_t v) {
    std::string out(4, '\0');
    // Little-endian: the low byte comes first, so I32(1) gives bytes 01 00 00 00.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
    return out;
}

inline std::string F32(float v) {
    std::uint32_t bits;
    // Copies the bit pattern; the value is not converted.
    std::memcpy(&bits, &v, 4);
    return I32(static_cast<std::int32_t>(bits));
}

// The value is scaled by 2^30, so 0.5 gives 536870912, and the representable values lie in [-2,
// 2).
inline std::string Fixed(double v) { return I32(static_cast<std::int32_t>(v * 1073741824.0)); }

inline std::string Padded(const std::string& text) {
    // Rounds down to a multiple of four and then adds four, so the text always ends with 1 to 4
    // NULs: 0 characters give 4 bytes, 3 give 4, 4 give 8 and 63 give 64.
    return text + std::string((text.size() & ~std::size_t{3}) + 4 - text.size(), '\0');
}

inline std::int32_t ReadI32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // Assembles the little-endian bytes from the highest index down, so it matches I32.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return static_cast<std::int32_t>(v);
}

// Assembles a buffer from (tag, payload) records: next offsets, header, trailer.
inline std::string BuildBuffer(char revision,
                               const std::vector<std::pair<std::int32_t, std::string>>& records) {
    std::string body;
    // Records begin after the 16-character magic text with its revision character and the 4-byte
    // total size.
    std::size_t position = 20;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::size_t end = position + 8 + records[i].second.size();
        // The next offset is absolute, and the last record gets 0, which ends the chain. One
        // 12-byte payload gives end = 20 + 8 + 12 = 40 and a total size of 20 + 20 + 4 = 44.
        body += I32(records[i].first) + I32(i + 1 < records.size() ? static_cast<std::int32_t>(end) : 0) +
                records[i].second;
        position = end;
    }
    std::string data = std::string("V&M_CALIB_DATA3") + revision +
                       I32(static_cast<std::int32_t>(20 + body.size() + 4)) + body;
    // The CRC covers everything before the trailer, including the size field.
    return data + I32(static_cast<std::int32_t>(ZlibJamCrc(data)));
}

// Sets the trailer to the CRC of everything before it, so that a changed
// record reaches the record walk instead of failing the checksum.
inline std::string WithFreshChecksum(std::string buffer) {
    // The trailer is the last four bytes, so this assumes a buffer of at least four bytes.
    const std::size_t data = buffer.size() - 4;
    const std::string crc = I32(static_cast<std::int32_t>(ZlibJamCrc(buffer.substr(0, data))));
    buffer.replace(data, 4, crc);
    return buffer;
}

// The tags of a buffer's record chain, in chain order.
inline std::vector<std::int32_t> ChainTags(const std::string& buffer) {
    std::vector<std::int32_t> tags;
    std::size_t position = 20;
    // The 64-tag cap ends the walk on a chain whose offsets loop back. The size check keeps every
    // read of tag and next inside the buffer.
    while (position + 8 <= buffer.size() && tags.size() < 64) {
        tags.push_back(ReadI32(buffer, position));
        const std::int32_t next = ReadI32(buffer, position + 4);
        if (next == 0) break;
        position = static_cast<std::size_t>(next);
    }
    return tags;
}

// Offset of the first record with the tag (of its tag field), or npos.
inline std::size_t RecordOffset(const std::string& buffer, std::int32_t tag) {
    std::size_t position = 20;
    // Shares ChainTags' cap and bounds check, and returns the offset of the tag field, so the
    // payload starts 8 bytes later.
    for (int guard = 0; guard < 64 && position + 8 <= buffer.size(); ++guard) {
        if (ReadI32(buffer, position) == tag) return position;
        const std::int32_t next = ReadI32(buffer, position + 4);
        if (next == 0) break;
        position = static_cast<std::size_t>(next);
    }
    return std::string::npos;
}

// Member dump without the version characters, which only a parser sets.
inline std::string DumpWithoutVersion(const CQuorra& set) {
    std::string dump = CQuorraTestPeer::Dump(set);
    // Removes the two characters at offsets 2 and 3 of the dump.
    return dump.erase(2, 2);
}

inline std::string Formatted30(const CQuorra& set) {
    // The formatters write into a 1 MiB zero-filled string.
    std::string buffer(1 << 20, '\0');
    set.FormatBuffer_3_0(buffer);
    return buffer;
}

inline std::string Formatted31(const CQuorra& set) {
    std::string buffer(1 << 20, '\0');
    set.FormatBuffer_3_1(buffer);
    return buffer;
}

// The data set of full_3_0.bin and full_3_1.bin (see make_v3_buffers.py).
// Texts are passed in ISO-8859-1, the interface charset of a new set.
// A two-channel temperature table of 2 frequencies x 2 temperatures x 2
// levels whose factors are all distinct.
inline void FillTemperatureTable(CQuorra& q) {
    q.SetTempCalPointNumber(2, 2, 2);
    q.SetTempFreq(0, 1e6);
    q.SetTempFreq(1, 1e9);
    q.SetTempTemp(0, 273.0);
    q.SetTempTemp(1, 323.0);
    q.SetTempLevel(0, 0.25);
    q.SetTempLevel(1, 0.5);
    for (int f = 0; f < 2; ++f)
        for (int t = 0; t < 2; ++t)
            for (int c = 0; c < 2; ++c)
                for (int l = 0; l < 2; ++l) {
                    // Flattens (frequency, temperature, channel, level) into 0..15. For f=1, t=0,
                    // c=1, l=1 the index is ((2+0)*2+1)*2+1 = 11, which gives the pair (1.171875,
                    // 0.0859375). The binary fractions survive float and fixed-point storage
                    // exactly.
                    const int i = ((f * 2 + t) * 2 + c) * 2 + l;
                    q.SetTempCF(f, t, c, l, CQuorra::Pair(1.0 + i / 64.0, i / 128.0));
                }
}

inline CQuorra FullSet() {
    CQuorra q;
    q.SetChannelNumber(2);
    q.SetSensorName("PS-Z51");
    q.SetStockNumber("1234.5678.02");
    q.SetAttribute("B7");
    q.SetSerialNumber("100017");
    // Rows are indexed by each measurement kind's num(), and empty texts leave that field unset in
    // the data set.
    const char* cal[6][3] = {{"2026-03-01", "Lab M\xFCnchen", "A. Smith"},
                             {"2026-03-02", "Lab 2", ""},
                             {"", "", ""},
                             {"2026-03-04", "", ""},
                             {"", "", ""},
                             {"2026-03-06", "SP Lab", "B. Jones"}};
    // The loop runs while hasNext() is true.
    for (const CMeasurement* kind = CMeasurement::first; kind->hasNext(); kind = kind->next()) {
        q.SetCalDate(kind, cal[kind->num()][0]);
        q.SetCalLab(kind, cal[kind->num()][1]);
        q.SetCalEng(kind, cal[kind->num()][2]);
    }
    q.SetExpiryDate("2027-03-01");
    q.SetCertificateNo("Zertifikat Nr. 7 \xE4");
    q.SetZeroDefaultConfigNumber(2);
    q.SetZeroDefault(0, 0, CQuorra::Pair(0.5, -0.25));
    q.SetZeroDefault(0, 1, CQuorra::Pair(0.125, 0.0625));
    q.SetZeroDefault(1, 0, CQuorra::Pair(-1.0, 1.5));
    q.SetZeroDefault(1, 1, CQuorra::Pair(0.0, -2.0));
    q.SetDiodeParam(0, DiodeParam{50.0f, 1.5f, 1.0625f, 0.25f, 0.00390625f, 2.5f, 0.0f, -0.75f});
    q.SetDiodeParam(1, DiodeParam{48.0f, 2.0f, 1.125f, 0.5f, 0.0078125f, 3.0f, -1.5f, 0.125f});
    q.SetPerChannelModelParam(0, PerChannelModelParam{0.5f, 0.25f, 0.125f, 100.0f, 200.0f});
    q.SetPerChannelModelParam(1, PerChannelModelParam{1.5f, 1.25f, 1.125f, 110.0f, 220.0f});
    q.SetGlobalModelParam(GlobalModelParam{0.0625f, 1.5f, -0.5f});
    // The first member is the dither slope, 12345 here. A NaN reference temperature in its place
    // would drop record 40.
    q.SetMiscNum(MiscNum{12345, 296.25f, 5e7f, 0.125f, 2.0f});
    q.SetNoise(Noise{0.015625f, 1024.0f});
    q.SetChannelDependentDitherImplemented(true);
    q.SetDitherParam(0, 0.25);
    q.SetDitherParam(1, -0.5);

    // Three absolute frequencies and no levels. The values are binary fractions within the
    // fixed-point range, so the tables round-trip exactly.
    q.SetAbsoCalPointNumber(3, 0);
    const double absFreqs[] = {1e6, 1e9, 2e9};
    const double absCF[3][2][2] = {{{1.0, 0.0078125}, {0.9375, 0.015625}},
                                   {{1.25, 0.03125}, {1.125, 0.0625}},
                                   {{-0.5, 0.125}, {0.5, 0.25}}};
    for (int f = 0; f < 3; ++f) {
        q.SetAbsoFreq(f, absFreqs[f]);
        for (int c = 0; c < 2; ++c) q.SetAbsoCF(f, 0, c, CQuorra::Pair(absCF[f][c][0], absCF[f][c][1]));
    }
    // Two frequencies with two levels each, which makes the reflection coefficients per level.
    q.SetReflCalPointNumber(2, 2);
    q.SetReflFreq(0, 1e6);
    q.SetReflFreq(1, 2e9);
    q.SetReflLevel(0, 0.5);
    q.SetReflLevel(1, 1.0);
    q.SetReflCoeff(0, 0, CQuorra::Triple(0.125, -0.0625, 0.03125));
    q.SetReflCoeff(0, 1, CQuorra::Triple(0.25, 0.5, 0.0625));
    q.SetReflCoeff(1, 0, CQuorra::Triple(-0.125, 0.375, 0.125));
    q.SetReflCoeff(1, 1, CQuorra::Triple(0.0, 0.0, 0.0));

    FillTemperatureTable(q);

    q.SetIntPolyType(3);
    q.SetIntPolyDegree(2);
    q.SetLinCalPointNumber(2);
    for (int c = 0; c < 2; ++c)
        for (int p = 0; p < 2; ++p) {
            // Levels, coefficients and sigmas depend on channel c and point p, so a swapped index
            // would show up in a comparison.
            q.SetLinLevel(c, p, 0.125 * (c + 1) * (p + 1));
            q.SetLinCoeff(c, p, 0, 0.5 + c * 0.25 + p * 0.0625);
            q.SetLinCoeff(c, p, 1, -0.25);
            q.SetLinCoeff(c, p, 2, 0.03125 * (p + 1));
            q.SetLinSigma(c, p, 0.015625 * (c + 1) + p);
        }

    q.SetSParaCorrDef(5);
    q.SetSParaDefaultDevice(1);
    // Two devices, but only device 0 gets flags, power limits, frequencies and values.
    q.SetSParaDeviceNumber(2);
    q.SetSParaDeviceFlags(0, 1);
    q.SetSParaMinPower(0, 0.0009765625);
    q.SetSParaMaxPower(0, 0.5);
    q.SetSParaFreqNumber(0, 2);
    q.SetSParaFreq(0, 0, 1e6);
    q.SetSParaFreq(0, 1, 1e9);
    for (int p = 0; p < 2; ++p)
        for (const SParaType* s = SParaType::first; s->hasNext(); s = s->next) {
            const int k = s->idx();
            // Each S-parameter type index k gives distinct values, and the third member depends
            // only on the point p.
            q.SetSParaValue(0, p, s,
                            CQuorra::Triple(0.125 * (k + 1) - 0.25 * p, -0.0625 * (k + 1) + 0.5 * p,
                                            0.0078125 * (p + 1)));
        }
    q.SetSPDMnemonic(0, "ATT 10 dB");
    // Device 1 stays the ideal through of a new device.

    q.SetPropertyValue("a.b", "1");
    // The value contains '&' and '<', so it must be escaped in the XML of the properties record.
    q.SetPropertyValue("c", "x&y <gr\xFCn>");
    return q;
}

}  // namespace v3test
