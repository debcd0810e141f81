// The field value syntaxes: what each value rule accepts, the value it
// stores and the exact report of a value that does not fit.

#include "db_test_support.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>

namespace {

using vellix_test::ParseSections;
using vellix_test::ReportStart;

// Wraps one element with its content in one section, so each case tests a single value on its own;
// Hw("paths", "7") gives "<hardware><paths>7</paths></hardware>".
std::string Element(const std::string& section, const std::string& element, const std::string& content) {
    return "<" + section + "><" + element + ">" + content + "</" + element + "></" + section + ">";
}
// Shorthands for the sections used most; other sections call Element directly.
std::string Id(const std::string& e, const std::string& c) { return Element("identity", e, c); }
std::string Hw(const std::string& e, const std::string& c) { return Element("hardware", e, c); }
std::string Usb(const std::string& e, const std::string& c) { return Element("usb", e, c); }
std::string Cal(const std::string& e, const std::string& c) { return Element("calibration", e, c); }
std::string Perf(const std::string& e, const std::string& c) { return Element("perftest", e, c); }
std::string Lim(const std::string& e, const std::string& c) { return Element("limits", e, c); }

// --- text values -----------------------------------------------------------

struct TextCase {
    std::string sections;
    std::function<std::string(const sensor_data_t&)> field;
    std::string expected;
};

// Lets googletest show a case as its section text in test names and failures instead of dumping
// the struct's bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.sections; }

class TextValues : public ::testing::TestWithParam<TextCase> {};

// The parse must succeed with no message and give at least one sensor before the field is read.
TEST_P(TextValues, StoreTheCharactersRead) {
    const auto outcome = ParseSections(GetParam().sections);
    ASSERT_TRUE(outcome.messages.empty()) << outcome.message();
    ASSERT_FALSE(outcome.sensors().empty());
    EXPECT_EQ(GetParam().field(outcome.first()), GetParam().expected);
}

const auto name = [](const sensor_data_t& s) { return s.identity.name; };
const auto stock = [](const sensor_data_t& s) { return s.identity.stocknumber; };
const auto spdev = [](const sensor_data_t& s) { return s.calibration.spdev; };
const auto variant = [](const sensor_data_t& s) { return s.hardware.variant; };
const auto ddt = [](const sensor_data_t& s) { return s.usb.ddt; };
// The calibration format is a single char; it becomes a one-letter string so it fits TextCase.
const auto format = [](const sensor_data_t& s) { return std::string(1, s.calibration.format); };

// Space and comments before a value are skipped and a trailing newline is dropped, yet spdev keeps
// spaces and tabs inside and at its end; byte 0xE9 is stored, 0xA0 counts as space, 0xB2 is kept;
// a variant of eight digits and 0xB9 is accepted; a stock number may have "." or "K" before its
// last two digits.
INSTANTIATE_TEST_SUITE_P(Rules, TextValues,
                         ::testing::Values(TextCase{Id("name", ""), name, ""},
                                           TextCase{Id("name", "A-b_c.9"), name, "A-b_c.9"},
                                           TextCase{Id("name", " <!-- before --> abc\n"), name, "abc"},
                                           TextCase{Id("name", "\xE9t\xE9"), name, "\xE9t\xE9"},
                                           TextCase{Id("name", "\xA0\xB2x"), name,
                                                    "\xB2x"},  // no-break space skipped, superscript two kept
                                           TextCase{Cal("spdev", "\n a b  "), spdev, "a b  "},
                                           TextCase{Cal("spdev", "x\ty"), spdev, "x\ty"},
                                           TextCase{Hw("variant", "12345678\xB9"), variant, "12345678\xB9"},
                                           TextCase{Id("stocknumber", "1234.5678.02"), stock, "1234.5678.02"},
                                           TextCase{Id("stocknumber", "1234.5678K02"), stock, "1234.5678K02"},
                                           TextCase{Usb("ddt", "T-1"), ddt, "T-1"},
                                           TextCase{Cal("format", " 3 "), format, "3"},
                                           TextCase{Cal("format", "<!-- c -->x"), format, "x"}));

// --- single numbers --------------------------------------------------------

struct NumberCase {
    // One accepted single number, compared as a double so integer, boolean and floating fields
    // share one table.
    std::string sections;
    std::function<double(const sensor_data_t&)> field;
    double expected;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.sections; }

// Each NumberCase below runs this test once.
class NumberValues : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberValues, StoreTheNumberRead) {
    const auto outcome = ParseSections(GetParam().sections);
    ASSERT_TRUE(outcome.messages.empty()) << outcome.message();
    ASSERT_FALSE(outcome.sensors().empty());
    const double value = GetParam().field(outcome.first());
    // NaN never equals itself, so a NaN expectation is checked with isnan instead of EXPECT_EQ.
    if (std::isnan(GetParam().expected)) {
        EXPECT_TRUE(std::isnan(value));
    } else {
        EXPECT_EQ(value, GetParam().expected);
    }
}

