/*
 * Checks the sensor consistency check against a table of cases. Each case builds a fresh sensor,
 * mostly a consistent two-path sensor with one change, and names the first item expected to fail,
 * or 0. The test compares that number with FirstInconsistentItem. It expects
 * CheckSensorConsistency to throw MorvaneDLLError code 504 with no text exactly when the number is
 * not 0. The items the cases reach run from 1 to 15, from the hardware tables through the
 * performance-test tables.
 */
#include "check/ConsistencyCheck.h"

#include "MorvaneDLLError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A consistent sensor with two paths and every per-path table filled.
sensor_data_t TwoPathSensor() {
    // Every hardware table holds one value per path; 4 channels, one configuration with one zero
    // default, degree 3 with 5 data values, format '3' revision '1' and 4 error limits are all
    // expected to pass.
    sensor_data_t s;
    s.hardware.paths = 2;
    s.hardware.fullscale = {1.0, 2.0};
    s.hardware.rfgain = {1.0, 2.0};
    s.hardware.rdiv = {1.0, 2.0};
    s.hardware.diodes = {1, 2};
    s.hardware.lfgain = {1.0, 2.0};
    s.hardware.dgain = {1.0, 2.0};
    s.calibration.channels = 4;
    s.calibration.configurations = 1;
    s.calibration.zerodefault = {0.0};
    s.calibration.intpolytype = 1;
    s.calibration.intpolydegree = 3;
    s.calibration.intpolydata = {1, 2, 3, 4, 5};
    s.calibration.format = '3';
    s.calibration.revision = '1';
    s.perftest.callevels = {-10, 0};
    s.perftest.calerrlimits = {1, 2, 3, 4};
    s.perftest.calfilt = {1, 1};
    s.perftest.calavgf = {1, 1};
    s.perftest.zulcavgf = {1, 1};
    return s;
}

// Only the hardware is filled; calibration and performance test keep their defaults.
sensor_data_t OnePathSensor() {
    sensor_data_t s;
    s.hardware.paths = 1;
    s.hardware.fullscale = {1.0};
    s.hardware.rfgain = {1.0};
    s.hardware.rdiv = {1.0};
    s.hardware.diodes = {1};
    s.hardware.lfgain = {1.0};
    s.hardware.dgain = {1.0};
    return s;
}

struct CheckCase {
    std::string what;
    std::function<sensor_data_t()> make;
    int firstFailingItem;  // 0: consistent
};

