#pragma once
// One simulated sensor on a simulated bus: USB descriptors and strings, the
// vendor requests of application and boot loader, re-enumeration, the
// firmware download and the command interface. Thread-safe.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "simsensor/SimClock.h"
#include "simsensor/SimCommandProcessor.h"
#include "simsensor/SimFaults.h"
#include "simsensor/SimFlash.h"
#include "simsensor/SimTranscript.h"
#include "usbio/UsbBackend.h"

struct SimTiming {
    std::uint64_t reattachMs = 200;  // from detach to arrival
    std::uint64_t eraseMs = 300;
    std::uint64_t programMs = 600;
    std::uint64_t manifestMs = 200;
    // Bulk IN packet size; 0 = the endpoint's maximum packet size.
    std::uint32_t inPacketSize = 0;
    // Interfaces in the configuration (only the first carries the pipes).
    int interfaceCount = 1;
    // Also report "device nodes changed" with every removal and arrival.
    bool nodesChangedEvents = false;
};

class SimSensor {
public:
    enum class Mode { Application, BootLoader };
    static constexpr std::uint8_t kInEndpoint = 0x81;
    static constexpr std::uint8_t kOutEndpoint = 0x02;

    SimSensor(std::string name, std::shared_ptr<SimClock> clock, SimIdentity identity,
              std::shared_ptr<SimFlash> flash);
    SimSensor(const SimSensor&) = delete;
    SimSensor& operator=(const SimSensor&) = delete;

    // Observation and control for tests and demos.
    std::string Path() const;
    Mode CurrentMode() const;
    bool IsAttached() const;
    SimIdentity Identity() const;
    SimTranscript& Transcript() { return m_transcript; }
    void SetFaults(const SimFaults& faults);
    SimFaults Faults() const;
    void SetTiming(const SimTiming& timing);
    void SetInputPower(double watts);
    // Value, noise, error byte and left-out replies of the measurements.
    void SetReading(const SimReading& reading);
    void SetCommandTiming(const SimCommandTiming& timing);
    std::shared_ptr<SimFlash> Flash() const { return m_flash; }
    // Reply bytes not yet read from bulk IN.
    std::size_t PendingReplyBytes() const;
    // The setting of a command parameter (group, parameter) as the sensor holds it.
    double Setting(std::uint8_t group, std::uint8_t parameter) const;
    void Unplug();
    void Plug();
    // Lets due work happen (re-attach, phases, timed replies).
    void Service();
    std::uint64_t NextDueMs() const;
    void SetEventSink(std::function<void(const UsbDeviceEvent&)> sink);

    // Device side, for the bus's device objects; generation tells whether the
    // caller's device object still stands for the attached device.
    std::uint64_t Generation() const;
    UsbStatus GetDescriptor(std::uint64_t generation, std::uint8_t type, std::uint8_t index,
                            std::uint8_t* buffer, std::uint32_t& len);
    UsbStatus SetConfiguration(std::uint64_t generation, std::uint8_t index,
                               const std::vector<UsbInterfaceSelection>& interfaces);
    UsbStatus Unconfigure(std::uint64_t generation);
    int ConfigurationIndex(std::uint64_t generation) const;
    std::vector<UsbInterfaceSelection> ConfiguredInterfaces(std::uint64_t generation) const;
    UsbStatus Reset(std::uint64_t generation);
    UsbStatus ControlTransfer(std::uint64_t generation, const UsbControlSetup& setup, std::uint8_t* data,
                              std::uint32_t& len);
    UsbStatus BulkTransfer(std::uint64_t generation, std::uint8_t endpoint, std::uint8_t* data,
                           std::uint32_t& len, std::uint32_t timeoutMs);
    UsbStatus AbortPipe(std::uint64_t generation, std::uint8_t endpoint);

private:
    using Lock = std::unique_lock<std::mutex>;
    bool Valid(std::uint64_t generation) const { return m_attached && generation == m_generation; }
    std::string PathLocked() const;
    void ServiceLocked(std::uint64_t now);
    void Detach(Mode returnAs, bool reattach);
    void Emit(std::uint32_t code, const std::string& path);
    void FlushEvents(Lock& lock);
    void Queue(const std::vector<replyblock::Block>& blocks);
    std::vector<std::uint8_t> DeviceDescriptor() const;
    std::vector<std::uint8_t> ConfigurationDescriptor() const;
    UsbStatus Vendor(bool in, const UsbControlSetup& setup, std::uint8_t* data, std::uint32_t& len);
    UsbStatus BootLoaderRequest(bool in, const UsbControlSetup& setup, std::uint8_t* data,
                                std::uint32_t& len);
    std::uint8_t PhaseStatus(int phase, std::uint64_t now) const;
    int ProgressPercent(std::uint64_t now) const;
    void ReceivePayload(const std::uint8_t* data, std::uint32_t len);
    void ServiceProgramming(std::uint64_t now);

    const std::string m_name;
    std::shared_ptr<SimClock> m_clock;
    std::shared_ptr<SimFlash> m_flash;
    mutable std::mutex m_mutex;
    std::condition_variable m_dataCv;
    SimIdentity m_identity;
    SimFaults m_faults;
    SimTiming m_timing;
    SimTranscript m_transcript;
    SimCommandProcessor m_commands;
    std::function<void(const UsbDeviceEvent&)> m_sink;
    std::vector<UsbDeviceEvent> m_pendingEvents;

    Mode m_mode = Mode::Application;
    bool m_attached = true;
    std::uint64_t m_generation = 1;
    bool m_reattachPending = false;
    std::uint64_t m_reattachAt = 0;
    Mode m_reattachAs = Mode::Application;
    int m_configIndex = -1;
    std::vector<UsbInterfaceSelection> m_interfaces;
    std::uint64_t m_inAborts = 0;
    std::uint64_t m_outAborts = 0;
    std::vector<std::uint8_t> m_replies;  // bytes waiting for bulk IN
    std::size_t m_replyPos = 0;

    // Boot loader: download parameters and progress.
    std::uint32_t m_size = 0, m_checksum = 0, m_paramA = 0, m_paramB = 0;
    std::uint8_t m_imageType = 0;
    bool m_downloading = false;
    std::vector<std::uint8_t> m_image;
    std::uint64_t m_payloadBytes = 0;
    std::uint32_t m_crc = 0xFFFFFFFFu;
    bool m_programming = false;
    std::uint64_t m_programStart = 0;
    bool m_committed = false;
};