// Each accessor widens its field to double; a pid of 4294967295 stays exact, since a double holds
// every 32-bit integer.
const auto pid = [](const sensor_data_t& s) { return double(s.usb.pid); };
const auto hwfbits = [](const sensor_data_t& s) { return double(s.hardware.hwfbits); };
const auto imp = [](const sensor_data_t& s) { return s.hardware.imp; };
const auto paths = [](const sensor_data_t& s) { return double(s.hardware.paths); };
const auto dshift = [](const sensor_data_t& s) { return double(s.hardware.dshift); };
const auto spnomatt = [](const sensor_data_t& s) { return s.perftest.spnomatt; };
const auto limitsDb = [](const sensor_data_t& s) { return double(s.perftest.limits_db); };
const auto calrepl = [](const sensor_data_t& s) { return double(s.perftest.calrepl); };
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// pid and hwfbits read hex after "0x" or "0X" in either letter case, and decimal with leading
// zeros, up to 4294967295; imp takes "1.", ".5", exponents, inf and NaN; dshift takes either sign;
// spnomatt reads -1.5e1 as -15; the booleans store 1 and 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, NumberValues,
    ::testing::Values(NumberCase{Usb("pid", "0x1F"), pid, 31}, NumberCase{Usb("pid", "0X1f"), pid, 31},
                      NumberCase{Usb("pid", "0031"), pid, 31},
                      NumberCase{Usb("pid", "4294967295"), pid, 4294967295.0},
                      NumberCase{Hw("hwfbits", "0xffffffff"), hwfbits, 4294967295.0},
                      NumberCase{Hw("imp", "1."), imp, 1}, NumberCase{Hw("imp", ".5"), imp, 0.5},
                      NumberCase{Hw("imp", "1e3"), imp, 1000}, NumberCase{Hw("imp", "2.5E-2"), imp, 0.025},
                      NumberCase{Hw("imp", "inf"), imp, std::numeric_limits<double>::infinity()},
                      NumberCase{Hw("imp", "NaN"), imp, kNaN}, NumberCase{Hw("paths", " 12 "), paths, 12},
                      NumberCase{Hw("paths", "007"), paths, 7},
                      // the same 32-bit pattern: 2^32 - 1 reads back as -1
                      NumberCase{Hw("paths", "4294967295"), paths, -1},
                      NumberCase{Hw("dshift", "-5"), dshift, -5}, NumberCase{Hw("dshift", "+7"), dshift, 7},
                      NumberCase{Perf("spnomatt", "-1.5e1"), spnomatt, -15},
                      NumberCase{Perf("limits_db", "true"), limitsDb, 1},
                      NumberCase{Perf("calrepl", "false"), calrepl, 0}));

// --- lists and groups ------------------------------------------------------

struct ListCase {
    // One accepted list, compared as doubles in the order the values appear in the text.
    std::string sections;
    std::function<std::vector<double>(const sensor_data_t&)> field;
    std::vector<double> expected;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.sections; }

class ListValues : public ::testing::TestWithParam<ListCase> {};

