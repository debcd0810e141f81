// S-parameter devices: new devices, resizing, insertion, deletion, swapping
// and the default device index.

#include <functional>

#include "model_test_support.h"

namespace {

using Triple = CQuorra::Triple;

// Devices carry their position in minPower so moves can be followed.
CQuorra DevicesNumbered(std::int32_t count, std::int32_t defaultDevice) {
    // Device d gets minPower d, so Order can read back the arrangement after an insert, delete or
    // swap; an inserted device shows up as 0.
    CQuorra q;
    q.SetSParaDeviceNumber(count);
    for (std::int32_t d = 0; d < count; ++d) q.SetSParaMinPower(d, d);
    q.SetSParaDefaultDevice(defaultDevice);
    return q;
}

// Lists minPower of each device in index order, which is the device numbering set by
// DevicesNumbered.
std::vector<double> Order(const CQuorra& q) {
    std::vector<double> order;
    for (std::int32_t d = 0; d < q.GetSParaDeviceNumber(); ++d) order.push_back(q.GetSParaMinPower(d));
    return order;
}

// A new device has flags 0, maxPower 0, an empty mnemonic and one point at 0 Hz with S12 = S21 =
// (1, 0, 0) and S11 = S22 all zero, the values of a lossless through.
void ExpectIdealThrough(const CQuorra& q, std::int32_t d) {
    EXPECT_EQ(q.GetSParaDeviceFlags(d), 0);
    EXPECT_EQ(q.GetSParaMaxPower(d), 0.0);
    EXPECT_EQ(q.GetSPDMnemonic(d), "");
    ASSERT_EQ(q.GetSParaFreqNumber(d), 1);
    EXPECT_EQ(q.GetSParaFreq(d, 0), 0.0);
    EXPECT_EQ(q.GetSParaValue(d, 0, &SParaType::S11), Triple(0, 0, 0));
    EXPECT_EQ(q.GetSParaValue(d, 0, &SParaType::S12), Triple(1, 0, 0));
    EXPECT_EQ(q.GetSParaValue(d, 0, &SParaType::S21), Triple(1, 0, 0));
    EXPECT_EQ(q.GetSParaValue(d, 0, &SParaType::S22), Triple(0, 0, 0));
}

TEST(ModelSParaDevices, NewDevicesAreIdealThroughs) {
    CQuorra q;
    q.SetSParaDeviceNumber(2);
    ExpectIdealThrough(q, 0);
    ExpectIdealThrough(q, 1);
    // Shrinking the count drops the trailing device.
    q.SetSParaDeviceNumber(1);
    EXPECT_EQ(q.GetSParaDeviceNumber(), 1);
    CQuorra inserted = DevicesNumbered(2, 0);
    inserted.InsertSParaDeviceBefore(1);
    // The device inserted at index 1 has minPower 0 and the through values, so insertion builds a
    // fresh device instead of copying a neighbour.
    EXPECT_EQ(inserted.GetSParaMinPower(1), 0.0);
    ExpectIdealThrough(inserted, 1);
}

// Each case starts from devices 0..3 with default 2.
TEST(ModelSParaDevices, DefaultDeviceFollowsInsertionAndDeletion) {
    struct Case {
        const char* name;
        std::function<void(CQuorra&)> change;
        std::vector<double> order;
        std::int32_t defaultDevice;
    };
    // Deleting the default moves it to the device before (2 becomes 1); deleting a device below it
    // lowers it by one; inserting at or below it raises it by one (insert before 2 puts the new
    // device at 2 and the old default at 3); a swap, even of other devices, leaves the index at 2.
    const std::vector<Case> cases{
        {"delete the default", [](CQuorra& q) { q.DeleteSParaDevice(2); }, {0, 1, 3}, 1},
        {"delete after the default", [](CQuorra& q) { q.DeleteSParaDevice(3); }, {0, 1, 2}, 2},
        {"delete before the default", [](CQuorra& q) { q.DeleteSParaDevice(0); }, {1, 2, 3}, 1},
        {"insert before 0", [](CQuorra& q) { q.InsertSParaDeviceBefore(0); }, {0, 0, 1, 2, 3}, 3},
        {"insert before the default", [](CQuorra& q) { q.InsertSParaDeviceBefore(2); }, {0, 1, 0, 2, 3}, 3},
        {"insert after the default", [](CQuorra& q) { q.InsertSParaDeviceBefore(3); }, {0, 1, 2, 0, 3}, 2},
        {"swap", [](CQuorra& q) { q.SwapSParaDevices(0, 3); }, {3, 1, 2, 0}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQuorra q = DevicesNumbered(4, 2);
        c.change(q);
        EXPECT_EQ(Order(q), c.order);
        EXPECT_EQ(q.GetSParaDefaultDevice(), c.defaultDevice);
    }
    // Deleting device 0 while it is the default keeps the default at 0, and a default of -1,
    // meaning none, stays -1.
    CQuorra first = DevicesNumbered(3, 0);
    first.DeleteSParaDevice(0);
    EXPECT_EQ(first.GetSParaDefaultDevice(), 0);
    CQuorra none = DevicesNumbered(3, -1);
    none.DeleteSParaDevice(0);
    EXPECT_EQ(none.GetSParaDefaultDevice(), -1);
}

TEST(ModelSParaDevices, FrequencyPointsAreInsertedAndDeletedWithTheirValues) {
    CQuorra q = FilledSet();  // device 1: 1, 2, 3 GHz; S21 = (0.9, -0.1 p, 0.02)
    // Device 1 holds points at 1, 2 and 3 GHz; an inserted point has frequency 0 and all values
    // zero, S12 and S21 included, unlike the through values of a new device.
    q.InsertSParaFreqBefore(1, 1);
    ASSERT_EQ(q.GetSParaFreqNumber(1), 4);
    EXPECT_EQ(q.GetSParaFreq(1, 1), 0.0);
    EXPECT_EQ(q.GetSParaValue(1, 1, &SParaType::S21), Triple(0, 0, 0));
    EXPECT_EQ(q.GetSParaValue(1, 1, &SParaType::S12), Triple(0, 0, 0));
    // Later points shift up by one, so 2 GHz moves from index 1 to 2 with its values.
    EXPECT_EQ(q.GetSParaFreq(1, 2), 2e9);
    EXPECT_EQ(q.GetSParaValue(1, 2, &SParaType::S21), Triple(0.9, -0.1, 0.02));
    // Deleting point 0 (1 GHz) leaves the inserted 0 Hz point at index 0 and 3 GHz at index 2.
    q.DeleteSParaFreq(1, 0);
    EXPECT_EQ(q.GetSParaFreq(1, 0), 0.0);
    EXPECT_EQ(q.GetSParaFreq(1, 2), 3e9);
    EXPECT_EQ(q.GetSParaFreqNumber(0), 3);  // the other device is untouched

    // Growing device 0 from 3 to 5 points keeps the existing ones and adds zero points at indexes
    // 3 and 4; shrinking to 0 leaves no valid point index.
    q.SetSParaFreqNumber(0, 5);
    EXPECT_EQ(q.GetSParaFreq(0, 2), 3e9);
    EXPECT_EQ(q.GetSParaFreq(0, 4), 0.0);
    EXPECT_EQ(q.GetSParaValue(0, 4, &SParaType::S21), Triple(0, 0, 0));
    q.SetSParaFreqNumber(0, 0);
    EXPECT_EQ(q.GetSParaFreqNumber(0), 0);
    EXPECT_QUORRA_ERROR(105, q.GetSParaFreq(0, 0));
}

TEST(ModelSParaDevices, EveryBadDeviceIndexPointOrSelectorIsCode105) {
    // FilledSet has two devices of three points, so device 2 and point 3 are one past the end and
    // -1 is below the range; inserting before the count is refused too, so an insert cannot
    // append, while a null selector and the Unknown terminator are both invalid, and every refused
    // call must leave the set unchanged.
    ExpectRefusedWithoutChange(
        105, FilledSet(),
        {
            {"flags", [](CQuorra& q) { q.GetSParaDeviceFlags(2); }},
            {"set flags", [](CQuorra& q) { q.SetSParaDeviceFlags(-1, 1); }},
            {"min power", [](CQuorra& q) { q.SetSParaMinPower(2, 1); }},
            {"max power", [](CQuorra& q) { q.GetSParaMaxPower(2); }},
            {"mnemonic", [](CQuorra& q) { q.SetSPDMnemonic(2, "x"); }},
            {"point count", [](CQuorra& q) { q.GetSParaFreqNumber(2); }},
            {"freq point", [](CQuorra& q) { q.SetSParaFreq(0, 3, 1); }},
            {"value point", [](CQuorra& q) { q.GetSParaValue(0, -1, &SParaType::S11); }},
            {"null selector", [](CQuorra& q) { q.SetSParaValue(0, 0, nullptr, Triple(1, 1, 1)); }},
            {"end marker", [](CQuorra& q) { q.GetSParaValue(0, 0, &SParaType::Unknown); }},
            {"insert device at the end", [](CQuorra& q) { q.InsertSParaDeviceBefore(2); }},
            {"delete device", [](CQuorra& q) { q.DeleteSParaDevice(2); }},
            {"swap", [](CQuorra& q) { q.SwapSParaDevices(0, 2); }},
            {"insert point at the end", [](CQuorra& q) { q.InsertSParaFreqBefore(0, 3); }},
            {"delete point", [](CQuorra& q) { q.DeleteSParaFreq(1, 3); }},
        });
}

TEST(ModelSParaDevices, DeviceFieldsAreStoredUnchanged) {
    CQuorra q;
    q.SetSParaDeviceNumber(1);
    q.SetSParaDeviceFlags(0, CQuorra::sParaDev_writeProtected);
    q.SetSParaMinPower(0, 2.0);
    // maxPower below minPower is accepted.
    q.SetSParaMaxPower(0, 1.0);  // not compared with the minimum
    q.SetSPDMnemonic(0, std::string(200, 'm'));
    EXPECT_EQ(q.GetSParaDeviceFlags(0), 1);
    EXPECT_EQ(q.GetSParaMinPower(0), 2.0);
    EXPECT_EQ(q.GetSParaMaxPower(0), 1.0);
    // The 200-character mnemonic is cut to maxMnemonicLength, 127 characters.
    EXPECT_EQ(q.GetSPDMnemonic(0), std::string(127, 'm'));
    q.EnableUtf8Support(true);
    // Mnemonic bytes pass through unchanged whichever charset the interface uses.
    q.SetSPDMnemonic(0, "\xE9");  // no charset conversion
    EXPECT_EQ(q.GetSPDMnemonic(0), "\xE9");
    q.SetSParaValue(0, 0, &SParaType::S22, Triple(-0.25, 0.5, 0.01));
    EXPECT_EQ(q.GetSParaValue(0, 0, &SParaType::S22), Triple(-0.25, 0.5, 0.01));
    // Setting S22 leaves the other selectors of the point at their through values, here S21.
    EXPECT_EQ(q.GetSParaValue(0, 0, &SParaType::S21), Triple(1, 0, 0));
}

}  // namespace
