/*
 * Simulates one USB sensor behind a single mutex. The bus and its device objects call in with the
 * generation they were opened at, and a call from an older generation fails as gone or canceled.
 * Detaching bumps the generation, clears configuration and queued replies, and can schedule a
 * reattach in the boot-loader or application personality. Bulk OUT data feeds the command model,
 * whose reply blocks are queued as bytes that bulk IN reads drain one packet at a time. Events are
 * collected under the lock and handed to the sink only after it is released.
 */
#include "simsensor/SimSensor.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {
// Copies text into a zero-padded field of the given width and cuts the length to that field, so
// asking 20 bytes of "V2" with field 10 returns 10 bytes: V, 2 and eight zeros.
void PutText(std::uint8_t* data, std::uint32_t& len, const std::string& text, std::uint32_t field) {
    std::uint8_t reply[16] = {};
    std::memcpy(reply, text.data(), std::min<std::size_t>(text.size(), field));
    len = std::min(len, field);
    if (len) std::memcpy(data, reply, len);  // a request may ask for no data at all
}
}  // namespace

SimSensor::SimSensor(std::string name, std::shared_ptr<SimClock> clock, SimIdentity identity,
                     std::shared_ptr<SimFlash> flash)
    : m_name(std::move(name)),
      m_clock(std::move(clock)),
      m_flash(flash ? std::move(flash) : std::make_shared<SimFlash>()),
      m_identity(m_flash->LoadIdentity(identity)),
      m_commands(m_identity, *m_flash, m_faults, m_transcript) {
    m_flash->Load(m_identity);
}

// The path carries the generation, so each reattach looks like a new device: name zul0 at
// generation 2 gives sim:zul0#2.
std::string SimSensor::PathLocked() const { return "sim:" + m_name + "#" + std::to_string(m_generation); }

std::string SimSensor::Path() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return PathLocked();
}

SimSensor::Mode SimSensor::CurrentMode() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mode;
}

bool SimSensor::IsAttached() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_attached;
}

SimIdentity SimSensor::Identity() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_identity;
}

void SimSensor::SetFaults(const SimFaults& faults) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults = faults;
}

SimFaults SimSensor::Faults() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

void SimSensor::SetTiming(const SimTiming& timing) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timing = timing;
}

void SimSensor::SetInputPower(double watts) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.SetInputPower(watts);
}

std::size_t SimSensor::PendingReplyBytes() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_replies.size() - m_replyPos;
}

void SimSensor::SetReading(const SimReading& reading) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.SetReading(reading);
}

void SimSensor::SetCommandTiming(const SimCommandTiming& timing) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commands.Timing() = timing;
}

double SimSensor::Setting(std::uint8_t group, std::uint8_t parameter) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands.Setting(group, parameter);
}

void SimSensor::SetEventSink(std::function<void(const UsbDeviceEvent&)> sink) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

std::uint64_t SimSensor::Generation() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_generation;
}

void SimSensor::Emit(std::uint32_t code, const std::string& path) {
    // Events are only queued here, with a transcript entry holding the path bytes; FlushEvents
    // delivers them once the lock is released.
    m_pendingEvents.push_back({code, path});
    m_transcript.Add(
        {SimTranscriptEntry::Event, 0, 0, 0, code, 0, std::vector<std::uint8_t>(path.begin(), path.end())});
}

void SimSensor::FlushEvents(Lock& lock) {
    if (m_pendingEvents.empty()) return;
    std::vector<UsbDeviceEvent> events;
    // Swapping out the queue means events emitted while the sink runs collect for a later flush,
    // not into this batch.
    events.swap(m_pendingEvents);
    // The sink is copied so it runs without the lock, which lets it call back into the sensor
    // without deadlocking.
    auto sink = m_sink;
    lock.unlock();
    if (sink)
        for (const auto& e : events) sink(e);
    lock.lock();
}

void SimSensor::Detach(Mode returnAs, bool reattach) {
    // Detaching twice does nothing, so the generation advances once per attachment.
    if (!m_attached) return;
    const std::string oldPath = PathLocked();
    m_attached = false;
    // Every device object opened before this point now fails with gone or canceled.
    ++m_generation;
    m_configIndex = -1;
    m_interfaces.clear();
    m_replies.clear();
    m_replyPos = 0;
    m_commands.Clear();
    m_downloading = false;
    // Wakes waiting bulk IN reads so they see the new generation and return canceled.
    m_dataCv.notify_all();
    Emit(USB_EVENT_DEVICEREMOVECOMPLETE, oldPath);
    if (m_timing.nodesChangedEvents) Emit(USB_EVENT_DEVNODES_CHANGED, "");
    // A noReattach fault keeps the sensor off the bus after a requested restart; otherwise
    // ServiceLocked reattaches once the clock reaches m_reattachAt.
    m_reattachPending = reattach && !m_faults.noReattach;
    m_reattachAs = returnAs;
    m_reattachAt = m_clock->NowMs() + m_timing.reattachMs;
}

