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
    SimDevice(std::shared_ptr<SimSensor> sensor, std::uint64_t generation, std::string path)
        : sensor_(std::move(sensor)), generation_(generation), path_(std::move(path)) {}

    std::string Path() const override { return path_; }
    UsbStatus GetDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t, std::uint8_t* buffer,
                            std::uint32_t& len) override {
        return sensor_->GetDescriptor(generation_, type, index, buffer, len);
    }
    UsbStatus SetConfiguration(std::uint8_t index,
                               const std::vector<UsbInterfaceSelection>& interfaces) override {
        return sensor_->SetConfiguration(generation_, index, interfaces);
    }
    UsbStatus Unconfigure() override { return sensor_->Unconfigure(generation_); }
    int ConfigurationIndex() const override { return sensor_->ConfigurationIndex(generation_); }
    std::vector<UsbInterfaceSelection> ConfiguredInterfaces() const override {
        return sensor_->ConfiguredInterfaces(generation_);
    }
    UsbStatus Reset() override { return sensor_->Reset(generation_); }
    UsbStatus ControlTransfer(const UsbControlSetup& setup, std::uint8_t* data, std::uint32_t& len,
                              std::uint32_t) override {
        return sensor_->ControlTransfer(generation_, setup, data, len);
    }
    UsbStatus BulkTransfer(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t& len,
                           std::uint32_t timeoutMs) override {
        return sensor_->BulkTransfer(generation_, endpoint, data, len, timeoutMs);
    }
    UsbStatus AbortPipe(std::uint8_t endpoint) override { return sensor_->AbortPipe(generation_, endpoint); }

private:
    std::shared_ptr<SimSensor> sensor_;
    std::uint64_t generation_;
    std::string path_;
};
}  // namespace

SimUsbBus::SimUsbBus(std::shared_ptr<SimClock> clock) : clock_(std::move(clock)) {
    if (auto manual = std::dynamic_pointer_cast<ManualSimClock>(clock_)) {
        clockListener_ = manual->AddListener([this] { Service(); });
    } else {
        pump_ = std::thread([this] {
            while (!stop_) {
                Service();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
}

SimUsbBus::~SimUsbBus() {
    stop_ = true;
    if (pump_.joinable()) pump_.join();
    if (auto manual = std::dynamic_pointer_cast<ManualSimClock>(clock_))
        manual->RemoveListener(clockListener_);
    for (auto& s : Sensors()) s->SetEventSink(nullptr);
}

std::shared_ptr<SimSensor> SimUsbBus::AddSensor(SimIdentity identity, std::shared_ptr<SimFlash> flash) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto sensor = std::make_shared<SimSensor>("zul" + std::to_string(sensors_.size()), clock_,
                                              std::move(identity), std::move(flash));
    sensor->SetEventSink([this](const UsbDeviceEvent& e) { Dispatch(e); });
    sensors_.push_back(sensor);
    return sensor;
}

std::vector<std::shared_ptr<SimSensor>> SimUsbBus::Sensors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sensors_;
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
    std::lock_guard<std::mutex> lock(mutex_);
    subscribers_[++nextId_] = std::move(handler);
    return nextId_;
}

void SimUsbBus::Unsubscribe(int id) {
    std::lock_guard<std::recursive_mutex> dispatching(dispatchMutex_);
    std::lock_guard<std::mutex> lock(mutex_);
    subscribers_.erase(id);
}

void SimUsbBus::Dispatch(const UsbDeviceEvent& event) {
    std::lock_guard<std::recursive_mutex> dispatching(dispatchMutex_);
    std::map<int, EventHandler> subscribers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        subscribers = subscribers_;
    }
    for (auto& s : subscribers) s.second(event);
}

std::shared_ptr<SimUsbBus> CreateSimulatedBusFromEnvironment() {
    const char* value = std::getenv("ZUL_SIMULATED_SENSOR");
    if (!value || !*value) return nullptr;
    std::vector<std::string> folders;
    if (std::string(value) == "1") {
        const char* data = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        const std::string base = (data && *data) ? data : std::string(home ? home : ".") + "/.local/share";
        folders.push_back(base + "/zul-simulated-sensor");
    } else {
        std::string list = value;
        std::size_t pos = 0;
        while (pos <= list.size()) {
            const std::size_t colon = std::min(list.find(':', pos), list.size());
            if (colon > pos) folders.push_back(list.substr(pos, colon - pos));
            pos = colon + 1;
        }
    }
    auto bus = std::make_shared<SimUsbBus>();
    for (std::size_t i = 0; i < folders.size(); ++i) {
        SimIdentity id;
        id.serial = std::to_string(100001 + i);
        auto sensor = bus->AddSensor(id, std::make_shared<SimFlash>(folders[i]));
        // Programs run for hours: keep only the recent record.
        sensor->Transcript().SetEntryLimit(kProgramTranscriptEntries);
        SimReading reading;
        reading.noiseW = kProgramReadingNoiseW;
        reading.seed = static_cast<std::uint32_t>(i + 1);
        sensor->SetReading(reading);
    }
    return bus;
}