// Both vectors are compared with ==, so the size and every value must match exactly.
TEST_P(ListValues, StoreTheValuesInFileOrder) {
    const auto outcome = ParseSections(GetParam().sections);
    ASSERT_TRUE(outcome.messages.empty()) << outcome.message();
    ASSERT_FALSE(outcome.sensors().empty());
    EXPECT_EQ(GetParam().field(outcome.first()), GetParam().expected);
}

// Joins nested groups in order, so a field stored as groups compares as one flat list; groups {1,
// 2} and {3, 4} give {1, 2, 3, 4}.
template <typename Container>
std::vector<double> Flat(const Container& groups) {
    std::vector<double> all;
    for (const auto& group : groups) all.insert(all.end(), group.begin(), group.end());
    return all;
}
// Copies any container of numbers into doubles, so integer and fixed-size fields compare like the
// others.
template <typename Ints>
std::vector<double> AsDoubles(const Ints& ints) {
    return std::vector<double>(ints.begin(), ints.end());
}

const auto diodes = [](const sensor_data_t& s) { return AsDoubles(s.hardware.diodes); };
const auto dgain = [](const sensor_data_t& s) { return s.hardware.dgain; };
const auto fullscale = [](const sensor_data_t& s) { return s.hardware.fullscale; };
const auto intpoly = [](const sensor_data_t& s) { return s.calibration.intpolydata; };
const auto linlevels = [](const sensor_data_t& s) { return s.perftest.linlevels; };
const auto calfreqs = [](const sensor_data_t& s) { return s.perftest.calfreqs; };
const auto diodepar = [](const sensor_data_t& s) { return Flat(s.calibration.diodepar); };
const auto modelpar = [](const sensor_data_t& s) { return Flat(s.calibration.modelpar); };
const auto gmodelpar = [](const sensor_data_t& s) { return AsDoubles(s.calibration.gmodelpar); };
const auto clip = [](const sensor_data_t& s) { return AsDoubles(s.perftest.calfreqsclip); };
const auto path2path = [](const sensor_data_t& s) { return AsDoubles(s.perftest.path2path); };
const auto rederr = [](const sensor_data_t& s) { return Flat(s.perftest.rederrlimits); };
const auto s21 = [](const sensor_data_t& s) { return Flat(s.perftest.splimits_s21); };
const auto freq = [](const sensor_data_t& s) { return AsDoubles(s.limits.freq); };
// Each pair is flattened lower then upper, so "-1 2 -inf 3" compares as -1, 2, -inf, 3.
const auto linerr = [](const sensor_data_t& s) {
    std::vector<double> all;
    for (const auto& [lower, upper] : s.perftest.linerrlimits) {
        all.push_back(lower);
        all.push_back(upper);
    }
    return all;
};
const auto zulcavgf = [](const sensor_data_t& s) { return AsDoubles(s.perftest.zulcavgf); };
const auto rterm = [](const sensor_data_t& s) { return AsDoubles(s.selftest_limits.r_term); };
constexpr double kInf = std::numeric_limits<double>::infinity();