void SimSensor::Unplug() {
    Lock lock(m_mutex);
    // Unplug keeps the current personality and schedules no return.
    Detach(m_mode, false);
    FlushEvents(lock);
}

void SimSensor::Plug() {
    Lock lock(m_mutex);
    if (m_attached) return;
    // A manual plug cancels any scheduled reattach.
    m_reattachPending = false;
    m_attached = true;
    Emit(USB_EVENT_DEVICEARRIVAL, PathLocked());
    FlushEvents(lock);
}

void SimSensor::Service() {
    Lock lock(m_mutex);
    ServiceLocked(m_clock->NowMs());
    FlushEvents(lock);
}

std::uint64_t SimSensor::NextDueMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Zero means nothing is due; otherwise the earlier time wins, so a reattach at 500 and a
    // command due at 300 give 300.
    std::uint64_t due = m_reattachPending ? m_reattachAt : 0;
    const std::uint64_t commandDue = m_commands.NextDueMs();
    if (commandDue && (!due || commandDue < due)) due = commandDue;
    return due;
}

void SimSensor::ServiceLocked(std::uint64_t now) {
    // A due reattach comes back in the stored personality, under the generation Detach already
    // advanced.
    if (m_reattachPending && now >= m_reattachAt) {
        m_reattachPending = false;
        m_mode = m_reattachAs;
        m_attached = true;
        Emit(USB_EVENT_DEVICEARRIVAL, PathLocked());
        if (m_timing.nodesChangedEvents) Emit(USB_EVENT_DEVNODES_CHANGED, "");
    }
    ServiceProgramming(now);
    // Only an attached application personality runs the command model's timed replies.
    if (m_attached && m_mode == Mode::Application) {
        std::vector<replyblock::Block> out;
        m_commands.Service(now, out);
        Queue(out);
    }
}

void SimSensor::Queue(const std::vector<replyblock::Block>& blocks) {
    for (const replyblock::Block& b : blocks) {
        // Faults filter whole blocks: silence drops everything, and dropResponses drops only 'R'
        // blocks.
        if (m_faults.silence || (m_faults.dropResponses && b[replyblock::kKindAt] == 'R')) continue;
        m_replies.insert(m_replies.end(), b.begin(), b.end());
    }
    // Waiters are woken even when every block was filtered out.
    if (!blocks.empty()) m_dataCv.notify_all();
}

std::vector<std::uint8_t> SimSensor::DeviceDescriptor() const {
    // The product id follows the personality, so a switch shows up as a different device after
    // re-enumeration.
    const std::uint16_t pid =
        m_mode == Mode::BootLoader ? m_identity.bootLoaderProductId : m_identity.applicationProductId;
    // bcdUSB 0x0200, packet size 64 for endpoint 0, bcdDevice 0x8000 in the boot loader and 0x0100
    // otherwise, string indexes 1 to 3, and one configuration.
    return {18,
            USB_DEVICE_DESCRIPTOR_TYPE,
            0x00,
            0x02,
            0,
            0,
            0,
            64,
            static_cast<std::uint8_t>(m_identity.vendorId),
            static_cast<std::uint8_t>(m_identity.vendorId >> 8),
            static_cast<std::uint8_t>(pid),
            static_cast<std::uint8_t>(pid >> 8),
            0x00,
            static_cast<std::uint8_t>(m_mode == Mode::BootLoader ? 0x80 : 0x01),
            1,
            2,
            3,
            1};
}

