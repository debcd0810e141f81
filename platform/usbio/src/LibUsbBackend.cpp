/*
 * Provides the libusb implementation of the USB backend and device interfaces, together with the
 * helpers it uses to filter devices, name them and map libusb results onto UsbStatus codes. One
 * event thread per backend pumps libusb events; bulk transfers are submitted asynchronously and
 * wait on a condition variable until that thread completes or cancels them. Opened devices are
 * shared per path and keep the backend alive through a shared pointer. Hotplug arrivals and
 * removals that pass the vendor and product filter are passed to every subscriber.
 */
#include "usbio/LibUsbBackend.h"

#include <libusb.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

LibUsbConfig LibUsbConfig::FromEnvironment(std::string* error) {
    LibUsbConfig config;
    // An unset or empty variable leaves the default list; a bad value also leaves it, and the
    // reason is reported only when error is given.
    const char* value = std::getenv("ZUL_USB_PRODUCT_IDS");
    if (value && *value && !ParseProductIdList(value, config.productIds) && error)
        *error = std::string("ZUL_USB_PRODUCT_IDS is not a list of product IDs: ") + value;
    return config;
}

bool LibUsbConfig::Accepts(std::uint16_t vid, std::uint16_t pid) const {
    if (vid != vendorId) return false;
    // An empty product list accepts every product of the vendor.
    return productIds.empty() || std::find(productIds.begin(), productIds.end(), pid) != productIds.end();
}

bool ParseProductIdList(const std::string& text, std::vector<std::uint16_t>& out) {
    std::string trimmed;
    for (char c : text)
        if (c != ' ' && c != '\t') trimmed += c;
    if (trimmed == "any" || trimmed == "ANY") {
        out.clear();
        return true;
    }
    std::vector<std::uint16_t> ids;
    std::size_t pos = 0;
    // Running while pos equals the size checks the item after a final comma: "1," ends with an
    // empty item and fails, as does an empty string.
    while (pos <= trimmed.size()) {
        const std::size_t comma = std::min(trimmed.find(',', pos), trimmed.size());
        const std::string item = trimmed.substr(pos, comma - pos);
        if (item.empty()) return false;
        char* end = nullptr;
        // Base 0 lets strtoul take decimal, 0x-prefixed hex or 0-prefixed octal; trailing
        // characters or values above 16 bits fail the whole list.
        const unsigned long id = std::strtoul(item.c_str(), &end, 0);
        if (*end != '\0' || id > 0xFFFF) return false;
        ids.push_back(static_cast<std::uint16_t>(id));
        pos = comma + 1;
    }
    if (ids.empty()) return false;
    out = ids;
    return true;
}

std::string UsbDevicePathName(std::uint8_t busNumber, std::uint8_t deviceAddress) {
    char path[32];
    // Bus 1, address 5 gives "/dev/bus/usb/001/005".
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", busNumber, deviceAddress);
    return path;
}

UsbStatus MapLibusbError(int error, UsbTransferKind kind) {
    // Non-negative libusb results are byte counts or success, not errors.
    if (error >= 0) return USBIO_ERR_SUCCESS;
    switch (error) {
    case LIBUSB_ERROR_IO:
        return USBIO_ERR_IO;
    case LIBUSB_ERROR_INVALID_PARAM:
        return USBIO_ERR_INVALID_PARAMETER;
    case LIBUSB_ERROR_ACCESS:
        return USBIO_ERR_ACCESS_DENIED;
    case LIBUSB_ERROR_NO_DEVICE:
        // A control request the device leaves unanswered as it detaches (boot
        // loader switch, reset) is "not responding"; a pipe on a removed device
        // is cancelled.
        if (kind == UsbTransferKind::Control) return USBIO_ERR_DEV_NOT_RESPONDING;
        if (kind == UsbTransferKind::Bulk) return USBIO_ERR_CANCELED;
        return USBIO_ERR_DEVICE_GONE;
    case LIBUSB_ERROR_NOT_FOUND:
        return USBIO_ERR_DEVICE_NOT_FOUND;
    case LIBUSB_ERROR_BUSY:
        return USBIO_ERR_DEVICE_BUSY;
    case LIBUSB_ERROR_TIMEOUT:
        // A control request that runs out of time is reported as an unresponsive device; a bulk
        // timeout stays a timeout, which the pipe can turn into success for partial IN data.
        return kind == UsbTransferKind::Control ? USBIO_ERR_DEV_NOT_RESPONDING : USBIO_ERR_TIMEOUT;
    case LIBUSB_ERROR_OVERFLOW:
        return USBIO_ERR_DATA_OVERRUN;
    case LIBUSB_ERROR_PIPE:
        return USBIO_ERR_STALL;
    case LIBUSB_ERROR_INTERRUPTED:
        return USBIO_ERR_CANCELED;
    case LIBUSB_ERROR_NO_MEM:
        return USBIO_ERR_NO_MEMORY;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return USBIO_ERR_NOT_SUPPORTED;
    default:
        return USBIO_ERR_FAILED;
    }
}

