#pragma once
// A USB bus with simulated sensors on it, usable wherever the USB layer
// takes a backend.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "simsensor/SimSensor.h"
#include "usbio/UsbBackend.h"

class SimUsbBus : public IUsbBackend, public std::enable_shared_from_this<SimUsbBus> {
public:
    // A manual clock drives the bus through its Advance; any other clock gets a
    // small pump thread that lets timed work happen.
    explicit SimUsbBus(std::shared_ptr<SimClock> clock = std::make_shared<SteadySimClock>());
    ~SimUsbBus() override;

    // Attaches one more sensor (no arrival event: it was there before).
    std::shared_ptr<SimSensor> AddSensor(SimIdentity identity = SimIdentity(),
                                         std::shared_ptr<SimFlash> flash = nullptr);
    std::vector<std::shared_ptr<SimSensor>> Sensors() const;
    std::shared_ptr<SimClock> Clock() const { return m_clock; }
    void Service();

    std::string Name() const override { return "simulated"; }
    std::vector<std::string> EnumerateSensors() override;
    std::shared_ptr<IUsbDevice> OpenDevice(const std::string& path, UsbStatus& status) override;
    UsbDriverVersion DriverVersion() const override { return {0x0100, 1, m_apiVersion}; }
    // What the simulated driver reports as its API version.
    void SetApiVersion(std::uint16_t version) { m_apiVersion = version; }
    int Subscribe(EventHandler handler) override;
    void Unsubscribe(int id) override;

private:
    void Dispatch(const UsbDeviceEvent& event);

    std::shared_ptr<SimClock> m_clock;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<SimSensor>> m_sensors;
    std::map<int, EventHandler> m_subscribers;
    // Held while handlers run, so that Unsubscribe waits for a call in progress.
    std::recursive_mutex m_dispatchMutex;
    int m_nextId = 0;
    int m_clockListener = 0;
    std::atomic<std::uint16_t> m_apiVersion{USBIO_API_VERSION};
    std::atomic<bool> m_stop{false};
    std::thread m_pump;
};

// The bus that ZUL_SIMULATED_SENSOR describes: a list of folders separated
// by ':' (one sensor each, flash and "sensor.ini" in the folder), or "1" for
// one sensor in $XDG_DATA_HOME/zul-simulated-sensor. Null when the variable
// is unset or empty.
std::shared_ptr<SimUsbBus> CreateSimulatedBusFromEnvironment();