std::vector<std::uint8_t> SimSensor::ConfigurationDescriptor() const {
    // At least one interface is described, even when interfaceCount is zero or negative.
    const int count = std::max(1, m_timing.interfaceCount);
    const std::uint16_t mps = m_identity.maxPacketSize;
    std::vector<std::uint8_t> d = {
        9, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, static_cast<std::uint8_t>(count), 1, 0, 0x80, 50};
    for (int i = 0; i < count; ++i) {
        // Only interface 0 carries the two bulk endpoints; the others have none.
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
    // wTotalLength is patched last: one interface gives 9 + 9 + 7 + 7 = 32 bytes.
    d[2] = static_cast<std::uint8_t>(d.size());
    d[3] = static_cast<std::uint8_t>(d.size() >> 8);
    return d;
}

UsbStatus SimSensor::GetDescriptor(std::uint64_t generation, std::uint8_t type, std::uint8_t index,
                                   std::uint8_t* buffer, std::uint32_t& len) {
    std::lock_guard<std::mutex> lock(m_mutex);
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
            // Index 0 lists the one supported language id, 0x0409.
            d = {4, USB_STRING_DESCRIPTOR_TYPE, 0x09, 0x04};
        } else {
            const std::string& s = index == 1   ? m_identity.manufacturer
                                   : index == 2 ? m_identity.product
                                                : m_identity.serial;
            const std::size_t chars = std::min<std::size_t>(s.size(), 126);  // bLength is one byte
            d = {static_cast<std::uint8_t>(2 + 2 * chars), USB_STRING_DESCRIPTOR_TYPE};
            // Each character becomes UTF-16LE by pairing its byte with a zero high byte, so "AB"
            // gives a length of 6 followed by the type, 'A', 0, 'B', 0.
            for (std::size_t i = 0; i < chars; ++i) {
                d.push_back(static_cast<std::uint8_t>(s[i]));
                d.push_back(0);
            }
        }
    } else {
        len = 0;
        return USBIO_ERR_STALL;
    }
    // Replies are cut to the caller's length, so a request for only the first bytes of a
    // descriptor succeeds.
    len = std::min<std::uint32_t>(len, static_cast<std::uint32_t>(d.size()));
    std::memcpy(buffer, d.data(), len);
    return USBIO_ERR_SUCCESS;
}

UsbStatus SimSensor::SetConfiguration(std::uint64_t generation, std::uint8_t index,
                                      const std::vector<UsbInterfaceSelection>& interfaces) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Valid(generation)) return USBIO_ERR_DEVICE_GONE;
    if (index != 0) return USBIO_ERR_STALL;  // the sensor has one configuration
    // Each interface number must exist and use alternate setting 0.
    for (const auto& s : interfaces)
        if (s.interfaceNumber >= std::max(1, m_timing.interfaceCount) || s.alternateSetting != 0)
            return USBIO_ERR_INVALID_PARAMETER;
    // A new configuration ends whatever the pipes had outstanding.
    ++m_inAborts;
    ++m_outAborts;
    m_dataCv.notify_all();
    m_configIndex = 0;
    m_interfaces = interfaces;
    return USBIO_ERR_SUCCESS;
}

UsbStatus SimSensor::Unconfigure(std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Valid(generation)) return USBIO_ERR_DEVICE_GONE;
    m_configIndex = -1;
    m_interfaces.clear();
    ++m_inAborts;
    ++m_outAborts;
    m_dataCv.notify_all();
    return USBIO_ERR_SUCCESS;
}

int SimSensor::ConfigurationIndex(std::uint64_t generation) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Valid(generation) ? m_configIndex : -1;
}

std::vector<UsbInterfaceSelection> SimSensor::ConfiguredInterfaces(std::uint64_t generation) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Valid(generation) ? m_interfaces : std::vector<UsbInterfaceSelection>();
}

// A reset drops configuration, queued replies and command state but keeps the generation, so open
// device objects stay usable.
UsbStatus SimSensor::Reset(std::uint64_t generation) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Valid(generation)) return USBIO_ERR_DEVICE_GONE;
    m_configIndex = -1;
    m_interfaces.clear();
    m_replies.clear();
    m_replyPos = 0;
    m_commands.Clear();
    ++m_inAborts;
    ++m_outAborts;
    m_dataCv.notify_all();
    return USBIO_ERR_SUCCESS;
}

