// Reading Touchstone and uncertainty files: option line settings, line
// syntax, and every rejection with its code and callback text.

#include <sys/stat.h>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/S2PReading.h"
#include "support/TempDir.h"

namespace {

// A data line of an 's' file holds nine numbers, as the SurplusNumber reasons state, and a 'u'
// file holds five. So this line is valid only after an option line that leaves the type as S.
const std::string nineNumbers = "1 2 3 4 5 6 7 8 9\n";
// The expected-element list reported in the NoSettingAfterHash case, where "GHz!" is not taken as
// a unit, so no setting at all is recognised after "#".
const std::string alternativeExpected =
    "<alternative><eol><expect_operator><permutation><frequency_unit><param_type><data_format>"
    "<impedance><eol>";

// Builds the callback text the reader must send. For example, Expecting("<eol>", "XX") gives
// Expecting <eol> here:, a line break, then XX in double quotes.
std::string Expecting(const std::string& description, const std::string& quote) {
    return "Expecting " + description + " here:\n\"" + quote + "\"";
}

// One option line and the settings the reader must store for it. The unit, type and format are
// compared by address, so they must point at the static instances such as CFreqUnit::Hz.
struct OptionLineCase {
    const char* name;
    std::string text;
    const CFreqUnit* unit;
    const CParamType* type;
    const CDataFormat* format;
    double impedance;
};

class OptionLine : public testing::TestWithParam<OptionLineCase> {};

// Settings the line leaves out must keep their defaults, which the OnlyAComment case pins down as
// GHz, S, MA and 50 ohms.
TEST_P(OptionLine, SetsTheGivenSettingsAndKeepsTheDefaultsOfTheOthers) {
    const OptionLineCase& c = GetParam();
    // Choosing the kind from the expected type keeps the data line valid. An Uncertainty case is
    // read as 'u' with five numbers, and every other case as 's' with nine.
    const char kind = c.type == &CParamType::Uncertainty ? 'u' : 's';
    const std::string dataLine = kind == 'u' ? "1 2 3 4 5\n" : nineNumbers;
    const S2PReading reading = ReadS2PText(kind, c.text + dataLine);
    ASSERT_TRUE(reading.file) << "code " << reading.code;
    const s2p_option_line_t& settings = reading.file->m_data.option_line;
    EXPECT_FALSE(settings.option_line_missing);
    EXPECT_EQ(settings.frequency_unit, c.unit);
    EXPECT_EQ(settings.param_type, c.type);
    EXPECT_EQ(settings.data_format, c.format);
    // Exact comparison works here because each expected impedance is a small whole number that a
    // double holds exactly.
    EXPECT_EQ(settings.impedance, c.impedance);
    // An accepted file sends no message to the callback.
    EXPECT_TRUE(reading.messages.empty());
}

// Keywords match in any letter case and in any order, and may follow "#" with no blank. R takes
// its impedance after a blank or a tab, and text after "!" is a comment.
INSTANTIATE_TEST_SUITE_P(
    Settings, OptionLine,
    testing::Values(OptionLineCase{"AllLowerCase", "# hz s ri r 50\n", &CFreqUnit::Hz,
                                   &CParamType::SParameter, &CDataFormat::RI, 50},
                    OptionLineCase{"MixedCase", "# Hz S Ri R 50\n", &CFreqUnit::Hz, &CParamType::SParameter,
                                   &CDataFormat::RI, 50},
                    OptionLineCase{"AnyOrder", "# R 25 db KHZ\n", &CFreqUnit::kHz, &CParamType::SParameter,
                                   &CDataFormat::DB, 25},
                    OptionLineCase{"UnitAndFormatOnly", "# MHz RI\n", &CFreqUnit::MHz,
                                   &CParamType::SParameter, &CDataFormat::RI, 50},
                    OptionLineCase{"GigahertzMagnitudeAngle", "# GHz S MA\n", &CFreqUnit::GHz,
                                   &CParamType::SParameter, &CDataFormat::MA, 50},
                    OptionLineCase{"OnlyAComment", "# ! nothing set here\n", &CFreqUnit::GHz,
                                   &CParamType::SParameter, &CDataFormat::MA, 50},
                    OptionLineCase{"KeywordRightAfterHash", "#mhz\n", &CFreqUnit::MHz,
                                   &CParamType::SParameter, &CDataFormat::MA, 50},
                    OptionLineCase{"ImpedanceAfterTab", "# R\t75\n", &CFreqUnit::GHz, &CParamType::SParameter,
                                   &CDataFormat::MA, 75},
                    OptionLineCase{"CommentAfterBlank", "# Hz S ri ! note\n", &CFreqUnit::Hz,
                                   &CParamType::SParameter, &CDataFormat::RI, 50},
                    OptionLineCase{"Uncertainty", "# GHz U RI\n", &CFreqUnit::GHz, &CParamType::Uncertainty,
                                   &CDataFormat::RI, 50}),
    [](const testing::TestParamInfo<OptionLineCase>& info) { return info.param.name; });

// Lines may end in LF, CR alone or CRLF, and blank lines may hold blanks and tabs. A second "#"
// line before the data is skipped with all its content. Numbers may carry signs, exponents or a
// leading dot, and nan and infinities are read too.
TEST(S2PReader, KeepsEveryDataLineAsReadAcrossLineEndsBlankAndCommentLines) {
    const std::string text =
        "! header\r\n"
        "\r\n"
        "# MHz S RI R 50\r"
        "# a further option line is passed over ! 1 2 3\n"
        "1 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 ! trailing comment\r\n"
        "   \t\n"
        "! comment between data lines\n"
        "2\t-1e-3 .5 +2E2 -0.25+3 nan INF -Infinity\r"
        "3 1 1 1 1 1 1 1 1";  // no final line end
    const S2PReading reading = ReadS2PText('s', text);
    ASSERT_TRUE(reading.file) << "code " << reading.code;
    const auto& rows = reading.file->m_data.data_lines;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<double>{1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}));
    ASSERT_EQ(rows[1].size(), 9u);
    EXPECT_EQ(rows[1][1], -1e-3);
    EXPECT_EQ(rows[1][2], 0.5);
    EXPECT_EQ(rows[1][3], 200.0);
    EXPECT_EQ(rows[1][4], -0.25);  // a sign right after a number starts the next one
    // The "+3" right after -0.25 is read as this next number.
    EXPECT_EQ(rows[1][5], 3.0);
    EXPECT_TRUE(std::isnan(rows[1][6]));
    EXPECT_EQ(rows[1][7], std::numeric_limits<double>::infinity());
    EXPECT_EQ(rows[1][8], -std::numeric_limits<double>::infinity());
    // The last line is kept although the file ends without a line end.
    EXPECT_EQ(rows[2], (std::vector<double>{3, 1, 1, 1, 1, 1, 1, 1, 1}));
}

