/*
 * Tests the vellix record types: their default field values, that the three plain value records
 * are trivially copyable and destructible, and what copying, self-assignment and moving leave
 * behind. Samples are built by HandBuiltDatabase and FilledSensor, and records are compared
 * through the text BlockText makes of them. A move must hand every text and list to the target and
 * empty them in the source, while numbers, chars and fixed arrays stay in the source. maxzero
 * never appears in the text, so every test that needs it checks it by hand.
 */
#include "dump_samples.h"
#include "vellix/SensorDB.h"
#include "vellix/SensorRecords.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>

namespace {

using vellix::testing::BlockText;
using vellix::testing::FilledSensor;
using vellix::testing::HandBuiltDatabase;

const double kInf = std::numeric_limits<double>::infinity();

// Fields whose default is NaN cannot be checked with EXPECT_EQ, because NaN never equals itself,
// so each element is tested with isnan; an array of size zero counts as all NaN.
template <std::size_t N>
bool AllNaN(const std::array<double, N>& values) {
    for (double v : values) {
        if (!std::isnan(v)) return false;
    }
    return true;
}

TEST(RecordsTest, PlainValueRecordsAreTriviallyCopyable) {
    EXPECT_TRUE(std::is_trivially_copyable<ddt_def_t>::value);
    EXPECT_TRUE(std::is_trivially_copyable<sensor_data_limits_t>::value);
    EXPECT_TRUE(std::is_trivially_copyable<sensor_data_selftest_limits_t>::value);
    EXPECT_TRUE(std::is_trivially_destructible<ddt_def_t>::value);
    EXPECT_TRUE(std::is_trivially_destructible<sensor_data_limits_t>::value);
    EXPECT_TRUE(std::is_trivially_destructible<sensor_data_selftest_limits_t>::value);
}

// A default database has format 0, the placeholder date and no templates or sensors; the default
// template has plain USB sizes and every endpoint array zeroed.
TEST(RecordsTest, DatabaseAndTemplateDefaults) {
    const sensordb_data_t db;
    EXPECT_EQ(db.version.format, 0);
    EXPECT_EQ(db.version.date, "xxxx-xx-xx");
    EXPECT_TRUE(db.ddtmap.empty());
    EXPECT_TRUE(db.sensorlist.empty());

    const ddt_def_t ddt;
    EXPECT_FALSE(ddt.usbtmc);
    EXPECT_FALSE(ddt.highspeed);
    EXPECT_EQ(ddt.ep0ps, 8);
    EXPECT_EQ(ddt.ep0pshs, 64);
    const std::array<std::int32_t, 4> zeros{};
    EXPECT_EQ(ddt.cfg0, (std::array<std::int32_t, 2>{}));
    // The braced list holds pointers to the ten endpoint arrays, so each is compared with the same
    // four zeros; every entry must have the same array type for the list to compile.
    for (const auto* ep :
         {&ddt.cfg0if0ep1, &ddt.cfg0if0ep2, &ddt.cfg0if0ep3, &ddt.cfg0if0ep1hs, &ddt.cfg0if0ep2hs,
          &ddt.cfg0if0ep3hs, &ddt.cfg0if1ep1, &ddt.cfg0if1ep2, &ddt.cfg0if1ep1hs, &ddt.cfg0if1ep2hs}) {
        EXPECT_EQ(*ep, zeros);
    }
}

TEST(RecordsTest, SensorPartDefaults) {
    const sensor_data_t s;
    EXPECT_TRUE(s.identity.name.empty() && s.identity.stocknumber.empty() && s.identity.attribute.empty());

    const sensor_data_hardware_t& hw = s.hardware;
    EXPECT_EQ(hw.imp, 50.0);
    EXPECT_EQ(hw.paths, 0);
    // rload defaults to positive infinity; EXPECT_EQ is exact here, since infinities of the same
    // sign compare equal.
    EXPECT_EQ(hw.rload, kInf);
    EXPECT_EQ(hw.vref, 1.0);
    EXPECT_EQ(hw.vdtest, 1.0);
    EXPECT_EQ(hw.td_trig, 0.0);
    EXPECT_EQ(hw.hwfbits, 0u);
    EXPECT_EQ(hw.version, "000000000");
    EXPECT_EQ(hw.variant, "000000000");
    EXPECT_EQ(hw.subvariant, "000000000");
    EXPECT_TRUE(hw.fullscale.empty() && hw.diodes.empty() && hw.connector.empty());

    EXPECT_EQ(s.usb.pid, 0u);
    EXPECT_TRUE(s.usb.ddt.empty());

    const sensor_data_calibration_t& cal = s.calibration;
    EXPECT_EQ(cal.llsmethod, 1);
    EXPECT_EQ(cal.tref, 300.0);
    EXPECT_EQ(cal.fref, 5.0e7);
    // format and revision are the character '0', not the number 0.
    EXPECT_EQ(cal.format, '0');
    EXPECT_EQ(cal.revision, '0');
    EXPECT_TRUE(AllNaN(cal.gmodelpar));
    EXPECT_TRUE(AllNaN(cal.noise));
    EXPECT_FALSE(cal.pseudochannels || cal.spcdefault || cal.tempcal || cal.cddg);

    const sensor_data_perftest_t& pt = s.perftest;
    EXPECT_TRUE(pt.calrepl);
    EXPECT_TRUE(pt.reflrepl);
    EXPECT_FALSE(pt.linrepl);
    EXPECT_EQ(pt.calfreqsclip[0], -kInf);
    EXPECT_EQ(pt.calfreqsclip[1], kInf);
    EXPECT_EQ(pt.calaper, 0.02);
    EXPECT_EQ(pt.calerrlimitsf, 0.01);
    EXPECT_EQ(pt.calvres, 1.0);
    EXPECT_EQ(pt.linvres, 1.0);
    EXPECT_EQ(pt.linerrlimitsf, 1.0);
    EXPECT_EQ(pt.linavgf, 1);
    EXPECT_EQ(pt.calavgf_with_att, 1);
    EXPECT_EQ(pt.calfilt_with_att, 0);
    EXPECT_EQ(pt.maxzero, 0.0);  // never dumped, so only checked here
    EXPECT_TRUE(std::isnan(pt.zulcaper));
    EXPECT_EQ(pt.path2path, (std::array<std::int32_t, 4>{}));

    const std::array<double, 2> zeroPair{};
    EXPECT_EQ(s.limits.freq, zeroPair);
    EXPECT_EQ(s.limits.power, zeroPair);
    EXPECT_EQ(s.limits.power_with_att, zeroPair);
    EXPECT_EQ(s.limits.txfreq, zeroPair);

    EXPECT_TRUE(s.firmware.platform.empty() && s.firmware.features.empty());
    EXPECT_TRUE(s.service.exchangekit.empty());

    EXPECT_TRUE(AllNaN(s.selftest_limits.r_term));
    EXPECT_TRUE(AllNaN(s.selftest_limits.r_vid));
    EXPECT_TRUE(AllNaN(s.selftest_limits.u_n));
}

// The dump prints every field but maxzero, so equal texts mean equal records.
TEST(RecordsTest, CopiesAreEqualAndIndependent) {
    const sensordb_data_t source = HandBuiltDatabase();
    const std::string sourceText = BlockText(source);

    // The copy is then changed at every depth: a string, a map entry, a vector element, a nested
    // list and the sensor list itself. The source text must stay the same, which shows the copy
    // shares nothing with the source.
    sensordb_data_t copy(source);
    EXPECT_EQ(BlockText(copy), sourceText);
    // maxzero is missing from the text, so only this check shows that it was copied.
    EXPECT_EQ(copy.sensorlist[0].perftest.maxzero, 123.0);
    copy.version.date = "2000-01-01";
    // operator[] inserts a default entry when "a" is absent, so the copy's map changes either way.
    copy.ddtmap["a"].ep0ps = 1;
    copy.ddtmap.erase("B");
    copy.sensorlist[0].hardware.fullscale[0] = 99;
    copy.sensorlist[0].calibration.properties[0].second = "changed";
    copy.sensorlist[0].firmware.features.push_back("more");
    copy.sensorlist.pop_back();
    EXPECT_EQ(BlockText(source), sourceText);

    sensordb_data_t assigned;
    assigned = source;
    EXPECT_EQ(BlockText(assigned), sourceText);
    assigned.sensorlist[0].identity.name = "other";
    EXPECT_EQ(BlockText(source), sourceText);
}

TEST(RecordsTest, SelfAssignmentLeavesARecordUnchanged) {
    sensordb_data_t data = HandBuiltDatabase();
    const std::string before = BlockText(data);
    sensordb_data_t& alias = data;
    // Assigning through the reference assigns data to itself, and its text must not change.
    data = alias;
    EXPECT_EQ(BlockText(data), before);
}

// Only texts and containers are emptied: the format number stays 3, and the date becomes ""
// instead of going back to the placeholder.
void ExpectMovedFromDatabase(const sensordb_data_t& source) {
    EXPECT_EQ(source.version.format, 3);  // plain values stay
    EXPECT_EQ(source.version.date, "");   // not "xxxx-xx-xx"
    EXPECT_TRUE(source.ddtmap.empty());
    EXPECT_TRUE(source.sensorlist.empty());
}

TEST(RecordsTest, MovedFromDatabaseIsEmptyButKeepsItsFormat) {
    // The expected text comes from a fresh sample, so it does not depend on the objects that are
    // moved from.
    const std::string expected = BlockText(HandBuiltDatabase());

    sensordb_data_t source = HandBuiltDatabase();
    sensordb_data_t constructed(std::move(source));
    EXPECT_EQ(BlockText(constructed), expected);
    ExpectMovedFromDatabase(source);

    sensordb_data_t other = HandBuiltDatabase();
    sensordb_data_t assigned;
    assigned = std::move(other);
    EXPECT_EQ(BlockText(assigned), expected);
    ExpectMovedFromDatabase(other);
}

TEST(RecordsTest, MovedFromSensorKeepsPlainValuesAndLosesTextsAndLists) {
    sensor_data_t source = FilledSensor();
    const std::string expected = BlockText(source);
    sensor_data_t target(std::move(source));
    EXPECT_EQ(BlockText(target), expected);

    EXPECT_TRUE(source.identity.name.empty());
    EXPECT_TRUE(source.hardware.version.empty());
    EXPECT_TRUE(source.hardware.fullscale.empty());
    EXPECT_TRUE(source.calibration.properties.empty());
    EXPECT_TRUE(source.perftest.linerrlimits.empty());
    EXPECT_TRUE(source.firmware.features.empty());
    // These values come from FilledSensor. They still hold in the source after the move, because
    // numbers, chars and fixed arrays are copied, not emptied.
    EXPECT_EQ(source.hardware.paths, 2);
    EXPECT_EQ(source.hardware.rload, -kInf);
    EXPECT_EQ(source.calibration.format, '3');
    EXPECT_EQ(source.perftest.calfreqsclip[0], 1e7);
    // maxzero is checked on both sides, since the text comparison cannot see it.
    EXPECT_EQ(source.perftest.maxzero, 123.0);
    EXPECT_EQ(target.perftest.maxzero, 123.0);
    EXPECT_EQ(source.limits.freq[1], 1.8e10);
    EXPECT_EQ(source.selftest_limits.r_term[0], 45.0);
}

}  // namespace