UsbStatus SimSensor::ControlTransfer(std::uint64_t generation, const UsbControlSetup& setup,
                                     std::uint8_t* data, std::uint32_t& len) {
    Lock lock(m_mutex);
    // The top bit of bmRequestType gives the direction.
    const bool in = (setup.bmRequestType & 0x80) != 0;
    const std::uint32_t asked = len;
    UsbStatus status;
    if (!Valid(generation)) {
        len = 0;
        status = USBIO_ERR_DEV_NOT_RESPONDING;
    } else {
        // Servicing first lets a due reattach or timed reply happen before the request is judged.
        ServiceLocked(m_clock->NowMs());
        status = Vendor(in, setup, data, len);
    }
    SimTranscriptEntry e;
    e.kind = in ? SimTranscriptEntry::ControlIn : SimTranscriptEntry::ControlOut;
    e.request = setup.bRequest;
    e.index = setup.wIndex;
    e.value = setup.wValue;
    // The transcript keeps the requested length, and reply bytes only for successful IN transfers.
    e.length = asked;
    e.status = status;
    if (in && status == USBIO_ERR_SUCCESS) e.bytes.assign(data, data + len);
    m_transcript.Add(std::move(e));
    FlushEvents(lock);
    return status;
}

UsbStatus SimSensor::Vendor(bool in, const UsbControlSetup& setup, std::uint8_t* data, std::uint32_t& len) {
    const std::uint64_t now = m_clock->NowMs();
    const std::uint32_t key = SimFaults::Key(setup.bRequest, setup.wIndex);
    if ((setup.bmRequestType & 0x7F) != 0x40) {  // vendor, device
        len = 0;
        return USBIO_ERR_STALL;
    }
    // The unplug fault fires on the matching request key and leaves the sensor detached with no
    // reattach.
    if (m_faults.unplugAtRequest == key) {
        len = 0;
        Detach(m_mode, false);
        return USBIO_ERR_DEV_NOT_RESPONDING;
    }
    auto fault = m_faults.requests.find(key);
    if (fault != m_faults.requests.end()) {
        SimRequestFault& f = fault->second;
        // A positive remaining counts failures down, a negative one fails until failUntilMs, and
        // zero passes requests through; remaining 2 fails the next two requests, then lets them
        // pass.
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
            // Two little-endian 32-bit masks, the permission mask first and the refuse mask
            // second.
            for (int i = 0; i < 4; ++i) {
                reply[i] = static_cast<std::uint8_t>(m_identity.permissionMask >> (8 * i));
                reply[4 + i] = static_cast<std::uint8_t>(m_identity.refuseMask >> (8 * i));
            }
            len = std::min<std::uint32_t>(len, 8);
            if (len) std::memcpy(data, reply, len);
            return USBIO_ERR_SUCCESS;
        }
        case 2:
            PutText(data, len, m_identity.hardwareVersion, 10);
            return USBIO_ERR_SUCCESS;
        case 3:
            PutText(data, len, m_identity.hardwareVariant, 10);
            return USBIO_ERR_SUCCESS;
        case 4:
            PutText(data, len, m_identity.hardwareSubvariant, 10);
            return USBIO_ERR_SUCCESS;
        case 5:
            PutText(data, len, m_mode == Mode::BootLoader ? "BootLoader" : "ZUL-Sensor", 10);
            return USBIO_ERR_SUCCESS;
        default:
            break;
        }
        len = 0;
        return USBIO_ERR_STALL;
    }
    // Every other request in the boot loader goes to its own handler.
    if (m_mode == Mode::BootLoader) return BootLoaderRequest(in, setup, data, len);
    // Request 0 with index 1 restarts into the boot loader; it answers success, and the sensor
    // reappears after reattachMs.
    if (!in && setup.bRequest == 0 && setup.wIndex == 1 && setup.wValue == 0) {
        len = 0;
        Detach(Mode::BootLoader, true);
        return USBIO_ERR_SUCCESS;
    }
    // Request 1 with index 0 restarts into the application personality.
    if (!in && setup.bRequest == 1 && setup.wIndex == 0 && setup.wValue == 0) {
        len = 0;
        Detach(Mode::Application, true);
        return USBIO_ERR_SUCCESS;
    }
    if (!in && setup.bRequest == 1 && setup.wIndex == 1 && setup.wValue == 0) {
        len = 0;  // after a calibration data download: the data is in flash already
        return USBIO_ERR_SUCCESS;
    }
    // Request 8 with index 0 discards queued replies and command state.
    if (!in && setup.bRequest == 8 && setup.wIndex == 0) {
        len = 0;
        m_replies.clear();
        m_replyPos = 0;
        m_commands.Clear();
        return USBIO_ERR_SUCCESS;
    }
    len = 0;
    return USBIO_ERR_STALL;  // requests of the boot loader
}

