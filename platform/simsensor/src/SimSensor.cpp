#include "simsensor/SimSensor.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
void PutText(std::uint8_t* data, std::uint32_t& len, const std::string& text, std::uint32_t field) {
    std::uint8_t reply[16] = {};
    std::memcpy(reply, text.data(), std::min<std::size_t>(text.size(), field));
    len = std::min(len, field);
    if (len) std::memcpy(data, reply, len);  // a request may ask for no data at all
}
}  // namespace

SimSensor::SimSensor(std::string name, std::shared_ptr<SimClock> clock, SimIdentity identity,
                     std::shared_ptr<SimFlash> flash)
    : name_(std::move(name)),
      clock_(std::move(clock)),
      flash_(flash ? std::move(flash) : std::make_shared<SimFlash>()),
      identity_(flash_->LoadIdentity(identity)),
      commands_(identity_, *flash_, faults_, transcript_) {
    flash_->Load(identity_);
}

std::string SimSensor::PathLocked() const { return "sim:" + name_ + "#" + std::to_string(generation_); }

std::string SimSensor::Path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return PathLocked();
}

SimSensor::Mode SimSensor::CurrentMode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return mode_;
}

bool SimSensor::IsAttached() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return attached_;
}

SimIdentity SimSensor::Identity() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return identity_;
}

void SimSensor::SetFaults(const SimFaults& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
}

SimFaults SimSensor::Faults() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return faults_;
}

void SimSensor::SetTiming(const SimTiming& timing) {
    std::lock_guard<std::mutex> lock(mutex_);
    timing_ = timing;
}

void SimSensor::SetInputPower(double watts) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.SetInputPower(watts);
}

std::size_t SimSensor::PendingReplyBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return replies_.size() - replyPos_;
}

void SimSensor::SetReading(const SimReading& reading) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.SetReading(reading);
}

void SimSensor::SetCommandTiming(const SimCommandTiming& timing) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.Timing() = timing;
}

double SimSensor::Setting(std::uint8_t group, std::uint8_t parameter) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return commands_.Setting(group, parameter);
}

void SimSensor::SetEventSink(std::function<void(const UsbDeviceEvent&)> sink) {
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = std::move(sink);
}

std::uint64_t SimSensor::Generation() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return generation_;
}

void SimSensor::Emit(std::uint32_t code, const std::string& path) {
    pendingEvents_.push_back({code, path});
    transcript_.Add(
        {SimTranscriptEntry::Event, 0, 0, 0, code, 0, std::vector<std::uint8_t>(path.begin(), path.end())});
}

void SimSensor::FlushEvents(Lock& lock) {
    if (pendingEvents_.empty()) return;
    std::vector<UsbDeviceEvent> events;
    events.swap(pendingEvents_);
    auto sink = sink_;
    lock.unlock();
    if (sink)
        for (const auto& e : events) sink(e);
    lock.lock();
}

void SimSensor::Detach(Mode returnAs, bool reattach) {
    if (!attached_) return;
    const std::string oldPath = PathLocked();
    attached_ = false;
    ++generation_;
    configIndex_ = -1;
    interfaces_.clear();
    replies_.clear();
    replyPos_ = 0;
    commands_.Clear();
    downloading_ = false;
    dataCv_.notify_all();
    Emit(USB_EVENT_DEVICEREMOVECOMPLETE, oldPath);
    if (timing_.nodesChangedEvents) Emit(USB_EVENT_DEVNODES_CHANGED, "");
    reattachPending_ = reattach && !faults_.noReattach;
    reattachAs_ = returnAs;
    reattachAt_ = clock_->NowMs() + timing_.reattachMs;
}

void SimSensor::Unplug() {
    Lock lock(mutex_);
    Detach(mode_, false);
    FlushEvents(lock);
}

void SimSensor::Plug() {
    Lock lock(mutex_);
    if (attached_) return;
    reattachPending_ = false;
    attached_ = true;
    Emit(USB_EVENT_DEVICEARRIVAL, PathLocked());
    FlushEvents(lock);
}

void SimSensor::Service() {
    Lock lock(mutex_);
    ServiceLocked(clock_->NowMs());
    FlushEvents(lock);
}

std::uint64_t SimSensor::NextDueMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::uint64_t due = reattachPending_ ? reattachAt_ : 0;
    const std::uint64_t commandDue = commands_.NextDueMs();
    if (commandDue && (!due || commandDue < due)) due = commandDue;
    return due;
}

void SimSensor::ServiceLocked(std::uint64_t now) {
    if (reattachPending_ && now >= reattachAt_) {
        reattachPending_ = false;
        mode_ = reattachAs_;
        attached_ = true;
        Emit(USB_EVENT_DEVICEARRIVAL, PathLocked());
        if (timing_.nodesChangedEvents) Emit(USB_EVENT_DEVNODES_CHANGED, "");
    }
    ServiceProgramming(now);
    if (attached_ && mode_ == Mode::Application) {
        std::vector<replyblock::Block> out;
        commands_.Service(now, out);
        Queue(out);
    }
}