UsbStatus MapLibusbTransferStatus(int transferStatus) {
    switch (transferStatus) {
    case LIBUSB_TRANSFER_COMPLETED:
        return USBIO_ERR_SUCCESS;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return USBIO_ERR_TIMEOUT;
    case LIBUSB_TRANSFER_CANCELLED:
        return USBIO_ERR_CANCELED;
    case LIBUSB_TRANSFER_STALL:
        return USBIO_ERR_STALL;
    // A vanished device cancels the transfer, matching the bulk case of MapLibusbError.
    case LIBUSB_TRANSFER_NO_DEVICE:
        return USBIO_ERR_CANCELED;
    case LIBUSB_TRANSFER_OVERFLOW:
        return USBIO_ERR_DATA_OVERRUN;
    default:
        // This also covers LIBUSB_TRANSFER_ERROR, the status a Pending starts with.
        return USBIO_ERR_IO;
    }
}

namespace {

constexpr std::uint32_t kMaxControlData = 4096;

std::string PathOf(libusb_device* dev) {
    return UsbDevicePathName(libusb_get_bus_number(dev), libusb_get_device_address(dev));
}

// One open sensor. Bulk transfers run asynchronously on the backend's event
// thread so that an abort can cancel them.
class LibUsbDevice : public IUsbDevice {
public:
    // owner keeps the libusb context (and its event thread) alive while the device is open.
    LibUsbDevice(std::shared_ptr<void> owner, libusb_device_handle* handle, std::string path)
        : m_owner(std::move(owner)), m_handle(handle), m_path(std::move(path)) {
        // Lets libusb detach a kernel driver when an interface is claimed and reattach it on
        // release.
        libusb_set_auto_detach_kernel_driver(m_handle, 1);
    }
    ~LibUsbDevice() override {
        ReleaseInterfaces();
        // m_owner is destroyed after this body, so the context outlives the closed handle.
        libusb_close(m_handle);
    }

    std::string Path() const override { return m_path; }

    UsbStatus GetDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t languageId,
                            std::uint8_t* buffer, std::uint32_t& len) override {
        // libusb on Linux refuses control transfers of more than 4096 data bytes
        // (INVALID_PARAM); a descriptor block is read up to that size.
        const int size = static_cast<int>(std::min<std::uint32_t>(len, kMaxControlData));
        int r;
        if (type == USB_STRING_DESCRIPTOR_TYPE) {
            // Index 0 is the language list itself and keeps ID 0; other strings with no language
            // given use the device's first one.
            if (languageId == 0 && index != 0) languageId = FirstLanguage();
            r = libusb_get_string_descriptor(m_handle, index, languageId, buffer, size);
        } else {
            r = libusb_get_descriptor(m_handle, type, index, buffer, size);
        }
        if (r < 0) {
            len = 0;
            return MapLibusbError(r, UsbTransferKind::Control);
        }
        len = static_cast<std::uint32_t>(r);
        return USBIO_ERR_SUCCESS;
    }

