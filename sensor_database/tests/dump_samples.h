/*
 * Supplies shared data for the dump tests: hand-built records and the bytes of the golden dump
 * files. FilledSensor sets nearly every field away from its default, including NaN and infinite
 * values that the dump writes as null or as bound markers. HandBuiltDatabase pairs it with a
 * default sensor and two templates. BlockText gives the text of one record written alone, and
 * ReadDumpFixture gives the golden bytes to compare against.
 */
#pragma once
// Hand-built records with a non-default value in nearly every field, and the
// golden dump files, for the dump and record tests.

#include "vellix/SensorRecords.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace vellix {
namespace testing {

// NaN entries show up as null in the dump.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// The bytes of a golden file in tests/data/dump.
inline std::string ReadDumpFixture(const std::string& name) {
    const char* dir = std::getenv("VELLIX_TEST_DATA");
    std::ifstream in(std::string(dir ? dir : "sensor_database/tests/data") + "/dump/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a record's stream output writes on a fresh stream.
template <typename Record>
std::string BlockText(const Record& record) {
    std::ostringstream out;
    out << record;
    return out.str();
}

inline sensor_data_t FilledSensor() {
    sensor_data_t s;
    // The embedded double quote tests how string values are written.
    s.identity.name = "ZX\"1";
    s.identity.stocknumber = "1234.5678.02";

    sensor_data_hardware_t& hw = s.hardware;
    hw.connector = "N";
    hw.operation = "avg";
    hw.paths = 2;
    hw.fullscale = {1e-3, 0.25};
    hw.rfgain = {1, 2.5};
    hw.rdiv = {100000, 1234567};
    hw.diodes = {1, 2};
    // Negative infinity, written in the dump as the -1e9 marker.
    hw.rload = -kInf;
    hw.lfgain = {0.5, 0.5};
    hw.dgain = {3, 4};
    hw.dshift = -3;
    hw.vref = 2.5;
    hw.ts_chop = 1e-5;
    hw.ts_glmf = 0.001;
    hw.td_trig = kNaN;
    hw.crterm = 0.125;
    // The largest 32-bit unsigned value, which shows that integers bypass floating-point
    // formatting.
    hw.hwfbits = 4294967295u;
    hw.t_ovld = 0.0001;
    hw.p_ovld = 0.2;
    hw.version = "012345678";
    hw.variant = "000000001";
    hw.det_assy = "D1";
    hw.detector = "5\xb5m";  // ISO-8859-1 micro sign, written unchanged
    hw.aboard = "A\nB";      // a line break, not escaped either

    s.usb.pid = 0x1234;
    s.usb.ddt = "a";

    sensor_data_calibration_t& cal = s.calibration;
    cal.channels = 4;
    cal.pseudochannels = true;
    cal.llsmethod = 2;
    cal.spclock = true;
    cal.spdev = "dev1";
    cal.tempcal = true;
    cal.ldrc = true;
    cal.voltinterp = "lin";
    cal.tempinterp = "spline";
    cal.intpolytype = 1;
    cal.intpolydegree = 1;
    // Three values for a degree of 1, a mismatch kept as given.
    cal.intpolydata = {1.5, -2, 3e-7};
    cal.configurations = 2;
    cal.zerodefault = {0, 1e-10};
    cal.tref = 293.15;
    cal.fref = 1e9;
    cal.diodepar = {{1, 2, 3, 4, 5, 6, 7, 8}};
    cal.modelpar = {{0.1, 0.2, 0.3, 0.4, 0.5}, {1, 1, 1, 1, 1}};
    // A NaN between two plain values must come out as null in the middle of the list.
    cal.gmodelpar = {1.5, kNaN, -2};
    cal.noise = {kNaN, 3e-12};
    cal.format = '3';
    cal.revision = '1';
    cal.properties = {{"k1", "v1"}, {"empty", ""}};

    sensor_data_perftest_t& pt = s.perftest;
    pt.limits_db = true;
    pt.calrepl = false;
    pt.calfreqs = {1e6, 5e7};
    // An infinite upper clip bound, which the dump writes as the 1e30 marker.
    pt.calfreqsclip = {1e7, kInf};
    pt.callevels = {-20, 0};
    pt.calfilt = {1, 2};
    pt.calavgf = {4, 8};
    pt.calerrlimits = {0.1, 0.2, 0.3, 0.4};
    pt.rederrlimits = {{1, 2}, {3, 4}};
    pt.path2path = {1, 2, 3, 4};
    pt.linrepl = true;
    pt.linlevels = {-30, -10.5};
    pt.linfilt = 3;
    pt.linavgf = 16;
    pt.linvres = 0.5;
    pt.linerrlimitsf = 2;
    // Infinities in both positions: lower bounds are written as ±99, and an infinite upper bound
    // as inf.
    pt.linerrlimits = {{-kInf, 0.05}, {-25, kInf}, {kInf, -1}};
    pt.reflrepl = false;
    pt.refllimits = {{1e9, 1.2}};
    // Set but never written by the dump.
    pt.maxzero = 123;
    pt.pref4harm = 10;
    pt.dnoise1s = 1e-9;
    pt.unczero = 0.5;
    pt.zulcaper = 0.25;
    pt.zulcavgf = {2, 2};
    pt.forcegc = true;
    pt.usirc = true;
    pt.spnomatt = 6;
    pt.splimits_s11 = {{1, 0.1}};
    pt.splimits_s21 = {{1, 2, 3}};
    pt.sp4cal = true;
    pt.measure_with_att = true;
    pt.callevel_with_att = -10;
    pt.calpath_with_att = 1;
    pt.calfilt_with_att = 5;
    pt.calavgf_with_att = 32;
    pt.calerrlimits_with_att = {{0.5, 0.6}};
    pt.calint = 7;

    s.limits.freq = {1e6, 1.8e10};
    s.limits.power = {1e-10, 0.2};

    s.firmware.platform = "P2";
    s.firmware.features = {"alpha", "b c"};
    s.firmware.application = "1.2.3";
    s.service.exchangekit = "KIT-9";

    s.selftest_limits.r_term = {45, 55};
    // A NaN first and a NaN last in two-element limits cover both positions.
    s.selftest_limits.r_vid = {kNaN, 1000};
    s.selftest_limits.u_n = {-0.5, kNaN};
    return s;
}

// Two templates whose keys sort differently by bytes ("B" < "a") than by
// letters, and two sensors, so the caution frame follows.
inline sensordb_data_t HandBuiltDatabase() {
    sensordb_data_t data;
    data.version.format = 3;
    data.version.date = "2024-05-17";
    ddt_def_t custom;
    custom.usbtmc = true;
    custom.highspeed = true;
    custom.ep0ps = 64;
    custom.ep0pshs = 512;
    custom.cfg0 = {1, 250};
    custom.cfg0if0ep1 = {129, 2, 64, 0};
    custom.cfg0if1ep2hs = {3, 2, 1024, -1};
    data.ddtmap["a"] = custom;
    data.ddtmap["B"] = ddt_def_t();
    data.sensorlist.push_back(FilledSensor());
    // A default sensor after the filled one, so the same key appears twice in the dump and
    // defaults sit next to filled values.
    data.sensorlist.emplace_back();
    return data;
}

}  // namespace testing
}  // namespace vellix