// Ranges [start:step:end] expand among plain values; [0:1:0] gives only 0, and [1e9:1e8:5e8],
// whose end lies below its start, gives nothing; per these lists linlevels range values come out
// at one decimal (-0.75 as -0.8) while the plain 0.04 stays, and calfreqs range values come out
// whole, [0.5:1:3] giving 1, 2, 3.
INSTANTIATE_TEST_SUITE_P(
    Rules, ListValues,
    ::testing::Values(
        ListCase{Hw("diodes", "1 2 <!-- third --> 3"), diodes, {1, 2, 3}},
        ListCase{Hw("diodes", ""), diodes, {}}, ListCase{Hw("dgain", "-1.5 2"), dgain, {-1.5, 2}},
        ListCase{Hw("fullscale", "\n1e-3\t2e-3\n"), fullscale, {1e-3, 2e-3}},
        ListCase{Cal("intpolydata", "3 1 -2.5 0.25"), intpoly, {3, 1, -2.5, 0.25}},
        ListCase{Perf("linlevels", "-10 [0:2.5:5] 7"), linlevels, {-10, 0, 2.5, 5, 7}},
        ListCase{Perf("linlevels", "[0:0.1:0.3]"), linlevels, {0, 0.1, 0.2, 0.3}},
        ListCase{Perf("linlevels", "[ -1 : 0.25 : 0 ] 0.04"), linlevels, {-1, -0.8, -0.5, -0.3, 0, 0.04}},
        ListCase{Perf("linlevels", "[0:1:0]"), linlevels, {0}},
        ListCase{Perf("calfreqs", "[0.5:1:3]"), calfreqs, {1, 2, 3}},
        ListCase{Perf("calfreqs", "0.5 [1:1:2] 2"), calfreqs, {0.5, 1, 2, 2}},
        ListCase{Perf("calfreqs", "[1e9:1e8:5e8]"), calfreqs, {}},
        ListCase{Perf("calfreqs", "[1e9:2.5e8:2e9]"), calfreqs, {1e9, 1.25e9, 1.5e9, 1.75e9, 2e9}},
        ListCase{Cal("diodepar", "1 2 3 -4 -5 -6 -7 8 0 0 0 0 0 0 0 1"),
                 diodepar,
                 {1, 2, 3, -4, -5, -6, -7, 8, 0, 0, 0, 0, 0, 0, 0, 1}},
        ListCase{Cal("diodepar", ""), diodepar, {}},
        ListCase{Cal("modelpar", "1 2 3 4 5"), modelpar, {1, 2, 3, 4, 5}},
        ListCase{Cal("gmodelpar", "1 -2 3"), gmodelpar, {1, -2, 3}},
        ListCase{Perf("calfreqsclip", "-5 -1"), clip, {-5, -1}},
        ListCase{Perf("path2path", "1 2 3 4"), path2path, {1, 2, 3, 4}},
        ListCase{Perf("rederrlimits", "1 2 3 4"), rederr, {1, 2, 3, 4}},
        ListCase{Perf("linerrlimits", "-1 2 -inf 3"), linerr, {-1, 2, -kInf, 3}},
        ListCase{Perf("splimits_s21", "1 -2 3"), s21, {1, -2, 3}},
        ListCase{Perf("zulcavgf", "4 8"), zulcavgf, {4, 8}}, ListCase{Lim("freq", "1 2"), freq, {1, 2}},
        ListCase{Element("selftest_limits", "r_term", "1 <!-- ohm --> 2"), rterm, {1, 2}}));

// --- properties and features -----------------------------------------------

TEST(PropertyValues, QuotedBareAndUnclosedForms) {
    // Properties are key and value pairs: a quoted value may hold spaces, "<" and a newline, ""
    // gives an empty value, and a bare value such as 12.5 ends at the next space.
    const auto outcome = ParseSections(
        Cal("properties", "gain.offset \"a b\" k 12.5 multi \"x<y\nz\" empty \"\" last \"open"));
    ASSERT_TRUE(outcome.messages.empty()) << outcome.message();
    // The last quote has no partner in the rest of the text, so the bare
    // form reads it, up to the "<" of the closing tag.
    EXPECT_THAT(outcome.first().calibration.properties,
                ::testing::ElementsAre(::testing::Pair("gain.offset", "a b"), ::testing::Pair("k", "12.5"),
                                       ::testing::Pair("multi", "x<y\nz"), ::testing::Pair("empty", ""),
                                       ::testing::Pair("last", "\"open")));
}

TEST(FeatureValues, EmptyAndSeveral) {
    // An empty features element gives an empty list; words are split on any space, a newline
    // included, and may contain "-" and "_".
    EXPECT_TRUE(ParseSections(Element("firmware", "features", "")).first().firmware.features.empty());
    EXPECT_THAT(ParseSections(Element("firmware", "features", " a b-c\n_d ")).first().firmware.features,
                ::testing::ElementsAre("a", "b-c", "_d"));
}

