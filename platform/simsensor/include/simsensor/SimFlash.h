#pragma once
// What a sensor keeps over a power cycle, persisted in a folder so that the
// next run and the other programs see what the last one wrote. Every file is
// replaced whole (written aside, then renamed), never left half-written.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SimIdentity {
    std::string manufacturer = "Velto&Marrune";
    std::string product = "ZUL 6G Power Sensor";
    std::string serial = "100001";
    std::string hardwareVersion = "1.02";
    std::string hardwareVariant = "A";
    std::string hardwareSubvariant = "0";
    std::uint32_t permissionMask = 0x00000001;
    std::uint32_t refuseMask = 0x00000000;
    std::uint16_t vendorId = 0x1BC7;
    std::uint16_t applicationProductId = 0x0010;
    std::uint16_t bootLoaderProductId = 0x0011;
    std::uint16_t maxPacketSize = 64;
    std::string serviceCode = "8062";
    double minPowerW = 1e-9;
    double maxPowerW = 0.1;
    // Whether the firmware knows the user data set ("cal:user:data").
    bool userDataSet = true;
    // Items that "syst:info? <key>" answers, keyed in lower case (e.g. the
    // calibration dates "cal. misc.", "cal. abs.", ...).
    std::map<std::string, std::string> infoItems;
};

class SimFlash {
public:
    // folder empty: nothing persists (tests).
    explicit SimFlash(std::string folder = "");
    const std::string& Folder() const { return m_folder; }

    // Identity overrides from "sensor.ini" (key=value lines), when present.
    SimIdentity LoadIdentity(SimIdentity defaults) const;

    std::vector<std::uint8_t> firmware;
    std::string firmwareVersion = "1.00";
    std::vector<std::uint8_t> calibrationData;
    std::vector<std::uint8_t> userCalibrationData;
    std::vector<std::uint8_t> targetDescriptor;

    // Reads the folder. A new sensor's folder (no calibration data set yet)
    // gets real data sets that name `owner` as their sensor: the factory data
    // set, and the user data set where the firmware knows one. A folder
    // without a target descriptor gets one.
    void Load(const SimIdentity& owner = SimIdentity());
    // false when a file could not be written (the old one then stays).
    bool SaveFirmware() const;
    bool SaveCalibrationData() const;
    bool SaveUserCalibrationData() const;
    bool SaveTargetDescriptor() const;

private:
    bool Write(const char* name, const void* data, std::size_t size) const;
    std::string m_folder;
};