// The noise lines start at frequency 1, which is not above the last S-parameter frequency 2. So
// they are dropped rather than read as short data lines.
TEST(S2PReader, DropsTheNoiseParameterBlock) {
    const S2PReading reading = ReadS2PText('s', "# GHz\n" + nineNumbers +
                                                    "2 1 1 1 1 1 1 1 1\n\n! noise\n"
                                                    "1 0.5 0.1 20 0.2\n2 0.6 0.2 30 0.3\n");
    ASSERT_TRUE(reading.file) << "code " << reading.code;
    // Only the two S-parameter rows remain, the second at frequency 2.
    EXPECT_EQ(reading.file->m_data.data_lines.size(), 2u);
    EXPECT_EQ(reading.file->m_data.data_lines[1][0], 2.0);
}

// An upper-case 'U' kind is accepted as an uncertainty file, and each line holds a frequency and
// four numbers.
TEST(S2PReader, UncertaintyFilesHoldFiveNumbersPerLine) {
    const S2PReading reading = ReadS2PText('U', "# GHz U\n1 0.1 0.2 0.3 0.4\n2 0.5 0.6 0.7 0.8\n");
    ASSERT_TRUE(reading.file) << "code " << reading.code;
    EXPECT_EQ(reading.file->m_data.data_lines,
              (std::vector<std::vector<double>>{{1, 0.1, 0.2, 0.3, 0.4}, {2, 0.5, 0.6, 0.7, 0.8}}));
}