TEST(DateValues, NoCalendarCheck) {
    // Any processing instruction serves as the declaration here, and the date is stored as written
    // although month 13 and day 40 do not exist; with no sensor the code is 503.
    const auto outcome = vellix_test::ParseText(
        std::string("<?x?><sensordb><version><date>2024-13-40</date>") + "</version></sensordb>");
    EXPECT_EQ(outcome.code, 503);
    EXPECT_EQ(outcome.db->GetSensorDBDate(), "2024-13-40");
}

// --- values that do not fit ------------------------------------------------

struct ErrorCase {
    std::string sections;
    std::string expected;     // description of the expected item
    std::string textAtError;  // start of the quoted text
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.sections; }

// Each ErrorCase of the four instantiations below runs this test once.
class ValueErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ValueErrors, ReportTheExpectedItemWhereItIsMissing) {
    const auto outcome = ParseSections(GetParam().sections);
    // Every case must fail with code 502 and exactly one message; only the start is compared,
    // since the quote runs on past the given text.
    EXPECT_EQ(outcome.code, 502);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_THAT(outcome.message(),
                ::testing::StartsWith(ReportStart(GetParam().expected, GetParam().textAtError)));
}

// A name is one word, so a space or a comment ends it; of the bytes 0xC3 0xA9 the first is taken
// and the report lands on the second; ddt must not be empty; variant fails as a whole on eight
// characters and at the tenth on ten; a stock number is four digits, a dot, four digits, a dot or
// upper-case K, two digits, with no space after a dot.
INSTANTIATE_TEST_SUITE_P(
    Strings, ValueErrors,
    ::testing::Values(
        ErrorCase{Id("name", "ab cd"), "\"</name>\"", "cd</name>"},
        ErrorCase{Id("name", "\xC3\xA9"), "\"</name>\"", "\xA9</name>"},
        ErrorCase{Id("name", "a<!-- c -->b"), "\"</name>\"", "b</name>"},
        ErrorCase{Hw("connector", "two words"), "\"</connector>\"", "words</connector>"},
        ErrorCase{Usb("ddt", ""), "<non_empty_string_p>", "</ddt>"},
        ErrorCase{Hw("variant", "12345678"), "<bcd9_p>", "12345678</variant>"},
        ErrorCase{Hw("variant", "1234567890"), "\"</variant>\"", "0</variant>"},
        ErrorCase{Id("stocknumber", "123.4567.89"), "<stocknumber_p>", "123.4567.89</stocknumber>"},
        ErrorCase{Id("stocknumber", "1234-5678.90"), "\".\"", "-5678.90</stocknumber>"},
        ErrorCase{Id("stocknumber", "1234.567.90"), "<digit>", ".90</stocknumber>"},
        ErrorCase{Id("stocknumber", "1234.5678k90"), "<alternative>\".\"\"K\"", "k90</stocknumber>"},
        ErrorCase{Id("stocknumber", "1234.5678.9"), "<digit>", "</stocknumber>"},
        ErrorCase{Id("stocknumber", "1234. 5678.90"), "<digit>", " 5678.90</stocknumber>"}));

