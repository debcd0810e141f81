/*
 * Tests CLocaleNumber, which reads numbers with either a point or a comma and converts between dBm
 * and watts, and CNrString, which keeps its last input text and last result between calls. Each
 * CNrString conversion stores the text it was given and its result, so GetText, GetLastInt and
 * GetLastLong can be read afterwards. HexToBytes fills a byte buffer that the object holds, and
 * the caller reads it through the returned pointer or through GetBytes.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "CLocaleNumber.h"
#include "CNrString.h"

namespace {

TEST(LocaleNumber, ReadsPointAndCommaAlike) {
    struct Case {
        const char* text;
        double value;
    };
    // Leading blanks are skipped and reading stops at the first character that cannot belong to
    // the number, so "  -2,25e2 dBm" gives -225. Empty or non-numeric text gives 0.
    const Case cases[] = {
        {"1,5", 1.5}, {"1.5", 1.5}, {"  -2,25e2 dBm", -225.0}, {"3", 3.0}, {"", 0.0},
        {"abc", 0.0}, {".5", 0.5},
    };
    const CLocaleNumber number;
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(number.TextToDouble(c.text), c.value) << c.text;
        EXPECT_DOUBLE_EQ(number.StringToDouble(c.text), c.value) << c.text;
    }
    EXPECT_EQ(number.TextToDouble(nullptr), 0.0);
}

TEST(LocaleNumber, PowerLevelConversions) {
    // The expected values follow watts = 10^(dBm/10) / 1000: 0 dBm gives 0.001 W, and -30 dBm
    // gives 1e-6 W.
    EXPECT_DOUBLE_EQ(CLocaleNumber::DbmToWatt(0.0), 0.001);
    EXPECT_DOUBLE_EQ(CLocaleNumber::DbmToWatt(-30.0), 1e-6);
    EXPECT_DOUBLE_EQ(CLocaleNumber::DbmToWatt(20.0), 0.1);
    EXPECT_DOUBLE_EQ(CLocaleNumber::WattToDbm(0.001), 0.0);
    // A negative power is taken by its size, so -0.001 W gives 0 dBm just as 0.001 W does.
    EXPECT_DOUBLE_EQ(CLocaleNumber::WattToDbm(-0.001), 0.0);
    EXPECT_DOUBLE_EQ(CLocaleNumber::WattToDbm(1.0), 30.0);
    // Zero, and powers so small that they would fall below -120 dBm (1e-20 W would be -170 dBm),
    // are held at -120.
    EXPECT_DOUBLE_EQ(CLocaleNumber::WattToDbm(0.0), -120.0);
    EXPECT_DOUBLE_EQ(CLocaleNumber::WattToDbm(1e-20), -120.0);
}

TEST(NrString, DecimalConversionsKeepTheirLastResult) {
    CNrString text;
    EXPECT_EQ(text.ToInt("  -42x"), -42);
    EXPECT_EQ(text.GetText(), "  -42x");
    EXPECT_EQ(text.GetLastInt(), -42);
    EXPECT_EQ(text.ToLong("123456789"), 123456789);
    EXPECT_EQ(text.GetLastLong(), 123456789);
    // Out-of-range text is clamped to the 32-bit limits rather than wrapped. Text with no number
    // gives 0.
    EXPECT_EQ(text.ToLong("99999999999"), INT32_MAX);
    EXPECT_EQ(text.ToInt("-99999999999"), INT_MIN);
    EXPECT_EQ(text.ToInt("none"), 0);
    EXPECT_DOUBLE_EQ(text.ToDouble("2,5"), 2.5);
    text.SetText("17");
    EXPECT_EQ(text.ToInt(), 17);
}

TEST(NrString, HexTextToInteger) {
    struct Case {
        const char* text;
        int value;
    };
    // "1 F" gives 271, which is 0x10F: the blank counts as a zero digit. "FFFFFFFF" wraps to -1.
    // "100000000" gives 0 because its ninth digit is shifted out of 32 bits.
    const Case cases[] = {
        {"0x1F", 31},     {"1 F", 271}, {"ff", 255}, {"7fffffff", INT_MAX}, {"FFFFFFFF", -1},
        {"100000000", 0}, {"", 0},      {"g1", 1},   {"aB", 171},
    };
    for (const Case& c : cases) {
        CNrString text;
        EXPECT_EQ(text.HexToInt(c.text), c.value) << c.text;
        EXPECT_EQ(text.GetLastLong(), c.value) << c.text;
    }
}

TEST(NrString, HexTextToBytes) {
    struct Case {
        const char* text;
        std::vector<std::uint8_t> bytes;
    };
    // Digits are taken in pairs and blanks between pairs are skipped. A lone last digit is
    // dropped, so "123" gives the single byte 0x12. Text made only of blanks gives no bytes.
    const Case cases[] = {
        {"01 ff 7A", {0x01, 0xFF, 0x7A}}, {"123", {0x12}}, {"0d0a", {0x0D, 0x0A}}, {"  ", {}}, {"", {}},
    };
    for (const Case& c : cases) {
        CNrString text;
        int count = -1;
        const std::uint8_t* bytes = text.HexToBytes(count, c.text);
        ASSERT_EQ(count, static_cast<int>(c.bytes.size())) << c.text;
        EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + count), c.bytes) << c.text;
    }

    CNrString own("A1B2");
    int count = 0;
    // Without an argument, HexToBytes converts the object's own text.
    own.HexToBytes(count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(own.GetBytes(), (std::vector<std::uint8_t>{0xA1, 0xB2}));
}

TEST(NrString, CutAtControlCharacters) {
    struct Case {
        const char* text;
        const char* cut;
    };
    // The text is cut at its first character below a blank (tab, CR, 0x01) or above 0x7F (0x80).
    const Case cases[] = {
        {"abc\x80"
         "def",
         "abc"},
        {"ab\tc", "ab"},
        {"line\r\n", "line"},
        {"plain text", "plain text"},
        {"\x01x", ""},
    };
    for (const Case& c : cases) {
        CNrString text(c.text);
        text.CutAtControlChar();
        EXPECT_EQ(text.GetText(), c.cut) << c.text;

        char buffer[32];
        std::strcpy(buffer, c.text);
        CNrString other("unchanged");
        // The overload that takes a buffer cuts that buffer in place and leaves the object's own
        // text untouched.
        other.CutAtControlChar(buffer);
        EXPECT_STREQ(buffer, c.cut);
        EXPECT_EQ(other.GetText(), "unchanged");
    }
}

}  // namespace