    UsbStatus SetConfiguration(std::uint8_t configurationIndex,
                               const std::vector<UsbInterfaceSelection>& interfaces) override {
        libusb_config_descriptor* config = nullptr;
        // The index picks a descriptor, whose bConfigurationValue is what libusb_set_configuration
        // takes.
        int r = libusb_get_config_descriptor(libusb_get_device(m_handle), configurationIndex, &config);
        if (r < 0) return MapLibusbError(r, UsbTransferKind::Other);
        const int value = config->bConfigurationValue;
        libusb_free_config_descriptor(config);
        ReleaseInterfaces();
        int current = 0;
        r = libusb_get_configuration(m_handle, &current);
        // The configuration is only set when the device is not already in it.
        if (r == 0 && current != value) r = libusb_set_configuration(m_handle, value);
        if (r < 0) return MapLibusbError(r, UsbTransferKind::Other);
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& s : interfaces) {
            r = libusb_claim_interface(m_handle, s.interfaceNumber);
            if (r == 0 && s.alternateSetting != 0)
                r = libusb_set_interface_alt_setting(m_handle, s.interfaceNumber, s.alternateSetting);
            if (r < 0) {
                // A failure releases every interface claimed so far and leaves the device
                // unconfigured.
                ReleaseLocked();
                return MapLibusbError(r, UsbTransferKind::Other);
            }
            m_claimed.push_back(s);
        }
        m_configIndex = configurationIndex;
        return USBIO_ERR_SUCCESS;
    }

    UsbStatus Unconfigure() override {
        ReleaseInterfaces();
        return USBIO_ERR_SUCCESS;
    }

    int ConfigurationIndex() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_configIndex;
    }

    std::vector<UsbInterfaceSelection> ConfiguredInterfaces() const override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_claimed;
    }

    UsbStatus Reset() override {
        const int r = libusb_reset_device(m_handle);
        // NOT_FOUND: the device re-enumerates, which is what a reset is for.
        if (r == LIBUSB_ERROR_NOT_FOUND) return USBIO_ERR_SUCCESS;
        return MapLibusbError(r, UsbTransferKind::Control);
    }

    UsbStatus ControlTransfer(const UsbControlSetup& setup, std::uint8_t* data, std::uint32_t& len,
                              std::uint32_t timeoutMs) override {
        const int r = libusb_control_transfer(m_handle, setup.bmRequestType, setup.bRequest, setup.wValue,
                                              setup.wIndex, data, static_cast<std::uint16_t>(len), timeoutMs);
        if (r < 0) {
            len = 0;
            return MapLibusbError(r, UsbTransferKind::Control);
        }
        len = static_cast<std::uint32_t>(r);
        return USBIO_ERR_SUCCESS;
    }

    UsbStatus BulkTransfer(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t& len,
                           std::uint32_t timeoutMs) override {
        // Pending lives on this stack frame; the wait below keeps it alive until Done has run on
        // the event thread.
        Pending pending;
        pending.owner = this;
        libusb_transfer* t = libusb_alloc_transfer(0);
        if (!t) return USBIO_ERR_NO_MEMORY;
        libusb_fill_bulk_transfer(t, m_handle, endpoint, data, static_cast<int>(len), &LibUsbDevice::Done,
                                  &pending, timeoutMs);
        {
            // Submitting and recording under m_mutex means Done cannot mark the transfer before it
            // is in m_inFlight, and AbortPipe sees it as soon as it can complete.
            std::lock_guard<std::mutex> lock(m_mutex);
            const int r = libusb_submit_transfer(t);
            if (r < 0) {
                libusb_free_transfer(t);
                len = 0;
                return MapLibusbError(r, UsbTransferKind::Bulk);
            }
            m_inFlight.insert(t);
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition variable is shared by all transfers, so each waiter checks its own done
        // flag.
        m_doneCv.wait(lock, [&] { return pending.done; });
        // Removing t before it is freed keeps AbortPipe from cancelling a freed transfer.
        m_inFlight.erase(t);
        lock.unlock();
        // actual_length counts bytes moved even when the transfer timed out or was cancelled.
        len = static_cast<std::uint32_t>(t->actual_length);
        const UsbStatus status = MapLibusbTransferStatus(pending.status);
        libusb_free_transfer(t);
        return status;
    }

    UsbStatus AbortPipe(std::uint8_t endpoint) override {
        // Every in-flight transfer on the endpoint is cancelled; each then completes through Done
        // as cancelled, and this always reports success.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (libusb_transfer* t : m_inFlight)
            if (t->endpoint == endpoint) libusb_cancel_transfer(t);
        return USBIO_ERR_SUCCESS;
    }

private:
    struct Pending {
        LibUsbDevice* owner = nullptr;
        bool done = false;
        int status = LIBUSB_TRANSFER_ERROR;
    };

    // Runs on the backend's event thread.
    static void LIBUSB_CALL Done(libusb_transfer* t) {
        auto* pending = static_cast<Pending*>(t->user_data);
        std::lock_guard<std::mutex> lock(pending->owner->m_mutex);
        pending->status = t->status;
        pending->done = true;
        pending->owner->m_doneCv.notify_all();
    }

    std::uint16_t FirstLanguage() {
        std::uint8_t langs[8] = {};
        const int r = libusb_get_string_descriptor(m_handle, 0, 0, langs, sizeof langs);
        // Descriptor 0 lists language IDs from byte 2 onward; with fewer than 4 bytes back, a
        // fixed default ID is used.
        return r >= 4 ? static_cast<std::uint16_t>(langs[2] | (langs[3] << 8)) : 0x0409;
    }

    void ReleaseInterfaces() {
        std::lock_guard<std::mutex> lock(m_mutex);
        ReleaseLocked();
    }
    // Callers must hold m_mutex; -1 marks the device as unconfigured.
    void ReleaseLocked() {
        for (const auto& s : m_claimed) libusb_release_interface(m_handle, s.interfaceNumber);
        m_claimed.clear();
        m_configIndex = -1;
    }

    std::shared_ptr<void> m_owner;
    libusb_device_handle* m_handle;
    std::string m_path;
    mutable std::mutex m_mutex;
    std::condition_variable m_doneCv;
    std::set<libusb_transfer*> m_inFlight;
    std::vector<UsbInterfaceSelection> m_claimed;
    int m_configIndex = -1;
};