void SimSensor::Queue(const std::vector<replyblock::Block>& blocks) {
    for (const replyblock::Block& b : blocks) {
        if (faults_.silence || (faults_.dropResponses && b[replyblock::kKindAt] == 'R')) continue;
        replies_.insert(replies_.end(), b.begin(), b.end());
    }
    if (!blocks.empty()) dataCv_.notify_all();
}

std::vector<std::uint8_t> SimSensor::DeviceDescriptor() const {
    const std::uint16_t pid =
        mode_ == Mode::BootLoader ? identity_.bootLoaderProductId : identity_.applicationProductId;
    return {18,
            USB_DEVICE_DESCRIPTOR_TYPE,
            0x00,
            0x02,
            0,
            0,
            0,
            64,
            static_cast<std::uint8_t>(identity_.vendorId),
            static_cast<std::uint8_t>(identity_.vendorId >> 8),
            static_cast<std::uint8_t>(pid),
            static_cast<std::uint8_t>(pid >> 8),
            0x00,
            static_cast<std::uint8_t>(mode_ == Mode::BootLoader ? 0x80 : 0x01),
            1,
            2,
            3,
            1};
}

std::vector<std::uint8_t> SimSensor::ConfigurationDescriptor() const {
    const int count = std::max(1, timing_.interfaceCount);
    const std::uint16_t mps = identity_.maxPacketSize;
    std::vector<std::uint8_t> d = {
        9, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, static_cast<std::uint8_t>(count), 1, 0, 0x80, 50};
    for (int i = 0; i < count; ++i) {
        const std::uint8_t endpoints = i == 0 ? 2 : 0;
        const std::vector<std::uint8_t> itf = {
            9, USB_INTERFACE_DESCRIPTOR_TYPE, static_cast<std::uint8_t>(i), 0, endpoints, 0xFF, 0, 0, 0};
        d.insert(d.end(), itf.begin(), itf.end());
        if (i == 0) {
            const std::vector<std::uint8_t> eps = {7,
                                                   USB_ENDPOINT_DESCRIPTOR_TYPE,
                                                   kInEndpoint,
                                                   2,
                                                   static_cast<std::uint8_t>(mps),
                                                   static_cast<std::uint8_t>(mps >> 8),
                                                   0,
                                                   7,
                                                   USB_ENDPOINT_DESCRIPTOR_TYPE,
                                                   kOutEndpoint,
                                                   2,
                                                   static_cast<std::uint8_t>(mps),
                                                   static_cast<std::uint8_t>(mps >> 8),
                                                   0};
            d.insert(d.end(), eps.begin(), eps.end());
        }
    }
    d[2] = static_cast<std::uint8_t>(d.size());
    d[3] = static_cast<std::uint8_t>(d.size() >> 8);
    return d;
}

UsbStatus SimSensor::GetDescriptor(std::uint64_t generation, std::uint8_t type, std::uint8_t index,
                                   std::uint8_t* buffer, std::uint32_t& len) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Valid(generation)) {
        len = 0;
        return USBIO_ERR_DEVICE_GONE;
    }
    std::vector<std::uint8_t> d;
    if (type == USB_DEVICE_DESCRIPTOR_TYPE && index == 0) {
        d = DeviceDescriptor();
    } else if (type == USB_CONFIGURATION_DESCRIPTOR_TYPE && index == 0) {
        d = ConfigurationDescriptor();
    } else if (type == USB_STRING_DESCRIPTOR_TYPE && index <= 3) {
        if (index == 0) {
            d = {4, USB_STRING_DESCRIPTOR_TYPE, 0x09, 0x04};
        } else {
            const std::string& s = index == 1   ? identity_.manufacturer
                                   : index == 2 ? identity_.product
                                                : identity_.serial;
            const std::size_t chars = std::min<std::size_t>(s.size(), 126);  // bLength is one byte
            d = {static_cast<std::uint8_t>(2 + 2 * chars), USB_STRING_DESCRIPTOR_TYPE};
            for (std::size_t i = 0; i < chars; ++i) {
                d.push_back(static_cast<std::uint8_t>(s[i]));
                d.push_back(0);
            }
        }
    } else {
        len = 0;
        return USBIO_ERR_STALL;
    }
    len = std::min<std::uint32_t>(len, static_cast<std::uint32_t>(d.size()));
    std::memcpy(buffer, d.data(), len);
    return USBIO_ERR_SUCCESS;
}