// One refused text with the code the reader must throw. withPath says whether the error carries
// text, which must then equal the path that was read.
struct RejectionCase {
    const char* name;
    std::string text;
    char kind;
    std::int32_t code;
    bool withPath;
    std::string message;  // empty: the callback is not called
};

class Rejection : public testing::TestWithParam<RejectionCase> {};

// reading.file is empty when the constructor threw, and then the code, text and messages hold the
// refusal.
TEST_P(Rejection, ThrowsTheCodeAndDescribesTheSyntaxError) {
    const RejectionCase& c = GetParam();
    const S2PReading reading = ReadS2PText(c.kind, c.text);
    ASSERT_FALSE(reading.file);
    EXPECT_EQ(reading.code, c.code);
    EXPECT_EQ(reading.errorHasText, c.withPath);
    if (c.withPath) {
        EXPECT_EQ(reading.errorText, reading.path);
    }
    if (c.message.empty()) {
        EXPECT_TRUE(reading.messages.empty());
    } else {
        EXPECT_EQ(reading.messages, std::vector<std::string>{c.message});
    }
}

// Code 401 means the first line that is no comment is no option line. 301 is a syntax error from
// the option line on, 315 a byte-order mark, and 402 a type that does not match the kind, with
// neither text nor message. Many quotes end in a CR LF that the file's text does not hold, as in
// DataBeforeOptionLine. Quotes are cut at 32 bytes: in BracketedKeywordLine, the 14 bytes of
// "[Version] 2.0" with its LF, 16 of the option line and 2 of "1 " make 32.
INSTANTIATE_TEST_SUITE_P(
    Files, Rejection,
    testing::Values(
        RejectionCase{"EmptyFile", "", 's', 401, true, Expecting("<option_line>", "")},
        RejectionCase{"OnlyCommentsAndEmptyLines", "! one\r\n\r\n  \t! two\r\n", 's', 401, true,
                      Expecting("<option_line>", "")},
        RejectionCase{"DataBeforeOptionLine", "! header\n" + nineNumbers, 's', 401, true,
                      Expecting("<option_line>", "1 2 3 4 5 6 7 8 9\n\r\n")},
        RejectionCase{"BracketedKeywordLine", "! v2\n  [Version] 2.0\n# GHz S MA R 50\n" + nineNumbers, 's',
                      401, true, Expecting("<option_line>", "[Version] 2.0\n# GHz S MA R 50\n1 ")},
        RejectionCase{"OnlyHash", "#\n", 's', 301, true, Expecting("<data_line_list>", "")},
        RejectionCase{"NoSettingAfterHash", "# GHz! note\n" + nineNumbers, 's', 301, true,
                      Expecting(alternativeExpected, "GHz! note\n1 2 3 4 5 6 7 8 9\n\r\n")},
        RejectionCase{"TwoUnits", "# GHz MHz\n" + nineNumbers, 's', 301, true,
                      Expecting("<eol>", "MHz\n1 2 3 4 5 6 7 8 9\n\r\n")},
        RejectionCase{"ImpedanceWithoutBlank", "# GHz S RI R50\n" + nineNumbers, 's', 301, true,
                      Expecting("<eol>", "R50\n1 2 3 4 5 6 7 8 9\n\r\n")},
        // The unit is recognised before the high byte, which then is no line end.
        RejectionCase{"HighByteAfterKeyword", "# Hz\xE9\n" + nineNumbers, 's', 301, true,
                      Expecting("<eol>", "\xE9\n1 2 3 4 5 6 7 8 9\n\r\n")},
        RejectionCase{"UnknownWord", "# GHz S XX\n" + nineNumbers, 's', 301, true,
                      Expecting("<eol>", "XX\n1 2 3 4 5 6 7 8 9\n\r\n")},
        RejectionCase{"CommaSeparated", "# GHz\n1,2,3,4,5,6,7,8,9\n", 's', 301, true,
                      Expecting("<data_line_list>", "1,2,3,4,5,6,7,8,9\n\r\n")},
        RejectionCase{"FiveNumbersWithoutU", "# GHz\n1 2 3 4 5\n", 'u', 301, true,
                      Expecting("<data_line_list>", "1 2 3 4 5\n\r\n")},
        RejectionCase{"SurplusNumber", "# GHz\n1 2 3 4 5 6 7 8 9 10\n", 's', 301, true,
                      Expecting("<eol>", "10\n\r\n")},
        RejectionCase{"SixNumberNoiseLine", "# GHz\n" + nineNumbers + "1 2 3 4 5 6\n", 's', 301, true,
                      Expecting("<eol>", "6\n\r\n")},
        RejectionCase{"ShortLineAfterData", "# GHz\n" + nineNumbers + "  1 2 3\n", 's', 301, true,
                      Expecting("<eoi>", "1 2 3\n\r\n")},
        RejectionCase{"HashLineAfterData", "# GHz\n" + nineNumbers + "# again\n", 's', 301, true,
                      Expecting("<eoi>", "# again\n\r\n")},
        RejectionCase{"HighByteInIgnoredOptionLine", "# GHz\n# caf\xE9\n" + nineNumbers, 's', 301, true,
                      Expecting("<eol>", "\xE9\n1 2 3 4 5 6 7 8 9\n\r\n")},
        RejectionCase{"LongQuoteIsCut", "# GHz\n1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n", 's',
                      301, true, Expecting("<eol>", "10 11 12 13 14 15 16 17 18 19 20")},
        // Quotes start where the expected element was sought: after the blanks
        // and comments in front of it, whichever parser gave up there.
        RejectionCase{"IndentedFirstLine", " \t1 2 3 4 5 6 7 8 9\n", 's', 401, true,
                      Expecting("<option_line>", "1 2 3 4 5 6 7 8 9\n\r\n")},
        RejectionCase{"ImpedanceTwice", "# GHz R 50 \t R 60\n" + nineNumbers, 's', 301, true,
                      Expecting("<eol>", "R 60\n1 2 3 4 5 6 7 8 9\n\r\n")},
        RejectionCase{"TextAfterData", "# GHz\n1 2 3 4 5 6 7 8 9 \t x\n", 's', 301, true,
                      Expecting("<eol>", "x\n\r\n")},
        RejectionCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF# GHz\n" + nineNumbers, 's', 315, true, ""},
        RejectionCase{"Utf16BigEndianMark", "\xFE\xFF# GHz\n" + nineNumbers, 's', 315, true, ""},
        RejectionCase{"Utf16LittleEndianMark", "\xFF\xFE# GHz\n" + nineNumbers, 's', 315, true, ""},
        RejectionCase{"UncertaintyAskedAsSParameters", "# GHz U\n1 2 3 4 5\n", 's', 402, false, ""},
        RejectionCase{"SParametersAskedAsUncertainty", "# GHz S\n" + nineNumbers, 'u', 402, false, ""},
        RejectionCase{"OtherTypeAsSParameters", "# GHz Y\n" + nineNumbers, 's', 402, false, ""},
        RejectionCase{"OtherTypeAsUncertainty", "# GHz Y\n" + nineNumbers, 'u', 402, false, ""},
        RejectionCase{"AnyKindOtherThanSOrU", "# GHz S\n" + nineNumbers, 'x', 402, false, ""}),
    [](const testing::TestParamInfo<RejectionCase>& info) { return info.param.name; });

