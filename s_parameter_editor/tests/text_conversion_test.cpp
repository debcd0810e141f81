// Conversions between wide window texts and narrow ISO-8859-1 / UTF-8 strings.

#include <limits>

#include <gtest/gtest.h>

#include "sundrel/TextConversion.h"

namespace {

// Characters up to U+00FF become single bytes and the euro sign is dropped, so "€5" becomes "5".
// Every byte from 1 to 255 survives the round trip through the wide text.
TEST(TextConversion, Latin1KeepsWhatItCanHoldAndDropsTheRest) {
    EXPECT_EQ(ToLatin1(L"Gr\u00fc\u00dfe \u20ac5 \u00ff"),
              "Gr\xfc\xdf"
              "e 5 \xff");
    EXPECT_EQ(ToLatin1(L""), "");
    EXPECT_EQ(FromLatin1("caf\xe9 \xa0\xff"), L"caf\u00e9 \u00a0\u00ff");
    std::string allBytes;
    for (int b = 1; b < 256; ++b) {
        allBytes += static_cast<char>(b);
    }
    EXPECT_EQ(ToLatin1(FromLatin1(allBytes)), allBytes);
}

TEST(TextConversion, Utf8RoundTripsAndDropsInvalidSequences) {
    // U+00E9 is C3 A9, U+20AC is E2 82 AC, U+1D11E is F0 9D 84 9E.
    EXPECT_EQ(ToUtf8(L"\u00e9\u20ac\U0001D11E"), "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e");
    EXPECT_EQ(FromUtf8("\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e"), L"\u00e9\u20ac\U0001D11E");
    // The literal is split so "\xff" and "b" are not read as the one hex escape "\xffb". The
    // invalid byte is skipped and the letters around it kept.
    EXPECT_EQ(FromUtf8("a\xff"
                       "b"),
              L"ab");
    EXPECT_EQ(FromUtf8("lab\xe2\x82"), L"lab");  // cut-off sequence at the end
}

struct WindowIntCase {
    const wchar_t* text;
    // The fallback value is passed to GetWindowInt, so any case expecting it is a rejected text.
    int expected;  // -99 is the fallback
};

class WindowInt : public testing::TestWithParam<WindowIntCase> {};

// Accepts at most one sign followed by ASCII digits, with leading zeros allowed, across the whole
// int range. Overflow, spaces, exponents, hex, suffixes, an empty text and non-ASCII digits give
// the fallback.
TEST_P(WindowInt, TakesASignAndDigitsOnlyWithinTheIntRange) {
    EXPECT_EQ(GetWindowInt(GetParam().text, -99), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WindowInt,
    testing::Values(WindowIntCase{L"1000", 1000}, WindowIntCase{L"+7", 7}, WindowIntCase{L"-250", -250},
                    WindowIntCase{L"007", 7}, WindowIntCase{L"-0", 0},
                    WindowIntCase{L"2147483647", std::numeric_limits<int>::max()},
                    WindowIntCase{L"-2147483648", std::numeric_limits<int>::min()},
                    WindowIntCase{L"2147483648", -99}, WindowIntCase{L"-2147483649", -99},
                    WindowIntCase{L"99999999999999999999999", -99}, WindowIntCase{L"", -99},
                    WindowIntCase{L"+", -99}, WindowIntCase{L"-", -99}, WindowIntCase{L"+-5", -99},
                    WindowIntCase{L" 5", -99}, WindowIntCase{L"5 ", -99}, WindowIntCase{L"1e3", -99},
                    WindowIntCase{L"0x10", -99}, WindowIntCase{L"12ms", -99},
                    WindowIntCase{L"\u0663", -99}));  // an Arabic-Indic digit three

}  // namespace