// "0x" without digits, or a hex value above 0xFFFFFFFF, is reported after the prefix, a decimal
// 4294967296 at its start; imp takes no sign, and with " -1" the quote starts after the skipped
// space; "1e" reads 1 and stops at "e"; paths holds one number; booleans are lower-case words,
// never 1; format "31" takes "3" and stops at "1".
INSTANTIATE_TEST_SUITE_P(
    Numbers, ValueErrors,
    ::testing::Values(ErrorCase{Usb("pid", "0x</pid>"), "<unsigned-integer>", "</pid>"},
                      ErrorCase{Usb("pid", "0x100000000"), "<unsigned-integer>", "100000000</pid>"},
                      ErrorCase{Usb("pid", "x12"), "<dec_hex_p>", "x12</pid>"},
                      ErrorCase{Usb("pid", "4294967296"), "<dec_hex_p>", "4294967296</pid>"},
                      ErrorCase{Hw("imp", "+1"), "<ureal_p>", "+1</imp>"},
                      ErrorCase{Hw("imp", " -1"), "<ureal_p>", "-1</imp>"},
                      ErrorCase{Hw("imp", "1e"), "\"</imp>\"", "e</imp>"},
                      ErrorCase{Hw("paths", "12 13"), "\"</paths>\"", "13</paths>"},
                      ErrorCase{Hw("paths", "-1"), "<unsigned-integer>", "-1</paths>"},
                      ErrorCase{Hw("paths", "4294967296"), "<unsigned-integer>", "4294967296</paths>"},
                      ErrorCase{Hw("dshift", "x"), "<integer>", "x</dshift>"},
                      ErrorCase{Perf("limits_db", "True"), "<boolean>", "True</limits_db>"},
                      ErrorCase{Perf("limits_db", "1"), "<boolean>", "1</limits_db>"},
                      ErrorCase{Perf("spnomatt", "x"), "<real>", "x</spnomatt>"},
                      // a number beyond the range of a double is an error at the number
                      ErrorCase{Perf("calfreqs", "1e9 1e999"), "<real>", "1e999</calfreqs>"},
                      ErrorCase{Hw("dgain", "-1e999"), "<real>", "-1e999</dgain>"},
                      ErrorCase{Hw("imp", "1e999"), "<real>", "1e999</imp>"},
                      ErrorCase{Perf("linlevels", "[0:1:1e400]"), "<real>", "1e400]</linlevels>"},
                      ErrorCase{Cal("format", "31"), "\"</format>\"", "1</format>"}));

// Only space separates values, so a comma stops the list; diodepar comes in groups of eight whose
// first three and last values are unsigned and whose middle four may be negative, and may be
// empty, so a lone "-1" fails at the closing tag; modelpar needs five values, gmodelpar three,
// noise two, path2path four, rederrlimits pairs, splimits_s21 three, freq two; a property value
// may not start with "<".
INSTANTIATE_TEST_SUITE_P(
    ListsAndGroups, ValueErrors,
    ::testing::Values(ErrorCase{Hw("fullscale", "1 -2"), "\"</fullscale>\"", "-2</fullscale>"},
                      ErrorCase{Hw("diodes", "1,2"), "\"</diodes>\"", ",2</diodes>"},
                      ErrorCase{Cal("intpolydata", "-3 1"), "<intpoly_p>", "-3 1</intpolydata>"},
                      ErrorCase{Cal("diodepar", "1 2 3 4 5 6 7"), "<ureal_p>", "</diodepar>"},
                      ErrorCase{Cal("diodepar", "1 2 3 4 5 6 -7 -8"), "<ureal_p>", "-8</diodepar>"},
                      ErrorCase{Cal("diodepar", "1 2 3 x"), "<real>", "x</diodepar>"},
                      ErrorCase{Cal("diodepar", "1 -2"), "<ureal_p>", "-2</diodepar>"},
                      ErrorCase{Cal("diodepar", "-1"), "\"</diodepar>\"", "-1</diodepar>"},
                      ErrorCase{Cal("modelpar", "1 2 3 4"), "<ureal_p>", "</modelpar>"},
                      ErrorCase{Cal("gmodelpar", "1 2"), "<real>", "</gmodelpar>"},
                      ErrorCase{Cal("noise", "1"), "<ureal_p>", "</noise>"},
                      ErrorCase{Perf("path2path", "1 2 3"), "<unsigned-integer>", "</path2path>"},
                      ErrorCase{Perf("rederrlimits", "1 2 3"), "<ureal_p>", "</rederrlimits>"},
                      ErrorCase{Perf("linerrlimits", "-1 -2"), "<ureal_p>", "-2</linerrlimits>"},
                      ErrorCase{Perf("splimits_s21", "1 2"), "<real>", "</splimits_s21>"},
                      ErrorCase{Lim("freq", "1"), "<ureal_p>", "</freq>"},
                      ErrorCase{Cal("properties", "k</properties>"), "<unnamed-rule>", "</properties>"},
                      ErrorCase{Cal("properties", "k <y"), "<unnamed-rule>", "<y</properties>"}));