// Where and why a refused file is wrong, by line: what a user reads when a
// file is refused on its way to a sensor. A line of five numbers counts as
// noise data only at a frequency not above the last S-parameter frequency;
// elsewhere it is a data line cut short.
struct SyntaxLineCase {
    const char* name;
    std::string text;
    char kind;
    // The one-based line the error names. CR alone and CRLF each end one line, as the
    // NumberBeyondADouble and LastLineCutToFiveNumbers cases show.
    unsigned line;
    // The reason text handed to the syntax callback, compared in full.
    std::string reason;
};

class SyntaxLine : public testing::TestWithParam<SyntaxLineCase> {};

// Each refused text must send exactly one syntax error to the second callback, naming its line and
// its reason.
TEST_P(SyntaxLine, NamesTheLineAndTheReason) {
    const SyntaxLineCase& c = GetParam();
    const S2PReading reading = ReadS2PText(c.kind, c.text);
    ASSERT_FALSE(reading.file) << "accepted";
    ASSERT_EQ(reading.syntaxErrors.size(), 1u) << "code " << reading.code;
    EXPECT_EQ(reading.syntaxErrors[0].line, c.line);
    EXPECT_EQ(reading.syntaxErrors[0].reason, c.reason);
}

// The reason given when five numbers follow at a frequency above the last S-parameter frequency.
// In LastLineCutToFiveNumbers, 2 is above 1, so "2 1 1 1 1" is a data line cut short, not noise.
const std::string cutToNoise =
    "the line holds 5 numbers where a data line holds 9; noise data may only start at a frequency not "
    "above the last S-parameter frequency";

