/*
 * Builds the two sample data sets from shared helpers. AddTables fills two-point absorption and
 * reflection tables, and AddDevices gives each named device two frequency points, power limits and
 * S21 values. The factory set sets its channel count before AddTables, so absorption factors exist
 * for both channels. StoreSet writes a set through CQuorraUtil in the version pair asked.
 */
#include "SampleSets.h"

#include "quorra/QuorraUtil.h"

namespace {

void AddDevices(CQuorra& set, const char* const* names, int count) {
    set.SetSParaDeviceNumber(count);
    for (int d = 0; d < count; ++d) {
        set.SetSPDMnemonic(d, names[d]);
        set.SetSParaFreqNumber(d, 2);
        set.SetSParaMinPower(d, 1e-6);
        set.SetSParaMaxPower(d, 0.1);
        for (int p = 0; p < 2; ++p) {
            set.SetSParaFreq(d, p, 1e9 * (p + 1));
            // The imaginary part 0.25 * d tells the devices apart: 0, 0.25 and 0.5 for three
            // devices.
            set.SetSParaValue(d, p, &SParaType::S21, CQuorra::Triple(0.5, 0.25 * d, 0.0078125));
        }
    }
}

void AddTables(CQuorra& set) {
    const double freqs[] = {1e6, 1e9};
    set.SetAbsoCalPointNumber(2, 0);
    set.SetReflCalPointNumber(2, 0);
    for (int f = 0; f < 2; ++f) {
        set.SetAbsoFreq(f, freqs[f]);
        set.SetReflFreq(f, freqs[f]);
        // Runs once per channel already set, so AddTables must follow SetChannelNumber for the
        // factors to be filled.
        for (int c = 0; c < set.GetChannelNumber(); ++c)
            set.SetAbsoCF(f, 0, c, CQuorra::Pair(1.0, 0.0078125));
        set.SetReflCoeff(f, 0, CQuorra::Triple(0.125, -0.0625, 0.03125));
    }
}

}  // namespace

CQuorra UserSetWithDevices() {
    CQuorra set;
    set.SetSensorName("PS-Z51");
    set.SetStockNumber("1234.5678.02");
    set.SetSerialNumber("100017");
    AddTables(set);
    const char* const names[] = {"dev A", "dev B", "dev C"};
    AddDevices(set, names, 3);
    // Index 1 makes "dev B" the default.
    set.SetSParaDefaultDevice(1);
    return set;
}

CQuorra FactorySet() {
    CQuorra set;
    set.SetChannelNumber(2);
    set.SetZeroDefaultConfigNumber(1);
    for (int c = 0; c < 2; ++c)
        set.SetDiodeParam(c, DiodeParam{50.0f, 1.5f, 1.0625f, 0.25f, 0.00390625f, 2.5f, 0.5f, -0.75f});
    set.SetSensorName("PS-Z51");
    set.SetStockNumber("1234.5678.02");
    set.SetAttribute("B7");
    set.SetSerialNumber("100017");
    AddTables(set);
    const char* const names[] = {"factory"};
    AddDevices(set, names, 1);
    set.SetSParaDefaultDevice(0);
    return set;
}

void StoreSet(CQuorra& set, const std::string& path, char version, char revision) {
    CQuorraUtil::StoreQorToFile2(set, path.c_str(), version, revision);
}