// A range needs two ":" and a closing "]"; its step must be unsigned, and in calfreqs its start
// too, while linlevels allows a negative start as the list cases show.
INSTANTIATE_TEST_SUITE_P(
    Ranges, ValueErrors,
    ::testing::Values(ErrorCase{Perf("calfreqs", "[1,2,3]"), "\":\"", ",2,3]</calfreqs>"},
                      ErrorCase{Perf("calfreqs", "[1:1]"), "\":\"", "]</calfreqs>"},
                      ErrorCase{Perf("calfreqs", "[1:-1:3]"), "<ureal_p>", "-1:3]</calfreqs>"},
                      ErrorCase{Perf("calfreqs", "[-1:1:3]"), "<ureal_p>", "-1:1:3]</calfreqs>"},
                      ErrorCase{Perf("linlevels", "[0:1:2"), "\"]\"", "</linlevels>"},
                      ErrorCase{Perf("linlevels", "[0:1: x]"), "<real>", "x]</linlevels>"},
                      ErrorCase{Perf("linlevels", "[0:-1:2]"), "<ureal_p>", "-1:2]</linlevels>"}));

// Ranges that would never end, or end only after absurdly many values, are
// rejected where they start instead of filling memory.
INSTANTIATE_TEST_SUITE_P(
    UnboundedRanges, ValueErrors,
    ::testing::Values(
        ErrorCase{Perf("linlevels", "1 [0:0:5]"), "<bounded-range>", "[0:0:5]</linlevels>"},
        ErrorCase{Perf("linlevels", " [-inf:1:5]"), "<bounded-range>", "[-inf:1:5]</linlevels>"},
        ErrorCase{Perf("linlevels", "[0:1:inf]"), "<bounded-range>", "[0:1:inf]"},
        ErrorCase{Perf("linlevels", "[0:nan:5]"), "<bounded-range>", "[0:nan:5]"},
        ErrorCase{Perf("linlevels", "[0:1e-300:1]"), "<bounded-range>", "[0:1e-300:1]"},
        ErrorCase{Perf("linlevels", "[1e308:1e307:1.5e308]"), "<bounded-range>", "[1e308:"},
        ErrorCase{Perf("calfreqs", "[1e20:1000:1.000000005e20]"), "<bounded-range>", "[1e20:1000:"},
        ErrorCase{Perf("calfreqs", "[5:0:1]"), "<bounded-range>", "[5:0:1]"},
        // the bound holds for the whole list, not for each range alone
        ErrorCase{Perf("calfreqs", "[1:1:600000] [1:1:600000]"), "<bounded-range>",
                  "[1:1:600000]</calfreqs>"}));

TEST(RangeLimits, ARangeUpToTheLargestDoublesEndsNormally) {
    // Near 1e20 adjacent doubles lie 16384 apart, so in the rejected [1e20:1000:...] case a step
    // of 1000 could not move the value at all; here every step is large enough to count.
    const auto outcome = ParseSections(Perf("calfreqs", "[0:1e308:1.7e308]"));
    ASSERT_TRUE(outcome.messages.empty()) << outcome.message();
    // After 1e308 the next value would be 2e308, beyond both the end and the largest double (about
    // 1.8e308), so the range stops after two values instead of being rejected like
    // [1e308:1e307:1.5e308].
    EXPECT_EQ(outcome.first().perftest.calfreqs, (std::vector<double>{0, 1e308}));
}

TEST(RangeLimits, AMillionValuesAreStillExpanded) {
    // One range of a million values passes, while two ranges of 600000 in one list are rejected,
    // so the limit for one list lies at or above 1000000 and below 1200000 values.
    const auto outcome = ParseSections(Perf("calfreqs", "[1:1:1000000]"));
    ASSERT_TRUE(outcome.messages.empty()) << outcome.message();
    const auto& values = outcome.first().perftest.calfreqs;
    ASSERT_EQ(values.size(), 1000000u);
    EXPECT_EQ(values.front(), 1);
    EXPECT_EQ(values.back(), 1000000);
}

}  // namespace