class LibUsbBackend : public IUsbBackend, public std::enable_shared_from_this<LibUsbBackend> {
public:
    LibUsbBackend(libusb_context* ctx, LibUsbConfig config) : m_ctx(ctx), m_config(std::move(config)) {
        // The hotplug filter matches only the vendor; products are checked by Accepts inside
        // Hotplug.
        if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG)) {
            libusb_hotplug_register_callback(
                m_ctx,
                static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                                  LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
                LIBUSB_HOTPLUG_NO_FLAGS, m_config.vendorId, LIBUSB_HOTPLUG_MATCH_ANY,
                LIBUSB_HOTPLUG_MATCH_ANY, &LibUsbBackend::Hotplug, this, &m_hotplug);
        }
        m_events = std::thread([this] {
            while (!m_stop) {
                // A 100 ms timeout bounds how long the thread takes to notice m_stop.
                timeval tv{0, 100000};
                libusb_handle_events_timeout_completed(m_ctx, &tv, nullptr);
            }
        });
    }

    ~LibUsbBackend() override {
        // The callback is removed and the event thread joined before libusb_exit, since both use
        // the context.
        if (m_hotplug) libusb_hotplug_deregister_callback(m_ctx, m_hotplug);
        m_stop = true;
        m_events.join();
        libusb_exit(m_ctx);
    }

    std::string Name() const override { return "libusb"; }

    std::vector<std::string> EnumerateSensors() override {
        std::vector<std::string> paths;
        libusb_device** list = nullptr;
        // A negative count is an error and yields an empty list; the list is freed only when it
        // was obtained.
        const ssize_t n = libusb_get_device_list(m_ctx, &list);
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device_descriptor d;
            if (libusb_get_device_descriptor(list[i], &d) == 0 && m_config.Accepts(d.idVendor, d.idProduct))
                paths.push_back(PathOf(list[i]));
        }
        if (n >= 0) libusb_free_device_list(list, 1);
        // Sorting gives a stable order independent of libusb's enumeration.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    std::shared_ptr<IUsbDevice> OpenDevice(const std::string& path, UsbStatus& status) override {
        std::lock_guard<std::mutex> lock(m_openMutex);
        // operator[] adds an empty entry for a new path; an expired device locks to null and is
        // reopened.
        if (auto existing = m_open[path].lock()) {
            status = USBIO_ERR_SUCCESS;
            return existing;
        }
        // Stays "not found" when no device has the path; a failed open replaces it with the mapped
        // libusb error.
        status = USBIO_ERR_DEVICE_NOT_FOUND;
        std::shared_ptr<IUsbDevice> device;
        libusb_device** list = nullptr;
        const ssize_t n = libusb_get_device_list(m_ctx, &list);
        for (ssize_t i = 0; i < n && !device; ++i) {
            if (PathOf(list[i]) != path) continue;
            libusb_device_handle* handle = nullptr;
            const int r = libusb_open(list[i], &handle);
            if (r < 0) {
                status = MapLibusbError(r, UsbTransferKind::Other);
            } else {
                // shared_from_this needs the backend to be held by a shared_ptr, as
                // CreateLibUsbBackend does.
                device = std::make_shared<LibUsbDevice>(shared_from_this(), handle, path);
                status = USBIO_ERR_SUCCESS;
            }
        }
        if (n >= 0) libusb_free_device_list(list, 1);
        if (device) m_open[path] = device;
        return device;
    }

    UsbDriverVersion DriverVersion() const override {
        const libusb_version* v = libusb_get_version();
        // Major and minor share one 16-bit word, so major 1 and minor 2 give 0x0102.
        return {static_cast<std::uint16_t>((v->major << 8) | (v->minor & 0xFF)), v->micro, USBIO_API_VERSION};
    }

    int Subscribe(EventHandler handler) override {
        std::lock_guard<std::mutex> lock(m_subscriberMutex);
        // IDs start at 1 and are never reused.
        const int id = ++m_nextId;
        m_subscribers[id] = std::move(handler);
        return id;
    }

    void Unsubscribe(int id) override {
        // Taking the dispatch mutex first waits for a running dispatch; being recursive, it also
        // lets a handler unsubscribe from inside its own call.
        std::lock_guard<std::recursive_mutex> dispatching(m_dispatchMutex);
        std::lock_guard<std::mutex> lock(m_subscriberMutex);
        m_subscribers.erase(id);
    }