std::vector<CheckCase> Cases() {
    // Wraps a change to the two-path sensor in a factory, so each call starts from a new copy.
    auto twoPath = [](std::function<void(sensor_data_t&)> change) {
        return [change] {
            sensor_data_t s = TwoPathSensor();
            change(s);
            return s;
        };
    };
    // Per the cases, one path passes 2, 4 and 6 error limits and fails 3; two paths pass 4, 8 and
    // none and fail 6.
    auto onePath = [](std::vector<double> calerrlimits) {
        return [calerrlimits] {
            sensor_data_t s = OnePathSensor();
            s.perftest.calerrlimits = calerrlimits;
            return s;
        };
    };
    // The cases expect format '3' to pass revisions '0' and '1' but not '2', and format '2' to
    // pass '2' and '4' but not '1' or '5'. Format '0' passes with 'x', and formats '1' and '4'
    // fail item 10.
    auto formatRevision = [twoPath](char format, char revision) {
        return twoPath([format, revision](sensor_data_t& s) {
            s.calibration.format = format;
            s.calibration.revision = revision;
        });
    };
    // Items 1 to 6 are the hardware tables in the order fullscale, rfgain, rdiv, diodes, lfgain,
    // dgain; 3 channels on 2 paths fails item 7, while 0, -2 or channels without paths pass.
    return {
        {"default sensor without hardware", [] { return sensor_data_t(); }, 0},
        {"two paths, all tables filled", TwoPathSensor, 0},
        {"empty fullscale with two paths", twoPath([](sensor_data_t& s) { s.hardware.fullscale.clear(); }),
         1},
        {"three rfgain values", twoPath([](sensor_data_t& s) { s.hardware.rfgain.push_back(3); }), 2},
        {"one rdiv value", twoPath([](sensor_data_t& s) { s.hardware.rdiv.pop_back(); }), 3},
        {"one diode", twoPath([](sensor_data_t& s) { s.hardware.diodes.pop_back(); }), 4},
        {"no lfgain", twoPath([](sensor_data_t& s) { s.hardware.lfgain.clear(); }), 5},
        {"three dgain values", twoPath([](sensor_data_t& s) { s.hardware.dgain.push_back(3); }), 6},
        {"hardware tables with a negative path count",
         [] {
             sensor_data_t s;
             // With -2 paths even the empty fullscale table fails item 1.
             s.hardware.paths = -2;
             return s;
         },
         1},
        // The first failing item is reported even when later ones fail too.
        {"both rfgain and dgain short", twoPath([](sensor_data_t& s) {
             s.hardware.rfgain.clear();
             s.hardware.dgain.clear();
         }),
         2},
        {"3 channels on 2 paths", twoPath([](sensor_data_t& s) { s.calibration.channels = 3; }), 7},
        {"-2 channels on 2 paths", twoPath([](sensor_data_t& s) { s.calibration.channels = -2; }), 0},
        {"0 channels on 2 paths", twoPath([](sensor_data_t& s) { s.calibration.channels = 0; }), 0},
        {"channels without paths",
         [] {
             sensor_data_t s;
             s.calibration.channels = 3;
             return s;
         },
         0},
        {"2 configurations without zero defaults", twoPath([](sensor_data_t& s) {
             s.calibration.configurations = 2;
             s.calibration.zerodefault.clear();
         }),
         8},
        {"zero defaults without configurations",
         twoPath([](sensor_data_t& s) { s.calibration.configurations = 0; }), 8},
        {"negative configuration count", twoPath([](sensor_data_t& s) {
             // Even an empty zero-default table fails item 8 against -1 configurations.
             s.calibration.configurations = -1;
             s.calibration.zerodefault.clear();
         }),
         8},
        {"degree 3 with 4 data values",
         twoPath([](sensor_data_t& s) { s.calibration.intpolydata.pop_back(); }), 9},
        {"degree 3 with 6 data values",
         twoPath([](sensor_data_t& s) { s.calibration.intpolydata.push_back(6); }), 0},
        {"interpolation type 0 ignores the data", twoPath([](sensor_data_t& s) {
             // Degree 3 fails with 4 data values and passes with 5 or 6, so a positive type needs
             // at least degree plus 2 values; type 0 here, with no data, passes.
             s.calibration.intpolytype = 0;
             s.calibration.intpolydata.clear();
         }),
         0},
        {"negative interpolation type ignores the data", twoPath([](sensor_data_t& s) {
             s.calibration.intpolytype = -1;
             s.calibration.intpolydata.clear();
         }),
         0},
        // degree -2 plus 2 is 0 as an unsigned count: nothing needed; degree
        // -3 plus 2 wraps to 4294967295: never enough.
        {"degree -2 needs no data", twoPath([](sensor_data_t& s) {
             s.calibration.intpolydegree = -2;
             s.calibration.intpolydata.clear();
         }),
         0},
        {"degree -3 wraps around", twoPath([](sensor_data_t& s) { s.calibration.intpolydegree = -3; }), 9},
        {"format 3 revision 0", formatRevision('3', '0'), 0},
        {"format 3 revision 2", formatRevision('3', '2'), 10},
        {"format 2 revision 1", formatRevision('2', '1'), 10},
        {"format 2 revision 2", formatRevision('2', '2'), 0},
        {"format 2 revision 4", formatRevision('2', '4'), 0},
        {"format 2 revision 5", formatRevision('2', '5'), 10},
        {"format 0 revision x", formatRevision('0', 'x'), 0},
        {"format 4 revision 0", formatRevision('4', '0'), 10},
        {"format 1 revision 0", formatRevision('1', '0'), 10},
        {"one call level on 2 paths", twoPath([](sensor_data_t& s) { s.perftest.callevels = {1}; }), 11},
        {"no call levels on 2 paths", twoPath([](sensor_data_t& s) { s.perftest.callevels.clear(); }), 0},
        {"1 path, 2 error limits", onePath({1, 2}), 0},
        {"1 path, 3 error limits", onePath({1, 2, 3}), 12},
        {"1 path, 4 error limits", onePath({1, 2, 3, 4}), 0},
        {"1 path, 6 error limits", onePath({1, 2, 3, 4, 5, 6}), 0},
        {"2 paths, 8 error limits",
         twoPath([](sensor_data_t& s) { s.perftest.calerrlimits = {1, 2, 3, 4, 5, 6, 7, 8}; }), 0},
        {"2 paths, 6 error limits",
         twoPath([](sensor_data_t& s) { s.perftest.calerrlimits = {1, 2, 3, 4, 5, 6}; }), 12},
        {"2 paths, no error limits", twoPath([](sensor_data_t& s) { s.perftest.calerrlimits.clear(); }), 0},
        {"no paths, 2 error limits",
         [] {
             sensor_data_t s;
             // With no paths, 2 error limits pass and 3 fail item 12.
             s.perftest.calerrlimits = {1, 2};
             return s;
         },
         0},
        {"no paths, 3 error limits",
         [] {
             sensor_data_t s;
             s.perftest.calerrlimits = {1, 2, 3};
             return s;
         },
         12},
        {"three filters on 2 paths", twoPath([](sensor_data_t& s) {
             // calfilt, calavgf and zulcavgf (items 13 to 15) need one entry per path, or none at
             // all.
             s.perftest.calfilt = {1, 2, 3};
         }),
         13},
        {"one averaging factor on 2 paths", twoPath([](sensor_data_t& s) { s.perftest.calavgf = {1}; }), 14},
        {"three zeroing averages on 2 paths", twoPath([](sensor_data_t& s) {
             s.perftest.zulcavgf = {1, 1, 1};
         }),
         15},
        {"per-path test tables left out", twoPath([](sensor_data_t& s) {
             s.perftest.calfilt.clear();
             s.perftest.calavgf.clear();
             s.perftest.zulcavgf.clear();
         }),
         0},
    };
}

TEST(ConsistencyCheckTest, ReportsTheFirstItemThatDoesNotHold) {
    for (const CheckCase& c : Cases()) {
        // Labels any failing expectation with the case name.
        SCOPED_TRACE(c.what);
        const sensor_data_t sensor = c.make();
        EXPECT_EQ(vellix::FirstInconsistentItem(sensor), c.firstFailingItem);
        // A case expected to pass must not throw at all.
        if (c.firstFailingItem == 0) {
            EXPECT_NO_THROW(vellix::CheckSensorConsistency(sensor));
        } else {
            try {
                vellix::CheckSensorConsistency(sensor);
                // Reached only when no exception was thrown.
                ADD_FAILURE() << "no error thrown";
            } catch (const MorvaneDLLError& e) {
                EXPECT_EQ(e.code, 504);
                EXPECT_EQ(e.text, nullptr);
            }
        }
    }
}

}  // namespace
