/*
 * Hosts simulated sensors on a bus that enumerates and opens them and reports their attach events.
 * Every sensor is serviced either from a manual clock's listener or from a pump thread every 10
 * ms. Sensor events reach a sink that fans them out to a snapshot of subscribers. Device objects
 * capture the sensor's generation when opened, so they go stale at the next detach.
 */
#include "simsensor/SimUsbBus.h"

#include <chrono>
#include <cstdlib>

namespace {
constexpr std::size_t kProgramTranscriptEntries = 10000;
// A real sensor's reading is never perfectly steady: about 0.1 % of the 1 mW it reads.
constexpr double kProgramReadingNoiseW = 1e-6;

// The device object a layer gets for an attached simulated sensor; it stands
// for one enumeration of the sensor and goes stale when the sensor detaches.
class SimDevice : public IUsbDevice {
public:
    // The path is fixed at open; after a reattach the sensor has a new path, but this object keeps
    // the old one.
    SimDevice(std::shared_ptr<SimSensor> sensor, std::uint64_t generation, std::string path)
        : m_sensor(std::move(sensor)), m_generation(generation), m_path(std::move(path)) {}

    std::string Path() const override { return m_path; }
    // The language id argument is ignored, so string descriptors are the same for every language.
    UsbStatus GetDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t, std::uint8_t* buffer,
                            std::uint32_t& len) override {
        return m_sensor->GetDescriptor(m_generation, type, index, buffer, len);
    }
    UsbStatus SetConfiguration(std::uint8_t index,
                               const std::vector<UsbInterfaceSelection>& interfaces) override {
        return m_sensor->SetConfiguration(m_generation, index, interfaces);
    }
    UsbStatus Unconfigure() override { return m_sensor->Unconfigure(m_generation); }
    int ConfigurationIndex() const override { return m_sensor->ConfigurationIndex(m_generation); }
    std::vector<UsbInterfaceSelection> ConfiguredInterfaces() const override {
        return m_sensor->ConfiguredInterfaces(m_generation);
    }
    UsbStatus Reset() override { return m_sensor->Reset(m_generation); }
    UsbStatus ControlTransfer(const UsbControlSetup& setup, std::uint8_t* data, std::uint32_t& len,
                              std::uint32_t) override {
        return m_sensor->ControlTransfer(m_generation, setup, data, len);
    }
    UsbStatus BulkTransfer(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t& len,
                           std::uint32_t timeoutMs) override {
        return m_sensor->BulkTransfer(m_generation, endpoint, data, len, timeoutMs);
    }
    UsbStatus AbortPipe(std::uint8_t endpoint) override {
        return m_sensor->AbortPipe(m_generation, endpoint);
    }

private:
    std::shared_ptr<SimSensor> m_sensor;
    std::uint64_t m_generation;
    std::string m_path;
};
}  // namespace