INSTANTIATE_TEST_SUITE_P(
    Files, SyntaxLine,
    testing::Values(
        SyntaxLineCase{"LastLineCutToFiveNumbers", "! a\n# GHz\n1 1 1 1 1 1 1 1 1\r\n2 1 1 1 1\n", 's', 4,
                       cutToNoise},
        SyntaxLineCase{"CutLineWithoutFinalLineEnd", "# GHz\n1 1 1 1 1 1 1 1 1\n2 1 1 1 1", 's', 3,
                       cutToNoise},
        SyntaxLineCase{"CutLineBeforeFurtherData",
                       "# GHz\n1 1 1 1 1 1 1 1 1\n\n2 1 1 1 1 ! cut\n3 1 1 1 1 1 1 1 1\n", 's', 4,
                       cutToNoise},
        SyntaxLineCase{"NumberBeyondADouble", "# GHz\r" + nineNumbers + "2 1 1 1e400 1 1 1 1 1\n", 's', 3,
                       "the number 1e400 is out of range"},
        SyntaxLineCase{"NumberBelowADouble", "# GHz\n1 2 3 4 5 6 7 8 -1e-400\n", 's', 2,
                       "the number -1e-400 is out of range"},
        SyntaxLineCase{"WordInADataLine", "# GHz\n1 2 3 4 5 6 7 x 9\n", 's', 2, "\"x\" is not a number"},
        SyntaxLineCase{"SurplusNumber", "# GHz\n1 2 3 4 5 6 7 8 9 10\n", 's', 2,
                       "the line holds 10 numbers where a data line holds 9"},
        SyntaxLineCase{"ShortUncertaintyLine", "# HZ U\n1 2 3 4 5\n2 3 4\n", 'u', 3,
                       "the line holds 3 numbers where a data line holds 5"},
        SyntaxLineCase{"OptionLineOnly", "! header\n# GHz S\n", 's', 3,
                       "the file ends where a data line of 9 numbers must follow"},
        SyntaxLineCase{"DataBeforeOptionLine", "! header\n" + nineNumbers, 's', 2,
                       "the option line is missing: the first line that is no comment must start with \"#\""},
        SyntaxLineCase{"UnknownOptionWord", "# GHz S XX\n" + nineNumbers, 's', 1,
                       "the option line is not understood at \"XX\""},
        SyntaxLineCase{"OptionLineAfterData", "# GHz\n" + nineNumbers + "# MHz\n", 's', 3,
                       "an option line may only stand before the data lines"}),
    [](const testing::TestParamInfo<SyntaxLineCase>& info) { return info.param.name; });