UsbStatus SimSensor::SetConfiguration(std::uint64_t generation, std::uint8_t index,
                                      const std::vector<UsbInterfaceSelection>& interfaces) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Valid(generation)) return USBIO_ERR_DEVICE_GONE;
    if (index != 0) return USBIO_ERR_STALL;  // the sensor has one configuration
    for (const auto& s : interfaces)
        if (s.interfaceNumber >= std::max(1, timing_.interfaceCount) || s.alternateSetting != 0)
            return USBIO_ERR_INVALID_PARAMETER;
    // A new configuration ends whatever the pipes had outstanding.
    ++inAborts_;
    ++outAborts_;
    dataCv_.notify_all();
    configIndex_ = 0;
    interfaces_ = interfaces;
    return USBIO_ERR_SUCCESS;
}

UsbStatus SimSensor::Unconfigure(std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Valid(generation)) return USBIO_ERR_DEVICE_GONE;
    configIndex_ = -1;
    interfaces_.clear();
    ++inAborts_;
    ++outAborts_;
    dataCv_.notify_all();
    return USBIO_ERR_SUCCESS;
}

int SimSensor::ConfigurationIndex(std::uint64_t generation) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Valid(generation) ? configIndex_ : -1;
}

std::vector<UsbInterfaceSelection> SimSensor::ConfiguredInterfaces(std::uint64_t generation) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return Valid(generation) ? interfaces_ : std::vector<UsbInterfaceSelection>();
}

UsbStatus SimSensor::Reset(std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Valid(generation)) return USBIO_ERR_DEVICE_GONE;
    configIndex_ = -1;
    interfaces_.clear();
    replies_.clear();
    replyPos_ = 0;
    commands_.Clear();
    ++inAborts_;
    ++outAborts_;
    dataCv_.notify_all();
    return USBIO_ERR_SUCCESS;
}

UsbStatus SimSensor::ControlTransfer(std::uint64_t generation, const UsbControlSetup& setup,
                                     std::uint8_t* data, std::uint32_t& len) {
    Lock lock(mutex_);
    const bool in = (setup.bmRequestType & 0x80) != 0;
    const std::uint32_t asked = len;
    UsbStatus status;
    if (!Valid(generation)) {
        len = 0;
        status = USBIO_ERR_DEV_NOT_RESPONDING;
    } else {
        ServiceLocked(clock_->NowMs());
        status = Vendor(in, setup, data, len);
    }
    SimTranscriptEntry e;
    e.kind = in ? SimTranscriptEntry::ControlIn : SimTranscriptEntry::ControlOut;
    e.request = setup.bRequest;
    e.index = setup.wIndex;
    e.value = setup.wValue;
    e.length = asked;
    e.status = status;
    if (in && status == USBIO_ERR_SUCCESS) e.bytes.assign(data, data + len);
    transcript_.Add(std::move(e));
    FlushEvents(lock);
    return status;
}

UsbStatus SimSensor::Vendor(bool in, const UsbControlSetup& setup, std::uint8_t* data, std::uint32_t& len) {
    const std::uint64_t now = clock_->NowMs();
    const std::uint32_t key = SimFaults::Key(setup.bRequest, setup.wIndex);
    if ((setup.bmRequestType & 0x7F) != 0x40) {  // vendor, device
        len = 0;
        return USBIO_ERR_STALL;
    }
    if (faults_.unplugAtRequest == key) {
        len = 0;
        Detach(mode_, false);
        return USBIO_ERR_DEV_NOT_RESPONDING;
    }
    auto fault = faults_.requests.find(key);
    if (fault != faults_.requests.end()) {
        SimRequestFault& f = fault->second;
        const bool active = f.remaining > 0 || (f.remaining < 0 && now < f.failUntilMs);
        if (active) {
            if (f.remaining > 0) --f.remaining;
            len = 0;
            return f.status;
        }
    }
    if (in && setup.bRequest == 6) {  // device information, in both personalities
        switch (setup.wIndex) {
        case 1: {
            std::uint8_t reply[8];
            for (int i = 0; i < 4; ++i) {
                reply[i] = static_cast<std::uint8_t>(identity_.permissionMask >> (8 * i));
                reply[4 + i] = static_cast<std::uint8_t>(identity_.refuseMask >> (8 * i));
            }
            len = std::min<std::uint32_t>(len, 8);
            if (len) std::memcpy(data, reply, len);
            return USBIO_ERR_SUCCESS;
        }
        case 2:
            PutText(data, len, identity_.hardwareVersion, 10);
            return USBIO_ERR_SUCCESS;
        case 3:
            PutText(data, len, identity_.hardwareVariant, 10);
            return USBIO_ERR_SUCCESS;
        case 4:
            PutText(data, len, identity_.hardwareSubvariant, 10);
            return USBIO_ERR_SUCCESS;
        case 5:
            PutText(data, len, mode_ == Mode::BootLoader ? "BootLoader" : "ZUL-Sensor", 10);
            return USBIO_ERR_SUCCESS;
        default:
            break;
        }
        len = 0;
        return USBIO_ERR_STALL;
    }
    if (mode_ == Mode::BootLoader) return BootLoaderRequest(in, setup, data, len);
    if (!in && setup.bRequest == 0 && setup.wIndex == 1 && setup.wValue == 0) {
        len = 0;
        Detach(Mode::BootLoader, true);
        return USBIO_ERR_SUCCESS;
    }
    if (!in && setup.bRequest == 1 && setup.wIndex == 0 && setup.wValue == 0) {
        len = 0;
        Detach(Mode::Application, true);
        return USBIO_ERR_SUCCESS;
    }
    if (!in && setup.bRequest == 1 && setup.wIndex == 1 && setup.wValue == 0) {
        len = 0;  // after a calibration data download: the data is in flash already
        return USBIO_ERR_SUCCESS;
    }
    if (!in && setup.bRequest == 8 && setup.wIndex == 0) {
        len = 0;
        replies_.clear();
        replyPos_ = 0;
        commands_.Clear();
        return USBIO_ERR_SUCCESS;
    }
    len = 0;
    return USBIO_ERR_STALL;  // requests of the boot loader
}

