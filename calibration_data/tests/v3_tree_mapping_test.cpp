// The mapping of a data set's scalar parts onto a property tree, shared by
// the XML parts of the buffer versions.

#include <cmath>
#include <limits>

#include <boost/property_tree/ptree.hpp>

#include "codec/CalibDataBufferCommon.h"
#include "v3_test_support.h"

namespace pt = boost::property_tree;

namespace {

// Runs one formatter member on a fresh tree, so each test sees only the nodes that member writes.
pt::ptree Formatted(const CQuorra& set, void (CalibDataBufferFormatter::*part)(pt::ptree&)) {
    CalibDataBufferFormatter formatter(set);
    pt::ptree node;
    (formatter.*part)(node);
    return node;
}

CQuorra OneChannelSet() {
    CQuorra set;
    set.SetChannelNumber(1);
    return set;
}

}  // namespace

TEST(V3TreeMapping, NumbersAreWrittenAsPercentG) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float value;
        const char* text;  // null: not written
        float readBack;
    } cases[] = {
        {0.7654321f, "0.765432", 0.765432f},
        {1.0e-12f, "1e-12", 1.0e-12f},
        {2.5e6f, "2.5e+06", 2.5e6f},
        {-40.0f, "-40", -40.0f},
        {0.0f, nullptr, 0.0f},
        {nan, "nan", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CQuorra set = OneChannelSet();
        set.SetDiodeParam(0, DiodeParam{c.value, 1, 1, 1, 1, 1, 1, 1});
        pt::ptree node = Formatted(set, &CalibDataBufferFormatter::FormatDiodePar);
        const auto text = node.get_optional<std::string>("diode_par.ch0.r_null_ref");
        if (c.text == nullptr)
            EXPECT_FALSE(text);
        else
            EXPECT_EQ(text.value_or("absent"), c.text);
        CQuorra read;
        CalibDataBufferParser(read).ParseDiodePar(node, false);
        EXPECT_EQ(read.GetDiodeParam(0).r_null_ref, c.readBack);
    }
}

TEST(V3TreeMapping, ZeroDefaultsTravelAsCommonAndDifferentialMode) {
    CQuorra set = OneChannelSet();
    set.SetZeroDefaultConfigNumber(1);
    set.SetZeroDefault(0, 0, CQuorra::Pair(1.0, 3.0));
    pt::ptree node = Formatted(set, &CalibDataBufferFormatter::FormatZeroOffset);
    EXPECT_EQ(node.get<std::string>("zero_offset.<xmlattr>.cfg_count"), "1");
    EXPECT_EQ(node.get<std::string>("zero_offset.<xmlattr>.chan_count"), "1");
    // The pair (1, 3) is written as cm = (1 + 3) / 2 = 2 and dm = (3 - 1) / 2 = 1, and reading
    // restores (1, 3).
    EXPECT_EQ(node.get<std::string>("zero_offset.cfg0.ch0.cm"), "2");
    EXPECT_EQ(node.get<std::string>("zero_offset.cfg0.ch0.dm"), "1");
    CQuorra read;
    CalibDataBufferParser(read).ParseZeroOffset(node, true);
    EXPECT_EQ(read.GetZeroDefault(0, 0), CQuorra::Pair(1.0, 3.0));
    // With true as its second argument, the parse removes the part it consumed from the tree.
    EXPECT_EQ(node.count("zero_offset"), 0u);
}

TEST(V3TreeMapping, MiscNumbersAreAlwaysAssignedOnReading) {
    CQuorra set = OneChannelSet();
    set.SetMiscNum(MiscNum{0, 300.0f, 1e6f, 1e-6f, 0.1f});
    pt::ptree node = Formatted(set, &CalibDataBufferFormatter::FormatMiscNum);
    // A zero dither slope is left out, like any zero number.
    EXPECT_EQ(node.count("a_dither"), 0u);  // a slope of 0 is not written
    EXPECT_EQ(node.get<std::string>("f_ref"), "1e+06");

    CQuorra read;
    pt::ptree empty;
    // Even an empty tree assigns all numbers, so the result is zeros and not the -1 and NaN
    // defaults of a new set.
    CalibDataBufferParser(read).ParseMiscNum(empty, true);
    const MiscNum& misc = read.GetMiscNum();
    EXPECT_EQ(misc.ditherSlope, 0);
    EXPECT_EQ(misc.refTemperature, 0.0f);
    EXPECT_EQ(misc.upperPowerLimit, 0.0f);
}

