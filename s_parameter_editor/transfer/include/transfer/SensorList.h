#pragma once
// The sensor finder: the power sensors reachable through VISA (USB
// resources of the maker's vendor ID, and on request LAN resources that
// name the maker) and through Ostrel, one list with VISA entries first. It
// turns library statuses into reported texts and offers the VISA message
// operations of the transfer workers; a transfer itself runs through a
// SensorSession (transfer/SensorSession.h).
#include <cstdint>
#include <string>
#include <vector>

#include "ostrel/Ostrel.h"
#include "visa/VisaTypes.h"

struct VisaFunctions;

struct SensorListEntry {
    std::string resourceDescriptor;
    std::string type;
    std::string serialNo;
    int connectionType;  // 0 Ostrel, 1 VISA
};

class SensorList {
public:
    explicit SensorList(std::int32_t timeout);
    virtual ~SensorList();
    SensorList(const SensorList&) = delete;
    SensorList& operator=(const SensorList&) = delete;

    // Closes the Ostrel driver once (the window's end and the object's end
    // both ask for it; the driver counts its users).
    void CloseDriver();

    // Reports one text; the base writes it to the diagnostic output.
    virtual void Log(const char* text);

    void Scan(bool includeNetworkResources);
    // false for status 0; otherwise the library's text goes to Log.
    bool ReportDriverError(ZulStatus status);
    bool ReportVisaError(ViStatus status);
    void AddSensor(const std::string& descriptor, const std::string& type, const std::string& serial,
                   int connectionType);

    const std::vector<SensorListEntry>& Sensors() const { return m_sensors; }
    bool DriverOpen() const { return m_driverOpen; }
    bool VisaAvailable() const { return m_visaAvailable; }

    // Message operations on one instrument session; they never throw and
    // touch no member, so workers may call them.
    static ViStatus VisaWriteBlock(ViSession session, std::string command, const std::string& data);
    static ViStatus VisaQueryBlock(ViSession session, std::string command, std::string& block);
    static ViStatus VisaQueryString(ViSession session, std::string command, std::string& reply);
    static ViStatus VisaQueryIdentity(ViSession session, std::string& manufacturer, std::string& model,
                                      std::string& serial, std::string& firmware);
    static ViStatus VisaQuerySystemError(ViSession session, int& code, std::string& message);
    // The longest block VisaQueryBlock takes (a calibration data set is far smaller).
    static constexpr std::size_t kMaxBlockLength = 64u << 20;

protected:
    static const VisaFunctions* Visa();

    bool m_driverOpen = true;
    bool m_visaAvailable = true;
    // The time-out of the sessions the list's users open.
    std::int32_t m_timeout;
    std::vector<SensorListEntry> m_sensors;

private:
    void ScanVisa(ViSession resourceManager, const char* expression, bool lan);
    void ScanOstrel();
};