UsbStatus SimSensor::BulkTransfer(std::uint64_t generation, std::uint8_t endpoint, std::uint8_t* data,
                                  std::uint32_t& len, std::uint32_t timeoutMs) {
    Lock lock(mutex_);
    if (!Valid(generation) || configIndex_ < 0) {
        len = 0;
        return Valid(generation) ? USBIO_ERR_NOT_CONFIGURED : USBIO_ERR_CANCELED;
    }
    if (endpoint == kOutEndpoint) {
        SimTranscriptEntry e;
        e.kind = SimTranscriptEntry::BulkOut;
        e.length = len;
        e.bytes.assign(data, data + std::min<std::size_t>(len, transcript_.BulkLimit()));
        transcript_.Add(std::move(e));
        if (mode_ == Mode::BootLoader) {
            if (!downloading_) {
                len = 0;
                return USBIO_ERR_STALL;
            }
            ReceivePayload(data, len);
        } else {
            std::vector<replyblock::Block> out;
            commands_.Feed(data, len, clock_->NowMs(), out);
            Queue(out);
        }
        FlushEvents(lock);
        return Valid(generation) ? USBIO_ERR_SUCCESS : USBIO_ERR_CANCELED;
    }
    if (endpoint != kInEndpoint) {
        len = 0;
        return USBIO_ERR_ENDPOINT_NOT_FOUND;
    }
    const std::uint64_t aborts = inAborts_;
    // A time of 0 sets no limit: the read ends with data or by an abort.
    const auto deadline = std::chrono::steady_clock::now() +
                          (timeoutMs ? std::chrono::milliseconds(timeoutMs) : std::chrono::hours(24 * 365));
    for (;;) {
        ServiceLocked(clock_->NowMs());
        FlushEvents(lock);
        if (!Valid(generation) || aborts != inAborts_) {
            len = 0;
            return USBIO_ERR_CANCELED;
        }
        if (replyPos_ < replies_.size()) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            len = 0;
            return USBIO_ERR_TIMEOUT;
        }
        // Real time: look again when the next timed reply is due.
        auto wake = deadline;
        const std::uint64_t due = commands_.NextDueMs();
        if (!clock_->IsManual() && due) {
            const std::uint64_t now = clock_->NowMs();
            wake = std::min(wake, std::chrono::steady_clock::now() +
                                      std::chrono::milliseconds(due > now ? due - now : 0));
        }
        dataCv_.wait_until(lock, wake);
    }
    const std::uint32_t packet = timing_.inPacketSize ? timing_.inPacketSize : identity_.maxPacketSize;
    const std::uint32_t n =
        static_cast<std::uint32_t>(std::min<std::size_t>({len, packet, replies_.size() - replyPos_}));
    std::memcpy(data, replies_.data() + replyPos_, n);
    replyPos_ += n;
    if (replyPos_ == replies_.size()) {
        replies_.clear();
        replyPos_ = 0;
    }
    len = n;
    SimTranscriptEntry e;
    e.kind = SimTranscriptEntry::BulkIn;
    e.length = n;
    e.bytes.assign(data, data + n);
    transcript_.Add(std::move(e));
    return USBIO_ERR_SUCCESS;
}

UsbStatus SimSensor::AbortPipe(std::uint64_t generation, std::uint8_t endpoint) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Valid(generation)) return USBIO_ERR_DEVICE_GONE;
    if (endpoint == kInEndpoint)
        ++inAborts_;
    else
        ++outAborts_;
    dataCv_.notify_all();
    return USBIO_ERR_SUCCESS;
}