TEST(V3TreeMapping, EntriesAreReadInOrderWithoutGaps) {
    pt::ptree node;
    // Entries are added out of order, and the parser reads ch0, ch1 and so on by name. The value 9
    // of ch2 reaches neither channel 0 nor channel 1.
    node.add("dgain.ch0", "0.5");
    node.add("dgain.ch2", "9");
    node.add("dgain.ch1", "0.25");
    node.add("model_par.<xmlattr>.chan_count", "2");
    // Model parameters that do not convert become 0, while a dither entry that does not convert
    // throws (see the next test).
    node.add("model_par.ch0.c_a", "abc");  // does not convert: 0
    node.add("model_par.ch1.c_a", "2");
    node.add("model_par.ch2.c_a", "3");  // beyond the table: skipped
    CQuorra read = OneChannelSet();
    CalibDataBufferParser parser(read);
    parser.ParseModelPar(node, true);
    parser.ParseDither(node, true);
    EXPECT_EQ(read.GetPerChannelModelParam(0).c_a, 0.0f);
    EXPECT_EQ(read.GetPerChannelModelParam(1).c_a, 2.0f);
    EXPECT_EQ(read.GetDitherParam(0), 0.5);
    EXPECT_EQ(read.GetDitherParam(1), 0.25);
    EXPECT_TRUE(read.IsChannelDependentDitherImplemented());
    // Every part read with true is removed, so the tree ends empty.
    EXPECT_TRUE(node.empty());
}

TEST(V3TreeMapping, RequiredPartsAndEntriesBeyondTheCountsFail) {
    CQuorra read;
    CalibDataBufferParser parser(read);
    pt::ptree noId;
    // A missing sensor_id is an error, since the identity is required.
    EXPECT_THROW(parser.ParseSensorId(noId, false), pt::ptree_bad_path);
    pt::ptree badDither;
    badDither.add("dgain", "");
    read.SetChannelNumber(1);
    badDither.add("dgain.ch0", "abc");
    EXPECT_THROW(parser.ParseDither(badDither, false), pt::ptree_bad_data);
    pt::ptree diode;
    diode.add("diode_par.<xmlattr>.chan_count", "2");
    for (const char* entry : {"diode_par.ch0", "diode_par.ch1", "diode_par.ch2"}) diode.add(entry, "");
    // Three channel entries under a chan_count of 2 fail with 105.
    EXPECT_QUORRA_ERROR(105, parser.ParseDiodePar(diode, false));
}

TEST(V3TreeMapping, IdentityIsStoredAsReadWithoutCutting) {
    pt::ptree node;
    node.add("sensor_id.name", std::string(80, 'n'));
    node.add("sensor_id.serial_num_int", "int");
    CQuorra read;
    read.SetStockNumber("old");
    CalibDataBufferParser(read).ParseSensorId(node, true);
    EXPECT_EQ(read.GetSensorName().size(), 80u);
    // An absent element clears the stored value instead of keeping "old".
    EXPECT_EQ(read.GetStockNumber(), "");
    EXPECT_EQ(read.GetSerialNumberInternal(), "int");
    EXPECT_EQ(node.count("sensor_id"), 0u);
}

TEST(V3TreeMapping, AUserPropertyOfTheSameNameSharesItsNode) {
    CQuorra set = OneChannelSet();
    set.SetNoise(Noise{1.0f, 2.0f});
    set.SetPropertyValue("noise.note", "kept");
    pt::ptree node = CQuorraTestPeer::Tree(set).get_child("properties");
    // Formatting into a tree that already holds the user property "noise.note" adds the noise
    // values under the same node, so there is still only one "noise" child.
    CalibDataBufferFormatter(set).FormatNoise(node);
    ASSERT_EQ(node.count("noise"), 1u);
    EXPECT_EQ(node.get<std::string>("noise.note"), "kept");
    EXPECT_EQ(node.get<std::string>("noise.voltage"), "1");
}

TEST(V3TreeMapping, StorabilityAndTheFirmwareUpdateHeader) {
    CQuorra set;
    EXPECT_NO_THROW(CalibDataBufferFormatter(set).CheckStorable());
    // Setting a temperature offset, even 0, makes the set unstorable in version 3 (214) but not
    // under the version 2 check.
    set.SetTempOffset(0.0f);
    EXPECT_QUORRA_ERROR(214, CalibDataBufferFormatter(set).CheckStorable());
    EXPECT_NO_THROW(CalibDataBufferFormatter(set).CheckStorableV2());

    // The header is the 8-character tag plus 228 NULs, 236 bytes in all. IsArHeader needs at least
    // 236 bytes, and SkipArHeader advances past them: 300 - 236 = 64 bytes remain.
    const std::string header = "arhdr_01" + std::string(228, '\0');
    EXPECT_TRUE(CalibDataBufferCommon::IsArHeader(header.data(), 236));
    EXPECT_FALSE(CalibDataBufferCommon::IsArHeader(header.data(), 235));
    const char* data = header.data();
    std::size_t size = 300;
    CalibDataBufferCommon::SkipArHeader(data, size);
    EXPECT_EQ(data, header.data() + 236);
    EXPECT_EQ(size, 64u);
}