UsbStatus SimSensor::BulkTransfer(std::uint64_t generation, std::uint8_t endpoint, std::uint8_t* data,
                                  std::uint32_t& len, std::uint32_t timeoutMs) {
    Lock lock(m_mutex);
    // A valid but unconfigured device answers not configured; a stale one answers canceled.
    if (!Valid(generation) || m_configIndex < 0) {
        len = 0;
        return Valid(generation) ? USBIO_ERR_NOT_CONFIGURED : USBIO_ERR_CANCELED;
    }
    if (endpoint == kOutEndpoint) {
        SimTranscriptEntry e;
        e.kind = SimTranscriptEntry::BulkOut;
        e.length = len;
        // Bulk OUT is logged before it is handled, its bytes cut to the transcript's bulk limit.
        e.bytes.assign(data, data + std::min<std::size_t>(len, m_transcript.BulkLimit()));
        m_transcript.Add(std::move(e));
        if (m_mode == Mode::BootLoader) {
            // The boot loader accepts data only while a download is in progress.
            if (!m_downloading) {
                len = 0;
                return USBIO_ERR_STALL;
            }
            ReceivePayload(data, len);
        } else {
            std::vector<replyblock::Block> out;
            m_commands.Feed(data, len, m_clock->NowMs(), out);
            Queue(out);
        }
        FlushEvents(lock);
        // The lock is dropped while events flush, so a detach in that window turns success into
        // canceled.
        return Valid(generation) ? USBIO_ERR_SUCCESS : USBIO_ERR_CANCELED;
    }
    if (endpoint != kInEndpoint) {
        len = 0;
        return USBIO_ERR_ENDPOINT_NOT_FOUND;
    }
    // The abort count taken here lets a later AbortPipe, SetConfiguration, Unconfigure or Reset
    // end this read.
    const std::uint64_t aborts = m_inAborts;
    // A time of 0 sets no limit: the read ends with data or by an abort.
    const auto deadline = std::chrono::steady_clock::now() +
                          (timeoutMs ? std::chrono::milliseconds(timeoutMs) : std::chrono::hours(24 * 365));
    for (;;) {
        // Each pass services the sensor, so timed replies and reattaches happen while a reader
        // waits.
        ServiceLocked(m_clock->NowMs());
        FlushEvents(lock);
        if (!Valid(generation) || aborts != m_inAborts) {
            len = 0;
            return USBIO_ERR_CANCELED;
        }
        if (m_replyPos < m_replies.size()) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            len = 0;
            return USBIO_ERR_TIMEOUT;
        }
        // Real time: look again when the next timed reply is due.
        auto wake = deadline;
        const std::uint64_t due = m_commands.NextDueMs();
        // With a manual clock the wait ends only at the deadline or on a notify; with a real
        // clock, a reply due 40 ms from now caps the wait at 40 ms.
        if (!m_clock->IsManual() && due) {
            const std::uint64_t now = m_clock->NowMs();
            wake = std::min(wake, std::chrono::steady_clock::now() +
                                      std::chrono::milliseconds(due > now ? due - now : 0));
        }
        m_dataCv.wait_until(lock, wake);
    }
    // Each read returns at most one packet, so 100 queued bytes with a packet size of 64 and a len
    // of 512 give 64 bytes now and 36 on the next read.
    const std::uint32_t packet = m_timing.inPacketSize ? m_timing.inPacketSize : m_identity.maxPacketSize;
    const std::uint32_t n =
        static_cast<std::uint32_t>(std::min<std::size_t>({len, packet, m_replies.size() - m_replyPos}));
    std::memcpy(data, m_replies.data() + m_replyPos, n);
    m_replyPos += n;
    // Emptying the buffer resets it, so the vector does not grow across replies.
    if (m_replyPos == m_replies.size()) {
        m_replies.clear();
        m_replyPos = 0;
    }
    len = n;
    SimTranscriptEntry e;
    e.kind = SimTranscriptEntry::BulkIn;
    e.length = n;
    e.bytes.assign(data, data + n);
    m_transcript.Add(std::move(e));
    return USBIO_ERR_SUCCESS;
}

UsbStatus SimSensor::AbortPipe(std::uint64_t generation, std::uint8_t endpoint) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Valid(generation)) return USBIO_ERR_DEVICE_GONE;
    // Any endpoint other than the IN endpoint counts as an OUT abort.
    if (endpoint == kInEndpoint)
        ++m_inAborts;
    else
        ++m_outAborts;
    m_dataCv.notify_all();
    return USBIO_ERR_SUCCESS;
}
