// Touchstone files published by others, kept byte for byte in tests/data.

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/S2PReading.h"

namespace {

// Joins the build's S2P_TEST_DATA folder with touchstone/ and the name. For example,
// 03-hz-ri-tabs.s2p becomes S2P_TEST_DATA/touchstone/03-hz-ri-tabs.s2p.
std::string SampleFile(const std::string& name) { return std::string(S2P_TEST_DATA) + "/touchstone/" + name; }

// One sample file the reader must accept, with its unit, format and row count. The first and last
// frequencies are in Hz, as GetFrequency gives them after scaling from the file's unit, e.g. 400
// MHz as 400e6.
struct AcceptedFile {
    const char* name;
    const CFreqUnit* unit;
    const CDataFormat* format;
    unsigned rows;
    double firstFrequencyHz;
    double lastFrequencyHz;
};

class AcceptedSample : public testing::TestWithParam<AcceptedFile> {};

TEST_P(AcceptedSample, ReadsSettingsAndRows) {
    const AcceptedFile& f = GetParam();
    const S2PReading reading = ReadS2PFile('s', SampleFile(f.name));
    ASSERT_TRUE(reading.file) << "code " << reading.code << " "
                              << (reading.messages.empty() ? "" : reading.messages.front());
    const CS2PDataFile& file = *reading.file;
    EXPECT_EQ(file.m_data.option_line.frequency_unit, f.unit);
    EXPECT_EQ(file.m_data.option_line.param_type, &CParamType::SParameter);
    EXPECT_EQ(file.m_data.option_line.data_format, f.format);
    // Every sample, including the one whose name says it has no R, must end with 50 ohms.
    EXPECT_EQ(file.m_data.option_line.impedance, 50.0);
    ASSERT_EQ(file.GetRowCount(), f.rows);
    EXPECT_DOUBLE_EQ(file.GetFrequency(0), f.firstFrequencyHz);
    // rows - 1 is the last row, and the ASSERT above keeps this index in range.
    EXPECT_DOUBLE_EQ(file.GetFrequency(f.rows - 1), f.lastFrequencyHz);
    // Asked for as an uncertainty file, each is refused for its type.
    S2PReading asUncertainty = ReadS2PFile('u', SampleFile(f.name));
    // Each sample holds S-parameter data, so reading it as 'u' is refused with 402.
    EXPECT_EQ(asUncertainty.code, 402);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AcceptedSample,
    testing::Values(
        AcceptedFile{"01-hz-lowercase-crlf.s2p", &CFreqUnit::Hz, &CDataFormat::RI, 4, 1, 20},
        AcceptedFile{"03-hz-ri-tabs.s2p", &CFreqUnit::Hz, &CDataFormat::RI, 40, 50e6, 2e9},
        AcceptedFile{"04-mhz-ma-noise.s2p", &CFreqUnit::MHz, &CDataFormat::MA, 37, 400e6, 2000e6},
        AcceptedFile{"05-ghz-ma-no-r-port-impedance.s2p", &CFreqUnit::GHz, &CDataFormat::MA, 5, 0.9e9, 1.1e9},
        AcceptedFile{"06-ghz-ri-latin1-comment.s2p", &CFreqUnit::GHz, &CDataFormat::RI, 1, 1e9, 1e9},
        AcceptedFile{"07-bare-hash-defaults-noise.s2p", &CFreqUnit::GHz, &CDataFormat::MA, 2, 2e9, 22e9}),
    [](const testing::TestParamInfo<AcceptedFile>& info) {
        // The test name is File plus the first two characters of the file name, e.g. File03, so
        // each sample needs a distinct prefix to keep the names unique.
        return "File" + std::string(info.param.name).substr(0, 2);
    });

TEST(RealFiles, Latin1CommentFileHoldsItsOneRowAsPublished) {
    const S2PReading reading = ReadS2PFile('s', SampleFile("06-ghz-ri-latin1-comment.s2p"));
    ASSERT_TRUE(reading.file);
    // The Latin-1 byte in the comment leaves the one row unchanged.
    EXPECT_EQ(reading.file->m_data.data_lines.front(), (std::vector<double>{1, 1, -1, -1, 1, 1, -1, 1, -1}));
}

TEST(RealFiles, RejectedFilesGiveTheirCodes) {
    const S2PReading hParameters = ReadS2PFile('s', SampleFile("08-khz-h-parameters.s2p"));
    EXPECT_EQ(hParameters.code, 402);
    // A type refusal carries no text and sends no message.
    EXPECT_FALSE(hParameters.errorHasText);
    EXPECT_TRUE(hParameters.messages.empty());

    const S2PReading byteOrderMark = ReadS2PFile('s', SampleFile("09-utf8-bom.s2p"));
    EXPECT_EQ(byteOrderMark.code, 315);
    EXPECT_EQ(byteOrderMark.errorText, byteOrderMark.path);
    EXPECT_TRUE(byteOrderMark.messages.empty());

    // "# GHz S RI R (10+10j) ": R is not followed by a number, so the line must end there.
    const S2PReading complexImpedance = ReadS2PFile('s', SampleFile("10-complex-r.s2p"));
    EXPECT_EQ(complexImpedance.code, 301);
    // The quote stops at 32 bytes, so the second option line is cut inside its impedance.
    EXPECT_EQ(complexImpedance.messages,
              std::vector<std::string>{"Expecting <eol> here:\n\"R (10+10j) \n# GHz S RI R (20+20j\""});
}

// The shared test data lies beside the source tree: the test runner names
// that tree in SUITE_SOURCE_DIR; without it, the tree this program was built from.
std::string SharedTestData() {
    // A variable that is unset or empty, or that names a tree with no shared folder, falls back to
    // SUITE_SHARED_TESTDATA, which is fixed at build time.
    const char* sourceDir = std::getenv("SUITE_SOURCE_DIR");
    if (sourceDir != nullptr && *sourceDir != '\0') {
        const std::string fromEnvironment = std::string(sourceDir) + "/../shared/testdata";
        if (std::filesystem::is_directory(fromEnvironment)) {
            return fromEnvironment;
        }
    }
    return SUITE_SHARED_TESTDATA;
}

// A later-version Touchstone file from the shared test data, where present.
TEST(RealFiles, VersionTwoFileIsRejectedForItsBracketedKeywords) {
    const std::string path = SharedTestData() + "/touchstone/11-touchstone-v2-1.s2p";
    if (!std::filesystem::exists(path)) {
        // The test is skipped rather than failed when the shared data is absent.
        GTEST_SKIP() << "shared test data not found: " << path;
    }
    const S2PReading reading = ReadS2PFile('s', path);
    EXPECT_EQ(reading.code, 401);
    // A bracketed keyword line before the option line gives 401, and the quote is cut at 32 bytes,
    // ending in "[N".
    EXPECT_EQ(reading.messages, std::vector<std::string>{
                                    "Expecting <option_line> here:\n\"[Version] 2.1\n# GHz S RI R 50\n[N\""});
}

}  // namespace