private:
    static int LIBUSB_CALL Hotplug(libusb_context*, libusb_device* dev, libusb_hotplug_event event,
                                   void* self) {
        auto* backend = static_cast<LibUsbBackend*>(self);
        libusb_device_descriptor d;
        if (libusb_get_device_descriptor(dev, &d) != 0 || !backend->m_config.Accepts(d.idVendor, d.idProduct))
            return 0;
        UsbDeviceEvent e;
        e.code = event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? USB_EVENT_DEVICEARRIVAL
                                                              : USB_EVENT_DEVICEREMOVECOMPLETE;
        e.devicePath = PathOf(dev);
        std::lock_guard<std::recursive_mutex> dispatching(backend->m_dispatchMutex);
        std::map<int, EventHandler> subscribers;
        {
            std::lock_guard<std::mutex> lock(backend->m_subscriberMutex);
            // Handlers run on a copy, so they may subscribe or unsubscribe; a handler removed
            // during this pass is still called this time.
            subscribers = backend->m_subscribers;
        }
        for (auto& s : subscribers) s.second(e);
        return 0;
    }

    libusb_context* m_ctx;
    LibUsbConfig m_config;
    // Stays 0 when hotplug is unsupported, and the destructor then skips deregistration.
    libusb_hotplug_callback_handle m_hotplug = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_events;
    std::mutex m_openMutex;
    // Weak entries let a device close once its last user drops it, while open calls for the same
    // path share one handle.
    std::map<std::string, std::weak_ptr<IUsbDevice>> m_open;
    std::mutex m_subscriberMutex;
    std::map<int, EventHandler> m_subscribers;
    // Held while handlers run, so that Unsubscribe waits for a call in progress.
    std::recursive_mutex m_dispatchMutex;
    int m_nextId = 0;
};

}  // namespace

// On failure status carries the mapped libusb error and the result is null.
std::shared_ptr<IUsbBackend> CreateLibUsbBackend(const LibUsbConfig& config, UsbStatus& status) {
    libusb_context* ctx = nullptr;
    const int r = libusb_init(&ctx);
    if (r < 0) {
        status = MapLibusbError(r, UsbTransferKind::Other);
        return nullptr;
    }
    status = USBIO_ERR_SUCCESS;
    return std::make_shared<LibUsbBackend>(ctx, config);
}
