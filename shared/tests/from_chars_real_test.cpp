#include "FromCharsReal.h"

#include <gtest/gtest.h>

#include <boost/spirit/include/qi.hpp>

#include <cmath>
#include <cstring>
#include <string>

namespace {

namespace qi = boost::spirit::qi;

struct Outcome {
    bool parsed;
    std::size_t consumed;
    double value;
};

template <typename Parser>
Outcome Parse(const std::string& text, const Parser& parser) {
    const char* first = text.data();
    double value = 0.0;
    const bool parsed = qi::parse(first, text.data() + text.size(), parser, value);
    return {parsed, static_cast<std::size_t>(first - text.data()), value};
}

bool SameValue(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// Texts on which the library's own real parsers and ours agree in what they
// take and the value they give.
TEST(FromCharsReal, TakesWhatTheLibraryParsersTake) {
    const char* const texts[] = {"1",    "-1",    "+1",        "+-1",   "-+1", ".5",   "5.",       "-.5",
                                 ".",    "-",     ".e1",       "1e",    "1e+", "1e5x", "1E-3",     "0.1",
                                 "-0",   "00012", "0x10",      "1,5",   "e5",  "nan",  "-NaN",     "nan(1)",
                                 "nan(", "inf",   "-Infinity", "infin", "i",   "1.e5", "170.250 ", "1e-310"};
    const qi::real_parser<double, qi::ureal_policies<double>> unsignedReal;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Outcome expected = Parse(text, qi::double_);
        const Outcome got = Parse(text, suite_parsing::from_chars_real);
        ASSERT_EQ(got.parsed, expected.parsed);
        if (!got.parsed) continue;
        EXPECT_EQ(got.consumed, expected.consumed);
        EXPECT_TRUE(SameValue(got.value, expected.value)) << got.value << " " << expected.value;

        const Outcome expectedUnsigned = Parse(text, unsignedReal);
        const Outcome gotUnsigned = Parse(text, suite_parsing::from_chars_ureal);
        ASSERT_EQ(gotUnsigned.parsed, expectedUnsigned.parsed);
        if (gotUnsigned.parsed) {
            EXPECT_EQ(gotUnsigned.consumed, expectedUnsigned.consumed);
        }
    }
}

TEST(FromCharsReal, GivesTheCorrectlyRoundedValue) {
    // Beyond the digits a double holds, and beyond the exactly held powers of ten.
    for (const char* text :
         {"0.1", "3220E47", "7e96", "123456789012345678901234567890", "2.2250738585072014e-308"}) {
        SCOPED_TRACE(text);
        const Outcome got = Parse(text, suite_parsing::from_chars_real);
        ASSERT_TRUE(got.parsed);
        EXPECT_EQ(got.value, std::strtod(text, nullptr));
    }
}

// A number that no double holds is no number: the parser fails where it
// starts, so that a grammar reports the number itself.
TEST(FromCharsReal, OutOfRangeFailsAtTheNumber) {
    for (const char* text : {"1e400", "-2e308", "1.7976931348623159e308", "1e-400", "1e99999999999"}) {
        SCOPED_TRACE(text);
        const Outcome got = Parse(text, suite_parsing::from_chars_real);
        EXPECT_FALSE(got.parsed);
        EXPECT_EQ(got.consumed, 0u);
    }
    EXPECT_TRUE(Parse("1.7e308", suite_parsing::from_chars_real).parsed);
}

// The checked forms report such a number as an expectation failure at the
// number, and fail without moving on a text that is no number.
TEST(FromCharsReal, CheckedFormsThrowAtAnOutOfRangeNumber) {
    const std::string text = " -1e400 1";
    const char* first = text.data();
    try {
        qi::phrase_parse(first, text.data() + text.size(), *suite_parsing::checked_from_chars_real,
                         qi::space);
        FAIL() << "no expectation failure";
    } catch (const qi::expectation_failure<const char*>& failure) {
        EXPECT_EQ(failure.first, text.data() + 1);
    }
    EXPECT_THROW(Parse("2e308", suite_parsing::checked_from_chars_ureal),
                 qi::expectation_failure<const char*>);
    const Outcome none = Parse("x", suite_parsing::checked_from_chars_real);
    EXPECT_FALSE(none.parsed);
    EXPECT_EQ(none.consumed, 0u);
    EXPECT_EQ(Parse("1.5e3", suite_parsing::checked_from_chars_ureal).value, 1500.0);
}

}  // namespace
