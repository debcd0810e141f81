// Version 3 buffers against reference buffers built from the byte layout by
// tools/make_v3_buffers.py, and round trips through the codec.

#include <random>

#include "codec/CalibDataBufferCommonV3.h"
#include "v3_test_support.h"

using namespace v3test;

namespace {

// Pairs a fixture with the revision its reader and writer use and the set it must equal.
struct GoldenCase {
    const char* file;
    char revision;
    CQuorra (*makeSet)();
};

// A default-constructed set, which the empty fixtures must match.
CQuorra EmptySet() { return CQuorra(); }

const GoldenCase kGoldenCases[] = {
    {"full_3_0.bin", '0', &FullSet},
    {"full_3_1.bin", '1', &FullSet},
    {"empty_3_0.bin", '0', &EmptySet},
    {"empty_3_1.bin", '1', &EmptySet},
};

// Any revision other than '0' selects the 3.1 writer; Parse below splits the same way.
std::string Format(const CQuorra& set, char revision) {
    return revision == '0' ? Formatted30(set) : Formatted31(set);
}

void Parse(CQuorra& set, const std::string& buffer, char revision) {
    if (revision == '0')
        set.ParseBuffer_3_0(buffer);
    else
        set.ParseBuffer_3_1(buffer);
}

}  // namespace

TEST(V3Golden, WriterProducesTheReferenceBytes) {
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.file);
        const std::string expected = ReadFixture(c.file);
        const std::string written = Format(c.makeSet(), c.revision);
        ASSERT_EQ(written.size(), expected.size());
        // Compares byte by byte, so a failure names the first differing offset instead of printing
        // two binary strings.
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(static_cast<unsigned char>(written[i]), static_cast<unsigned char>(expected[i]))
                << "byte " << i;
    }
}

TEST(V3Golden, ReaderRebuildsTheDataSet) {
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.file);
        CQuorra read;
        // This property must be gone after parsing, because the dump has to equal that of a set
        // that never had it.
        read.SetPropertyValue("left.over", "from an earlier set");
        Parse(read, ReadFixture(c.file), c.revision);
        // The version is always '3', and the revision follows the fixture.
        EXPECT_EQ(read.GetVersionAndRevision(), std::make_tuple('3', c.revision));
        EXPECT_EQ(DumpWithoutVersion(read), DumpWithoutVersion(c.makeSet()));
    }
}

TEST(V3Golden, ReadValuesMatchTheLayoutWhereTheyAreSpotChecked) {
    CQuorra read;
    read.ParseBuffer_3_0(ReadFixture("full_3_0.bin"));
    EXPECT_EQ(read.GetStockNumber(), "1234.5678.02");
    EXPECT_EQ(read.GetAttribute(), "B7");
    // The expected texts hold single bytes above 0x7F, which must come back unchanged.
    EXPECT_EQ(read.GetCalLab(&CMeasurement::Misc), "Lab M\xFCnchen");
    EXPECT_EQ(read.GetCertificateNo(), "Zertifikat Nr. 7 \xE4");
    EXPECT_EQ(read.GetZeroDefault(1, 1), CQuorra::Pair(0.0, -2.0));
    EXPECT_EQ(read.GetTempCF(1, 1, 1, 1), CQuorra::Pair(1.0 + 15 / 64.0, 15 / 128.0));
    EXPECT_EQ(read.GetLinCoeff(1, 1, 0), 0.8125);
    EXPECT_EQ(read.GetSParaValue(1, 0, &SParaType::S21), CQuorra::Triple(1.0, 0.0, 0.0));
    EXPECT_EQ(read.GetPropertyValue("c"), "x&y <gr\xFCn>");
}

TEST(V3Golden, WriteReadWriteGivesIdenticalBytes) {
    for (const GoldenCase& c : kGoldenCases) {
        SCOPED_TRACE(c.file);
        const std::string first = Format(c.makeSet(), c.revision);
        CQuorra read;
        Parse(read, first, c.revision);
        EXPECT_EQ(Format(read, c.revision), first);
        EXPECT_EQ(Format(read, c.revision), first);  // a set formats the same every time
    }
}

TEST(V3Golden, ReadingTheOtherRevisionAfterAFullRoundTripKeepsTheSet) {
    // 3.0 and 3.1 carry the same data set; converting between them loses nothing
    // for values that "%g" writes exactly.
    CQuorra fromV30;
    fromV30.ParseBuffer_3_0(ReadFixture("full_3_0.bin"));
    CQuorra viaV31;
    viaV31.ParseBuffer_3_1(Formatted31(fromV30));
    // After passing through 3.1, the 3.0 bytes must equal the original fixture exactly.
    EXPECT_EQ(Formatted30(viaV31), ReadFixture("full_3_0.bin"));
}

TEST(V3Checksum, AgreesWithZlibWithoutTheFinalInversion) {
    // A fixed seed keeps the random inputs the same on every run.
    std::mt19937 random(7);
    // The sizes cover empty input, lengths that are not multiples of 4, and a large odd length.
    for (std::size_t size : {0u, 1u, 3u, 4u, 255u, 4096u, 100003u}) {
        std::string bytes(size, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        EXPECT_EQ(CalibDataBufferCommonV3::Checksum(bytes.data(), bytes.size()), ZlibJamCrc(bytes)) << size;
        // Run over the data and its own little-endian checksum, the register ends at 0.
        const std::string sealed = bytes + I32(static_cast<std::int32_t>(ZlibJamCrc(bytes)));
        EXPECT_EQ(CalibDataBufferCommonV3::Checksum(sealed.data(), sealed.size()), 0u) << size;
    }
    // A null pointer gives 0xFFFFFFFF whatever size is claimed, the register's starting value.
    EXPECT_EQ(CalibDataBufferCommonV3::Checksum(nullptr, 10), 0xFFFFFFFFu);
    // "123456789" is the standard CRC-32 check input and 0xCBF43926 its standard result. Matching
    // that value with every bit flipped shows the codec leaves out only the final inversion.
    EXPECT_EQ(CalibDataBufferCommonV3::Checksum("123456789", 9), 0xCBF43926u ^ 0xFFFFFFFFu);
}