SimUsbBus::SimUsbBus(std::shared_ptr<SimClock> clock) : m_clock(std::move(clock)) {
    // A manual clock services the bus whenever it notifies its listeners; any other clock gets a
    // thread polling every 10 ms.
    if (auto manual = std::dynamic_pointer_cast<ManualSimClock>(m_clock)) {
        m_clockListener = manual->AddListener([this] { Service(); });
    } else {
        m_pump = std::thread([this] {
            while (!m_stop) {
                Service();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
}

SimUsbBus::~SimUsbBus() {
    // The pump stops and the listener is removed before the sinks are cleared, so sensors that
    // outlive the bus no longer call Dispatch on it.
    m_stop = true;
    if (m_pump.joinable()) m_pump.join();
    if (auto manual = std::dynamic_pointer_cast<ManualSimClock>(m_clock))
        manual->RemoveListener(m_clockListener);
    for (auto& s : Sensors()) s->SetEventSink(nullptr);
}

std::shared_ptr<SimSensor> SimUsbBus::AddSensor(SimIdentity identity, std::shared_ptr<SimFlash> flash) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Names follow position, zul0, zul1 and so on, so the first sensor's paths start with
    // sim:zul0#.
    auto sensor = std::make_shared<SimSensor>("zul" + std::to_string(m_sensors.size()), m_clock,
                                              std::move(identity), std::move(flash));
    sensor->SetEventSink([this](const UsbDeviceEvent& e) { Dispatch(e); });
    m_sensors.push_back(sensor);
    return sensor;
}

std::vector<std::shared_ptr<SimSensor>> SimUsbBus::Sensors() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sensors;
}

void SimUsbBus::Service() {
    for (auto& s : Sensors()) s->Service();
}

std::vector<std::string> SimUsbBus::EnumerateSensors() {
    std::vector<std::string> paths;
    for (auto& s : Sensors())
        if (s->IsAttached()) paths.push_back(s->Path());
    return paths;
}

std::shared_ptr<IUsbDevice> SimUsbBus::OpenDevice(const std::string& path, UsbStatus& status) {
    for (auto& s : Sensors()) {
        // The generation is read before the path check, so a detach in between makes the paths
        // differ instead of pairing an old path with a newer generation.
        const std::uint64_t generation = s->Generation();
        if (s->IsAttached() && s->Path() == path) {
            status = USBIO_ERR_SUCCESS;
            return std::make_shared<SimDevice>(s, generation, path);
        }
    }
    status = USBIO_ERR_DEVICE_NOT_FOUND;
    return nullptr;
}

int SimUsbBus::Subscribe(EventHandler handler) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ids grow with each subscription and are not reused.
    m_subscribers[++m_nextId] = std::move(handler);
    return m_nextId;
}

void SimUsbBus::Unsubscribe(int id) {
    // Holding the dispatch lock makes Unsubscribe from another thread wait for a running dispatch;
    // it is recursive so a handler may unsubscribe during dispatch.
    std::lock_guard<std::recursive_mutex> dispatching(m_dispatchMutex);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subscribers.erase(id);
}

void SimUsbBus::Dispatch(const UsbDeviceEvent& event) {
    std::lock_guard<std::recursive_mutex> dispatching(m_dispatchMutex);
    std::map<int, EventHandler> subscribers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Handlers run on a copy, outside m_mutex, so they may subscribe or unsubscribe without
        // deadlocking.
        subscribers = m_subscribers;
    }
    for (auto& s : subscribers) s.second(event);
}

std::shared_ptr<SimUsbBus> CreateSimulatedBusFromEnvironment() {
    const char* value = std::getenv("ZUL_SIMULATED_SENSOR");
    // An unset or empty variable means no simulated bus.
    if (!value || !*value) return nullptr;
    std::vector<std::string> folders;
    // The value 1 selects one folder under XDG_DATA_HOME, or under HOME/.local/share when that is
    // unset or empty; any other value is a colon-separated list of folders, one sensor each.
    if (std::string(value) == "1") {
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        const std::string base = (data && *data) ? data : std::string(home ? home : ".") + "/.local/share";
        folders.push_back(base + "/zul-simulated-sensor");
    } else {
        std::string list = value;
        std::size_t pos = 0;
        while (pos <= list.size()) {
            // "a::b" yields a and b, since empty entries are skipped; after the last entry pos
            // passes the end and the loop stops.
            const std::size_t colon = std::min(list.find(':', pos), list.size());
            if (colon > pos) folders.push_back(list.substr(pos, colon - pos));
            pos = colon + 1;
        }
    }
    auto bus = std::make_shared<SimUsbBus>();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        SimIdentity id;
        // Serials count up from 100001 in folder order.
        id.serial = std::to_string(100001 + i);
        auto sensor = bus->AddSensor(id, std::make_shared<SimFlash>(folders[i]));
        // Programs run for hours: keep only the recent record.
        sensor->Transcript().SetEntryLimit(kProgramTranscriptEntries);
        SimReading reading;
        reading.noiseW = kProgramReadingNoiseW;
        // Distinct seeds give each sensor its own noise sequence.
        reading.seed = static_cast<std::uint32_t>(i + 1);
        sensor->SetReading(reading);
    }
    return bus;
}
