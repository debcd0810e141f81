// The hand-written database parses into the records its text states.

#include "db_test_support.h"

#include <gmock/gmock.h>

#include <cmath>

namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using vellix_test::FixturePath;

// Each test gets a fresh object built from the same valid fixture, along with the messages it
// reported.
class SmallDatabase : public ::testing::Test {
protected:
    void SetUp() override {
        // Constructing with a callback and three null filters parses at once, so the tests read
        // results without calling Parse. The lambda captures this, which lives as long as db does.
        db = std::make_unique<CSensorDB>(
            path.c_str(), [this](const std::string& m) { messages.push_back(m); }, nullptr, nullptr, nullptr,
            false);
    }

    std::string path = FixturePath("small_valid.xml");
    std::vector<std::string> messages;
    std::unique_ptr<CSensorDB> db;
};

TEST_F(SmallDatabase, VersionAndTemplates) {
    // An empty list means the fixture parsed without a single message.
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(db->GetSensorDBFormat(), 3);
    EXPECT_EQ(db->GetSensorDBDate(), "2023-04-17");

    const auto& map = db->GetDeviceDescriptorTemplateMap();
    ASSERT_EQ(map.size(), 2u);
    // at throws for a missing key, which gtest reports as a failure.
    const ddt_def_t& fs = map.at("DDT_FS");
    EXPECT_FALSE(fs.usbtmc);
    EXPECT_EQ(fs.ep0ps, 16);
    EXPECT_EQ(fs.ep0pshs, 64);
    EXPECT_THAT(fs.cfg0, ElementsAre(1, 2));
    EXPECT_THAT(fs.cfg0if0ep1, ElementsAre(129, 2, 64, 0));
    EXPECT_THAT(fs.cfg0if1ep2hs, ElementsAre(0, 0, 0, 0));
    const ddt_def_t& hs = map.at("DDT_HS");
    EXPECT_TRUE(hs.usbtmc);
    EXPECT_TRUE(hs.highspeed);
    EXPECT_EQ(hs.ep0ps, 8);
    EXPECT_THAT(hs.cfg0if1ep2hs, ElementsAre(2, 2, 512, 0));
}

TEST_F(SmallDatabase, FirstSensorSections) {
    ASSERT_EQ(db->GetSensorDataVector().size(), 2u);
    // GetSensorData gives the first kept sensor, the same one as element 0 of the vector.
    const sensor_data_t& s = db->GetSensorData();
    EXPECT_EQ(s.identity.name, "ZS-10");
    EXPECT_EQ(s.identity.stocknumber, "1000.2000.02");
    EXPECT_EQ(s.identity.attribute, "std");

    EXPECT_EQ(s.hardware.connector, "N");
    EXPECT_EQ(s.hardware.paths, 2);
    EXPECT_THAT(s.hardware.fullscale, ElementsAre(1e-3, 2e-3));
    EXPECT_THAT(s.hardware.diodes, ElementsAre(1, 2));
    EXPECT_THAT(s.hardware.dgain, ElementsAre(0.5, -0.5));
    EXPECT_EQ(s.hardware.rload, 1e6);
    EXPECT_EQ(s.hardware.imp, 50.0);
    EXPECT_EQ(s.hardware.dshift, -3);
    EXPECT_EQ(s.hardware.hwfbits, 31u);
    EXPECT_EQ(s.hardware.version, "000100002");
    EXPECT_EQ(s.hardware.variant, "000000000");
    EXPECT_EQ(s.hardware.detector, "1000.3000.00");

    EXPECT_EQ(s.usb.pid, 0xA3u);
    EXPECT_EQ(s.usb.ddt, "DDT_FS");

    const sensor_data_calibration_t& c = s.calibration;
    EXPECT_EQ(c.channels, 4);
    EXPECT_THAT(c.zerodefault, ElementsAre(-1.5e-9, 2e-9));
    EXPECT_THAT(c.intpolydata, ElementsAre(3, 1, -2.5, 0.25));
    // The double blank is expected verbatim, so whitespace inside the value is not collapsed.
    EXPECT_EQ(c.spdev, "probe  a");
    ASSERT_EQ(c.diodepar.size(), 2u);
    EXPECT_THAT(c.diodepar[0], ElementsAre(1, 2, 3, -4, -5, -6, -7, 8));
    EXPECT_THAT(c.diodepar[1], ElementsAre(0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8));
    EXPECT_THAT(c.gmodelpar, ElementsAre(1, -2, 3));
    // NaN never compares equal, so it has to be checked with isnan.
    EXPECT_TRUE(std::isnan(c.noise[0]) && std::isnan(c.noise[1]));
    EXPECT_EQ(c.format, '3');
    EXPECT_EQ(c.revision, '1');
    EXPECT_THAT(c.properties, ElementsAre(Pair("gain.offset", "a b"), Pair("k", "12.5")));
    EXPECT_EQ(c.tref, 300.0);

    const sensor_data_perftest_t& p = s.perftest;
    EXPECT_THAT(p.calfreqs, ElementsAre(1, 2, 3, 10));
    EXPECT_THAT(p.linlevels, ElementsAre(-10, 0, 2.5, 5, 7));
    // The second pair's lower bound is negative infinity.
    EXPECT_THAT(p.linerrlimits, ElementsAre(Pair(-1, 2), Pair(-vellix::kInf, 3)));
    EXPECT_THAT(p.path2path, ElementsAre(1, 2, 3, 4));
    EXPECT_FALSE(p.reflrepl);
    EXPECT_TRUE(p.calrepl);
    EXPECT_EQ(p.zulcaper, 0.5);
    EXPECT_EQ(p.maxzero, 2e-9);
    // Both clip bounds are infinite for this sensor.
    EXPECT_THAT(p.calfreqsclip, ElementsAre(-vellix::kInf, vellix::kInf));

    EXPECT_THAT(s.limits.freq, ElementsAre(1e7, 1.8e10));
    EXPECT_THAT(s.limits.power_with_att, ElementsAre(0, 0));
    EXPECT_THAT(s.firmware.features, ElementsAre("logging", "trigger", "gamma"));
    EXPECT_EQ(s.firmware.application, "1000.4000.02");
    // An empty string is expected for the bootloader.
    EXPECT_EQ(s.firmware.bootloader, "");
    EXPECT_EQ(s.service.exchangekit, "1000.5000K02");
    EXPECT_THAT(s.selftest_limits.r_term, ElementsAre(40, 60));
    EXPECT_TRUE(std::isnan(s.selftest_limits.r_vid[0]));
}

// This sensor's absent sections keep their defaults: paths 0, rload +inf, llsmethod 1, reflrepl
// true and an empty exchange kit.
TEST_F(SmallDatabase, SecondSensorKeepsDefaultsOfAbsentSections) {
    const sensor_data_t& s = db->GetSensorDataVector().at(1);
    EXPECT_EQ(s.identity.name, "ZS-20");
    EXPECT_EQ(s.identity.attribute, "");
    EXPECT_EQ(s.usb.pid, 164u);
    EXPECT_EQ(s.usb.ddt, "DDT_HS");
    EXPECT_EQ(s.hardware.paths, 0);
    EXPECT_EQ(s.hardware.rload, vellix::kInf);
    EXPECT_EQ(s.calibration.llsmethod, 1);
    EXPECT_TRUE(s.perftest.reflrepl);
    EXPECT_EQ(s.service.exchangekit, "");
}

}  // namespace