// Equal frequencies are allowed here. The noise block begins at 2, the last S-parameter frequency,
// so both five-number lines are dropped and two rows remain.
TEST(S2PReader, NoiseDataMayStartAtTheLastSParameterFrequency) {
    const S2PReading reading =
        ReadS2PText('s', "# GHz\n" + nineNumbers + "2 1 1 1 1 1 1 1 1\n2 0.5 0.1 20 0.2\n3 0.6 0.2 30 0.3\n");
    ASSERT_TRUE(reading.file) << "code " << reading.code;
    EXPECT_EQ(reading.file->m_data.data_lines.size(), 2u);
}

// A FIFO is refused at once instead of waiting for a writer, a device
// instead of being read until memory runs out.
TEST(S2PReader, AFileThatCannotBeReadIsCodeOneWithItsPath) {
    // Four paths that cannot be read as a file: a missing one, a directory, a FIFO and a character
    // device. Each gives code 1 with the path as text and no callback message.
    TempDir folder;
    const std::string pipe = folder.Path() + "/pipe.s2p";
    // mkfifo returns 0 on success, and nothing ever opens this pipe for writing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& path :
         {folder.Path() + "/missing.s2p", folder.Path(), pipe, std::string("/dev/zero")}) {
        const S2PReading reading = ReadS2PFile('s', path);
        EXPECT_EQ(reading.code, 1) << path;
        EXPECT_EQ(reading.errorText, path);
        EXPECT_TRUE(reading.messages.empty());
    }
}

// Unlike an unreadable path, a null path gives code 1 with a null text, as there is no path to
// hand back.
TEST(S2PReader, ANullPathIsAnUnreadableFile) {
    try {
        CS2PDataFile file('s', nullptr, CS2PDataFile::ParseErrorCallback());
        FAIL() << "accepted";
    } catch (const MorvaneDLLError& error) {
        EXPECT_EQ(error.code, 1);
        EXPECT_EQ(error.text, nullptr);
    }
}

// With no callback, a syntax error still reaches the caller as code 301 with the path.
TEST(S2PReader, WithoutACallbackASyntaxErrorIsReportedByItsCodeAlone) {
    TempDir folder;
    const std::string path = folder.WriteFile("bad.s2p", "# GHz\n1 2 3\n");
    try {
        CS2PDataFile file('s', path.c_str(), CS2PDataFile::ParseErrorCallback());
        FAIL() << "accepted";
    } catch (const MorvaneDLLError& error) {
        EXPECT_EQ(error.code, 301);
        // EXPECT_EQ on two const char* compares addresses, so a copy of the path with the same
        // characters would fail.
        EXPECT_EQ(error.text, path.c_str());  // the caller's own pointer
    }
}

// Byte i is i*7 mod 256, and since 7 is odd the first 256 bytes take every value from 0 to 255.
// That includes NUL, CR and LF, which a text-mode read or a read that stops at NUL would alter or
// cut.
TEST(S2PReader, ReadWholeFileKeepsEveryByte) {
    TempDir folder;
    std::string bytes(10000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 % 256);
    }
    // Pre-filled, so the check shows the content is replaced rather than appended to.
    std::string content = "left over";
    ASSERT_TRUE(ReadWholeFile(folder.WriteFile("bytes.bin", bytes).c_str(), content));
    EXPECT_EQ(content, bytes);
    // An empty file reads as success with empty content.
    ASSERT_TRUE(ReadWholeFile(folder.WriteFile("empty.bin", "").c_str(), content));
    EXPECT_EQ(content, "");
    // A missing file returns false.
    EXPECT_FALSE(ReadWholeFile((folder.Path() + "/none").c_str(), content));
}

}  // namespace
