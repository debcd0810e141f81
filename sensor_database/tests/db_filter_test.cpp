// Selection of sensors by name, stock number and attribute, exactly or by
// whole-field regular expression.

#include "db_test_support.h"

#include <gmock/gmock.h>

namespace {

using ::testing::ElementsAreArray;
using vellix_test::Filter;
using vellix_test::FixturePath;

// The sensors of the fixture, by stock number and attribute.
constexpr const char* k1 = "1000.0001.02/std";
// This sensor's attribute is empty, so its key ends with the slash.
constexpr const char* k2 = "1000.0002.02/";
constexpr const char* k3 = "1000.0003.02/hs";
// Same stock number as k1, with the attribute differing only in case, so exact "std" keeps only k1
// while the regex ".*td" keeps both.
constexpr const char* k4 = "1000.0001.02/Std";

// kept lists the expected stocknumber/attribute keys in file order; an empty list means the parse
// must fail with 503.
struct FilterCase {
    Filter filter;
    std::vector<std::string> kept;
};

void PrintTo(const FilterCase& c, std::ostream* os) {
    // A null field is printed as null and an empty one as "", because a null filter keeps every
    // sensor and "" matches only empty fields.
    auto show = [](const char* p) { return p ? "\"" + std::string(p) + "\"" : std::string("null"); };
    *os << (c.filter.useRegex ? "regex " : "exact ") << show(c.filter.name) << " "
        << show(c.filter.stocknumber) << " " << show(c.filter.attribute);
}

class SensorSelection : public ::testing::TestWithParam<FilterCase> {};

TEST_P(SensorSelection, KeepsExactlyTheMatchingSensorsInFileOrder) {
    const std::string path = FixturePath("filter_sensors.xml");
    const Filter& f = GetParam().filter;
    // Only the path is given here, so nothing is parsed until Parse is called below.
    CSensorDB db(path.c_str());
    int code = 0;
    // A filter that keeps nothing makes Parse throw. The code is caught so the sensor vector can
    // still be checked, and it must then be empty.
    try {
        db.Parse({}, f.name, f.stocknumber, f.attribute, f.useRegex);
    } catch (const MorvaneDLLError& error) {
        code = error.code;
    }
    std::vector<std::string> kept;
    for (const sensor_data_t& s : db.GetSensorDataVector()) {
        // The key joins stock number and attribute, which together tell apart all four fixture
        // sensors.
        kept.push_back(s.identity.stocknumber + "/" + s.identity.attribute);
    }
    EXPECT_THAT(kept, ElementsAreArray(GetParam().kept));
    // 503 is expected exactly when no sensor is kept, and 0 otherwise.
    EXPECT_EQ(code, GetParam().kept.empty() ? 503 : 0);
}

// An exact filter must equal the whole field, case included. So "ZS-1" and stock number
// "1000.0001" keep nothing, and "[" is only literal text. An empty attribute keeps only k2, and
// every given field must match.
INSTANTIATE_TEST_SUITE_P(
    Exact, SensorSelection,
    ::testing::Values(FilterCase{{}, {k1, k2, k3, k4}}, FilterCase{{"ZS-10"}, {k1, k3}},
                      FilterCase{{"zs-10"}, {k4}}, FilterCase{{"ZS-1"}, {}}, FilterCase{{""}, {}},
                      FilterCase{{"["}, {}}, FilterCase{{nullptr, "1000.0001.02"}, {k1, k4}},
                      FilterCase{{nullptr, "1000.0001"}, {}}, FilterCase{{nullptr, nullptr, ""}, {k2}},
                      FilterCase{{nullptr, nullptr, "std"}, {k1}}, FilterCase{{"ZS-10", nullptr, "hs"}, {k3}},
                      FilterCase{{"ZS-10", "1000.0003.02", "std"}, {}}));

// A pattern must cover the whole field from its start, so "ZS" and "S-10" keep nothing. "[Zz]S-10"
// still leaves out k4, whose name differs in case further on. The null filter keeps all four
// sensors.
INSTANTIATE_TEST_SUITE_P(Regex, SensorSelection,
                         ::testing::Values(FilterCase{{nullptr, nullptr, nullptr, true}, {k1, k2, k3, k4}},
                                           FilterCase{{"ZS-.*", nullptr, nullptr, true}, {k1, k2, k3}},
                                           FilterCase{{"ZS", nullptr, nullptr, true}, {}},
                                           FilterCase{{"S-10", nullptr, nullptr, true}, {}},
                                           FilterCase{{"[Zz]S-10", nullptr, nullptr, true}, {k1, k3}},
                                           FilterCase{{nullptr, "1000\\.000[12]\\.02", nullptr, true},
                                                      {k1, k2, k4}},
                                           FilterCase{{nullptr, nullptr, "", true}, {k2}},
                                           FilterCase{{nullptr, nullptr, "h.", true}, {k3}},
                                           FilterCase{{nullptr, nullptr, ".*td", true}, {k1, k4}},
                                           FilterCase{{"ZS-.*", ".*3.*", nullptr, true}, {k3}}));

}  // namespace
