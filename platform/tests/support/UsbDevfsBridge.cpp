/*
 * Presents a simulated sensor as a usbdevfs device node in a umockdev test bed, so libusb code
 * under test reaches SimSensor through ordinary ioctls. Each enumeration creates a DevfsNode whose
 * HandleIoctl dispatches URB submit, reap and discard, interface claims, configuration and reset
 * to the sensor for that node's generation. Control and bulk OUT URBs complete during submit; each
 * bulk IN URB gets a reader thread, and finished URBs queue per client until reaped. Sensor
 * arrival and removal events queue for the hotplug thread, which calls Attach or Detach. The
 * destructor stops that thread before detaching every handler and joining the readers.
 */
#include "UsbDevfsBridge.h"

#include <linux/usb/ch9.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <umockdev.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// bmRequestType of a standard, device-recipient request with the IN direction bit set.
constexpr std::uint8_t kStandardIn = 0x80;
// Standard request codes from the USB specification.
constexpr std::uint8_t kGetDescriptor = 6;
constexpr std::uint8_t kGetConfiguration = 8;
constexpr std::uint8_t kSetConfiguration = 9;
// Every node sits on bus 1; only the device address changes from one enumeration to the next.
constexpr int kBusNumber = 1;

// Formats four lowercase hex digits and a line feed, as the sysfs idVendor and idProduct
// attributes read: 0x1a2b gives "1a2b\n".
std::string Hex4(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x\n", v);
    return text;
}

// A URB from submit to reap. The client's URB and buffer stay resolved so
// that the reap can write status, length and data back.
struct Urb {
    // SubmitUrb takes one reference on each of these three and the destructor drops them, so the
    // caller's URB memory stays resolvable until the last shared_ptr to the Urb goes.
    UMockdevIoctlClient* client = nullptr;
    UMockdevIoctlData* urbData = nullptr;
    UMockdevIoctlData* bufferData = nullptr;
    std::uint8_t type = 0;
    std::uint8_t endpoint = 0;
    std::vector<std::uint8_t> data;  // bulk IN data, or the control reply behind the setup
    int status = 0;
    int actualLength = 0;
    // Set under the node mutex by DiscardUrb. ReadBulk checks it before each slice, and
    // UrbStatusOf turns a cancel into -ENOENT when it is set.
    std::atomic<bool> discarded{false};
    std::atomic<bool> finished{false};  // its reader thread has nothing left to do

    ~Urb() {
        if (bufferData) g_object_unref(bufferData);
        if (urbData) g_object_unref(urbData);
        if (client) g_object_unref(client);
    }
    // Views the caller's struct usbdevfs_urb through its resolved copy; only valid once urbData is
    // set.
    usbdevfs_urb& Client() const { return *reinterpret_cast<usbdevfs_urb*>(urbData->data); }
};

// Gives the negative errno a usbdevfs URB reports. Stalls, unconfigured devices and bad parameters
// become -EPIPE; a cancel is -ENOENT for a discarded URB and -ESHUTDOWN otherwise.
int UrbStatusOf(UsbStatus status, bool discarded) {
    switch (status) {
    case USBIO_ERR_SUCCESS:
        return 0;
    case USBIO_ERR_STALL:
    case USBIO_ERR_NOT_CONFIGURED:
    case USBIO_ERR_INVALID_PARAMETER:
        return -EPIPE;
    case USBIO_ERR_DATA_OVERRUN:
        return -EOVERFLOW;
    case USBIO_ERR_CANCELED:
        return discarded ? -ENOENT : -ESHUTDOWN;
    default:
        return -ESHUTDOWN;  // the device went away during the transfer
    }
}

}  // namespace

// One enumeration of the sensor: a device node with its ioctl handler.
struct DevfsNode {
    // Every sensor call from this node passes generation, the sensor's value when the node was
    // attached.
    std::shared_ptr<SimSensor> sensor;
    std::uint64_t generation = 0;
    std::string devnode, syspath;
    UMockdevIoctlBase* handler = nullptr;

    std::mutex mutex;
    // Set by Detach and by the destructor. Once it is set, HandleIoctl serves only reap and
    // discard, and readers stop.
    bool gone = false;
    // Interfaces claimed through ioctls; Selection turns them into the configuration passed to the
    // sensor.
    std::set<std::uint8_t> claimed;
    // Finished URBs per client, in completion order, until REAPURBNDELAY takes them.
    std::map<UMockdevIoctlClient*, std::deque<std::shared_ptr<Urb>>> reapable;
    // Bulk IN URBs whose reader is still running; DiscardUrb searches only these.
    std::vector<std::shared_ptr<Urb>> inFlight;
    std::vector<std::pair<std::shared_ptr<Urb>, std::thread>> readers;

    // Joins the readers that are done (under mutex).
    void PruneReaders() {
        // A reader's finished flag is set only after its Finish has released the mutex. So joining
        // here while holding the mutex never waits on a thread that still needs it.
        for (auto it = readers.begin(); it != readers.end();) {
            if (it->first->finished) {
                it->second.join();
                it = readers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Moves the URB from inFlight, if it is there, to the back of its client's reap queue. Control
    // and bulk OUT URBs never enter inFlight.
    void Finish(const std::shared_ptr<Urb>& urb) {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = inFlight.begin(); it != inFlight.end(); ++it)
            if (*it == urb) {
                inFlight.erase(it);
                break;
            }
        reapable[urb->client].push_back(urb);
    }
    // One entry per claimed interface, in ascending interface order, each with the same fixed
    // second and third fields.
    std::vector<UsbInterfaceSelection> Selection() const {
        std::vector<UsbInterfaceSelection> s;
        for (std::uint8_t itf : claimed) s.push_back({itf, 0, 4096});
        return s;
    }
};

struct UsbDevfsBridge::State {
    std::shared_ptr<SimSensor> sensor;
    UMockdevTestbed* testbed = nullptr;
    mutable std::mutex mutex;
    std::condition_variable cv;
    // Filled by the sensor's event sink and drained by Run.
    std::deque<UsbDeviceEvent> events;
    bool stop = false;
    // Every node ever attached stays here until the destructor, which needs each one to detach its
    // handler and join its readers.
    std::vector<std::shared_ptr<DevfsNode>> nodes;
    // The node now present; empty after Detach.
    std::shared_ptr<DevfsNode> current;
    // Counts successful Attach calls and also sets the device address.
    int enumerations = 0;
    // Counts arrival and removal events received, whether or not Attach then succeeded.
    int changes = 0;
    std::thread hotplug;

    // Copies the test bed root into a std::string and frees the GLib string.
    std::string RootDir() const {
        gchar* root = umockdev_testbed_get_root_dir(testbed);
        std::string dir = root;
        g_free(root);
        return dir;
    }
    void Attach();
    void Detach();
    void Run();
};

namespace {

// Standard requests are answered here; vendor requests go to the sensor.
UsbStatus Control(DevfsNode& node, const usb_ctrlrequest& setup, std::uint8_t* data, std::uint32_t& len) {
    const std::uint16_t value = setup.wValue, index = setup.wIndex;
    // Bits 5 and 6 of bmRequestType give the request type, and 0x40 means vendor.
    if ((setup.bRequestType & 0x60) == 0x40) {
        UsbControlSetup s{setup.bRequestType, setup.bRequest, value, index};
        return node.sensor->ControlTransfer(node.generation, s, data, len);
    }
    if (setup.bRequestType == kStandardIn && setup.bRequest == kGetDescriptor)
        return node.sensor->GetDescriptor(node.generation, static_cast<std::uint8_t>(value >> 8),
                                          static_cast<std::uint8_t>(value), data, len);
    // Answers 1 when the sensor reports a configuration index of zero or more, else 0. A
    // zero-length data stage falls through to a stall.
    if (setup.bRequestType == kStandardIn && setup.bRequest == kGetConfiguration && len >= 1) {
        data[0] = node.sensor->ConfigurationIndex(node.generation) >= 0 ? 1 : 0;
        len = 1;
        return USBIO_ERR_SUCCESS;
    }
    // The node mutex guards claimed while Selection reads it.
    if (setup.bRequestType == 0 && setup.bRequest == kSetConfiguration) {
        len = 0;
        std::lock_guard<std::mutex> lock(node.mutex);
        return node.sensor->SetConfiguration(node.generation, 0, node.Selection());
    }
    // Any other request stalls with no data.
    len = 0;
    return USBIO_ERR_STALL;
}

void Complete(UMockdevIoctlClient* client, long result, int error) {
    umockdev_ioctl_client_complete(client, result, error);
}

// Bulk IN waits for the sensor on a thread of its own, in short slices so
// that a discard or a removal is seen at once.
void ReadBulk(std::shared_ptr<DevfsNode> node, std::shared_ptr<Urb> urb) {
    // status starts as a timeout so the loop runs at least once. Each slice asks the sensor for up
    // to the buffer size with a 50 ms timeout. A timeout that still returned bytes counts as
    // success, so 12 bytes followed by a timeout complete the URB with 12.
    UsbStatus status = USBIO_ERR_TIMEOUT;
    std::uint32_t len = 0;
    while (status == USBIO_ERR_TIMEOUT) {
        {
            std::lock_guard<std::mutex> lock(node->mutex);
            if (urb->discarded || node->gone) {
                status = USBIO_ERR_CANCELED;
                break;
            }
        }
        len = static_cast<std::uint32_t>(urb->data.size());
        status = node->sensor->BulkTransfer(node->generation, urb->endpoint, urb->data.data(), len, 50);
        if (status == USBIO_ERR_TIMEOUT && len) status = USBIO_ERR_SUCCESS;
    }
    // discarded is read here to choose -ENOENT over -ESHUTDOWN for a cancel.
    urb->status = UrbStatusOf(status, urb->discarded);
    urb->actualLength = status == USBIO_ERR_SUCCESS ? static_cast<int>(len) : 0;
    node->Finish(urb);
    // Set after Finish so PruneReaders joins only threads that no longer need the node mutex.
    urb->finished = true;
}

// Resolves the caller's URB and, when buffer_length is positive, its buffer, holding an extra
// reference on each. Every path completes the ioctl exactly once: the failure paths return right
// after Complete, and the rest reach the final success.
void SubmitUrb(DevfsNode& node, const std::shared_ptr<DevfsNode>& self, UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    auto urb = std::make_shared<Urb>();
    // The reference on the client keeps it valid until the URB is reaped and freed; an early
    // return drops it through the Urb destructor.
    urb->client = static_cast<UMockdevIoctlClient*>(g_object_ref(client));
    urb->urbData = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), &error);
    if (!urb->urbData) {
        g_clear_error(&error);
        Complete(client, -1, EFAULT);
        return;
    }
    g_object_ref(urb->urbData);
    const usbdevfs_urb& u = urb->Client();
    urb->type = u.type;
    urb->endpoint = u.endpoint;
    const int length = u.buffer_length;
    if (length > 0) {
        urb->bufferData = umockdev_ioctl_data_resolve(urb->urbData, offsetof(usbdevfs_urb, buffer),
                                                      static_cast<gsize>(length), &error);
        if (!urb->bufferData) {
            g_clear_error(&error);
            Complete(client, -1, EFAULT);
            return;
        }
        g_object_ref(urb->bufferData);
    }
    {
        std::lock_guard<std::mutex> lock(node.mutex);
        // A node removed since the ioctl began refuses the URB with ENODEV.
        if (node.gone) {
            Complete(client, -1, ENODEV);
            return;
        }
    }
    std::uint8_t* buffer = urb->bufferData ? urb->bufferData->data : nullptr;
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        // A control URB needs at least the 8-byte setup packet, and its data stage follows the
        // setup in the same buffer.
        if (length < 8) {
            Complete(client, -1, EINVAL);
            return;
        }
        usb_ctrlrequest setup;
        std::memcpy(&setup, buffer, sizeof setup);
        // The data stage is capped by both wLength and the room after the setup: a 64-byte buffer
        // with wLength 255 gives 56.
        std::uint32_t len = std::min<std::uint32_t>(setup.wLength, static_cast<std::uint32_t>(length - 8));
        // The data is copied out of the caller's buffer, and an IN reply is written back only when
        // the URB is reaped.
        urb->data.assign(buffer + 8, buffer + 8 + len);
        const UsbStatus status = Control(node, setup, urb->data.data(), len);
        urb->status = UrbStatusOf(status, false);
        urb->actualLength = status == USBIO_ERR_SUCCESS ? static_cast<int>(len) : 0;
        node.Finish(urb);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK && !(urb->endpoint & 0x80)) {
        // Bulk OUT (a zero-length packet included) is taken at once.
        std::uint8_t none = 0;
        // The sensor takes the whole buffer with a zero timeout, and success reports the full
        // length. Without a buffer, the address of a local byte is passed so the sensor gets no
        // null pointer, and len stays 0.
        std::uint32_t len = static_cast<std::uint32_t>(length);
        const UsbStatus status =
            node.sensor->BulkTransfer(node.generation, urb->endpoint, buffer ? buffer : &none, len, 0);
        urb->status = UrbStatusOf(status, false);
        urb->actualLength = status == USBIO_ERR_SUCCESS ? length : 0;
        node.Finish(urb);
    } else if (urb->type == USBDEVFS_URB_TYPE_BULK) {
        // The URB enters inFlight before its reader starts, so DiscardUrb can find it at once.
        // Finished readers are joined on each bulk IN submit.
        urb->data.resize(static_cast<std::size_t>(length));
        std::lock_guard<std::mutex> lock(node.mutex);
        node.PruneReaders();
        node.inFlight.push_back(urb);
        node.readers.emplace_back(urb, std::thread(ReadBulk, self, urb));
    } else {
        Complete(client, -1, EINVAL);
        return;
    }
    Complete(client, 0, 0);
}

// Takes the oldest finished URB for this client, or fails with EAGAIN, or with ENODEV once the
// node is gone. Status and length go into the caller's URB. IN data is copied into the caller's
// buffer, after the setup packet for control transfers. The caller's pointer argument then gets
// the URB's address.
void ReapUrb(DevfsNode& node, UMockdevIoctlClient* client) {
    std::shared_ptr<Urb> urb;
    {
        std::lock_guard<std::mutex> lock(node.mutex);
        auto& queue = node.reapable[client];
        if (!queue.empty()) {
            urb = queue.front();
            queue.pop_front();
        } else {
            Complete(client, -1, node.gone ? ENODEV : EAGAIN);
            return;
        }
    }
    usbdevfs_urb& u = urb->Client();
    u.status = urb->status;
    u.actual_length = urb->actualLength;
    // A control transfer's direction is bit 7 of bmRequestType, the first setup byte.
    const bool in = urb->type == USBDEVFS_URB_TYPE_CONTROL
                        ? (urb->bufferData && (urb->bufferData->data[0] & 0x80))
                        : (urb->endpoint & 0x80) != 0;
    if (in && urb->actualLength > 0) {
        const std::size_t skip = urb->type == USBDEVFS_URB_TYPE_CONTROL ? 8 : 0;
        std::memcpy(urb->bufferData->data + skip, urb->data.data(),
                    static_cast<std::size_t>(urb->actualLength));
    }
    // The argument points to the caller's URB pointer, which gets the URB's address.
    GError* error = nullptr;
    UMockdevIoctlData* slot =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*), &error);
    g_clear_error(&error);
    // Sets the caller's pointer to urbData as seen from the caller, which is the caller's own URB.
    if (!slot || !umockdev_ioctl_data_set_ptr(slot, 0, urb->urbData)) {
        Complete(client, -1, EFAULT);
        return;
    }
    Complete(client, 0, 0);
}

// The argument itself holds the URB address, which is matched against the caller-side address of
// each in-flight URB from this client. ReadBulk sees discarded before its next slice, and the
// sensor's pipe for that endpoint is aborted. The URB must still be reaped.
void DiscardUrb(DevfsNode& node, UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    gulong address = 0;
    std::memcpy(&address, arg->data, sizeof address);
    std::shared_ptr<Urb> found;
    {
        std::lock_guard<std::mutex> lock(node.mutex);
        for (auto& urb : node.inFlight)
            if (urb->client == client && urb->urbData->client_addr == address) found = urb;
        if (found) found->discarded = true;
    }
    if (!found) {
        Complete(client, -1, EINVAL);  // already done: it waits to be reaped
        return;
    }
    node.sensor->AbortPipe(node.generation, found->endpoint);
    Complete(client, 0, 0);
}

// Resolves the ioctl argument as one unsigned in the caller's memory; null on failure.
unsigned* ResolveUnsigned(UMockdevIoctlClient* client) {
    GError* error = nullptr;
    UMockdevIoctlData* d =
        umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(unsigned), &error);
    g_clear_error(&error);
    return d ? reinterpret_cast<unsigned*>(d->data) : nullptr;
}

// user is the heap shared_ptr given at connect, so self keeps the node alive during the call and
// is copied into reader threads. After removal, only reap and discard still run, so a client can
// collect and cancel outstanding URBs; everything else gets ENODEV. Every request is completed,
// and TRUE marks it handled.
gboolean HandleIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user) {
    auto& self = *static_cast<std::shared_ptr<DevfsNode>*>(user);
    DevfsNode& node = *self;
    const gulong request = umockdev_ioctl_client_get_request(client);
    {
        std::lock_guard<std::mutex> lock(node.mutex);
        if (node.gone && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_DISCARDURB) {
            Complete(client, -1, ENODEV);
            return TRUE;
        }
    }
    switch (request) {
    case USBDEVFS_SUBMITURB:
        SubmitUrb(node, self, client);
        return TRUE;
    case USBDEVFS_REAPURBNDELAY:
        ReapUrb(node, client);
        return TRUE;
    case USBDEVFS_DISCARDURB:
        DiscardUrb(node, client);
        return TRUE;
    case USBDEVFS_GET_CAPABILITIES:
        if (unsigned* caps = ResolveUnsigned(client)) {
            *caps =
                USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM;
            Complete(client, 0, 0);
        } else {
            Complete(client, -1, EFAULT);
        }
        return TRUE;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
        unsigned* itf = ResolveUnsigned(client);
        if (!itf) {
            Complete(client, -1, EFAULT);
            return TRUE;
        }
        UsbStatus status = USBIO_ERR_SUCCESS;
        {
            std::lock_guard<std::mutex> lock(node.mutex);
            // Claiming reapplies the configuration with the new selection and reports EINVAL if
            // the sensor refuses; the interface stays in claimed either way. Releasing only drops
            // it from the set.
            if (request == USBDEVFS_CLAIMINTERFACE) {
                node.claimed.insert(static_cast<std::uint8_t>(*itf));
                status = node.sensor->SetConfiguration(node.generation, 0, node.Selection());
            } else {
                node.claimed.erase(static_cast<std::uint8_t>(*itf));
            }
        }
        Complete(client, status == USBIO_ERR_SUCCESS ? 0 : -1, status == USBIO_ERR_SUCCESS ? 0 : EINVAL);
        return TRUE;
    }
    case USBDEVFS_SETCONFIGURATION: {
        std::lock_guard<std::mutex> lock(node.mutex);
        const UsbStatus status = node.sensor->SetConfiguration(node.generation, 0, node.Selection());
        Complete(client, status == USBIO_ERR_SUCCESS ? 0 : -1, status == USBIO_ERR_SUCCESS ? 0 : EINVAL);
        return TRUE;
    }
    case USBDEVFS_RESET:
        Complete(client, node.sensor->Reset(node.generation) == USBIO_ERR_SUCCESS ? 0 : -1, 0);
        return TRUE;
    // Clearing a halt succeeds without calling the sensor.
    case USBDEVFS_CLEAR_HALT:
        Complete(client, 0, 0);
        return TRUE;
    case USBDEVFS_GETDRIVER:
    case USBDEVFS_IOCTL:
        Complete(client, -1, ENODATA);  // no kernel driver is bound
        return TRUE;
    default:
        Complete(client, -1, ENOTTY);
        return TRUE;
    }
}

// Destroy notifier for the signal connection: deletes the heap shared_ptr given as user data and
// so drops the handler's reference to the node.
void FreeNodeRef(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<DevfsNode>*>(data); }

}  // namespace

// Reads the device and configuration descriptors for the current generation. If either read fails,
// nothing is listed and enumerations is unchanged. Otherwise it builds a node, attaches its ioctl
// handler to the device path, creates the node file and adds the sysfs device with its
// descriptors. Only then is the node published as current and the "add" uevent sent.
void UsbDevfsBridge::State::Attach() {
    const std::uint64_t generation = sensor->Generation();
    std::uint8_t device[18];
    std::uint32_t deviceLen = sizeof device;
    std::vector<std::uint8_t> config(1024);
    std::uint32_t configLen = static_cast<std::uint32_t>(config.size());
    if (sensor->GetDescriptor(generation, USB_DEVICE_DESCRIPTOR_TYPE, 0, device, deviceLen) !=
            USBIO_ERR_SUCCESS ||
        sensor->GetDescriptor(generation, USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, config.data(), configLen) !=
            USBIO_ERR_SUCCESS)
        return;  // detached again before it could be listed
    std::vector<std::uint8_t> descriptors(device, device + deviceLen);
    descriptors.insert(descriptors.end(), config.begin(), config.begin() + configLen);

    // Addresses start at 2 and rise by one per enumeration, so a reattached sensor gets a new
    // path: the third enumeration is /dev/bus/usb/001/004.
    ++enumerations;
    const int address = 1 + enumerations;
    char devname[32], number[16];
    std::snprintf(devname, sizeof devname, "/dev/bus/usb/%03d/%03d", kBusNumber, address);
    std::snprintf(number, sizeof number, "%03d", address);
    // idVendor and idProduct are little-endian at offsets 8 and 10 of the device descriptor.
    const std::uint16_t vid = static_cast<std::uint16_t>(device[8] | (device[9] << 8));
    const std::uint16_t pid = static_cast<std::uint16_t>(device[10] | (device[11] << 8));
    const SimIdentity id = sensor->Identity();
    // The minor number is address - 1, for example 3 for address 4.
    const std::string majorMinor = "189:" + std::to_string(address - 1) + "\n";
    const std::string devnum = std::to_string(address) + "\n", busnum = std::to_string(kBusNumber) + "\n";
    const std::string manufacturer = id.manufacturer + "\n", product = id.product + "\n",
                      serial = id.serial + "\n";

    auto node = std::make_shared<DevfsNode>();
    node->sensor = sensor;
    node->generation = generation;
    node->devnode = devname;
    // The handler answers before libusb can see the device.
    node->handler = umockdev_ioctl_base_new();
    // The connection owns a heap shared_ptr to the node, freed through FreeNodeRef when the
    // connection goes.
    g_signal_connect_data(node->handler, "handle-ioctl", G_CALLBACK(HandleIoctl),
                          new std::shared_ptr<DevfsNode>(node), FreeNodeRef, GConnectFlags(0));
    GError* error = nullptr;
    // Failing to attach throws, since the device path would answer no ioctls.
    if (!umockdev_testbed_attach_ioctl(testbed, devname, node->handler, &error)) {
        const std::string text = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("umockdev could not attach the ioctl handler: " + text);
    }
    // The node first: a plain file whose ioctls the handler answers.
    const std::string file = RootDir() + devname;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream{file};
    // Two nullptr-terminated lists follow the parent argument: sysfs attributes first, then udev
    // properties.
    gchar* syspath = umockdev_testbed_add_device(
        testbed, "usb", "1-1", nullptr, "busnum", busnum.c_str(), "devnum", devnum.c_str(), "idVendor",
        Hex4(vid).c_str(), "idProduct", Hex4(pid).c_str(), "bConfigurationValue", "1\n", "bNumConfigurations",
        "1\n", "speed", "480\n", "dev", majorMinor.c_str(), "manufacturer", manufacturer.c_str(), "product",
        product.c_str(), "serial", serial.c_str(), nullptr, "DEVNAME", devname, "DEVTYPE", "usb_device",
        "BUSNUM", "001", "DEVNUM", number, nullptr);
    if (!syspath) throw std::runtime_error("umockdev could not add the sensor");
    node->syspath = syspath;
    g_free(syspath);
    // Adding the device already sent "add": libusb may read the descriptors
    // at any moment, so they appear whole (written aside, then renamed).
    const std::string attribute = RootDir() + node->syspath + "/descriptors";
    {
        std::ofstream out(attribute + ".new", std::ios::binary);
        out.write(reinterpret_cast<const char*>(descriptors.data()),
                  static_cast<std::streamsize>(descriptors.size()));
    }
    std::filesystem::rename(attribute + ".new", attribute);

    {
        // current is set only once the descriptors are in place, so DeviceNode never names a
        // half-built device.
        std::lock_guard<std::mutex> lock(mutex);
        nodes.push_back(node);
        current = node;
    }
    // Sent once the node is published and its descriptors are complete.
    umockdev_testbed_uevent(testbed, node->syspath.c_str(), "add");
}

// Taking current makes later DeviceNode calls return empty, while the node stays in nodes. Marking
// it gone first makes its handler refuse new work and its readers stop before the device and its
// file disappear.
void UsbDevfsBridge::State::Detach() {
    std::shared_ptr<DevfsNode> node;
    {
        std::lock_guard<std::mutex> lock(mutex);
        node.swap(current);
    }
    if (!node) return;
    {
        std::lock_guard<std::mutex> lock(node->mutex);
        node->gone = true;
    }
    umockdev_testbed_uevent(testbed, node->syspath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed, node->syspath.c_str());
    std::error_code ignored;
    // Errors removing the node file are ignored.
    std::filesystem::remove(RootDir() + node->devnode, ignored);
}

// Handles one event at a time with the lock released, so the sink can keep queuing while Attach or
// Detach calls umockdev. It returns only when stop is set and the queue is empty, so events queued
// before the destructor are still handled.
void UsbDevfsBridge::State::Run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        cv.wait(lock, [this] { return stop || !events.empty(); });
        if (events.empty()) return;
        const UsbDeviceEvent e = events.front();
        events.pop_front();
        lock.unlock();
        if (e.code == USB_EVENT_DEVICEREMOVECOMPLETE)
            Detach();
        else if (e.code == USB_EVENT_DEVICEARRIVAL)
            Attach();
        lock.lock();
    }
}

bool UsbDevfsBridge::Available() {
    // umockdev_in_mock_environment() is true only once a test bed exists.
    const char* preload = std::getenv("LD_PRELOAD");
    // The umockdev preload library has to be in LD_PRELOAD for the ioctl emulation to reach a test
    // bed.
    return preload && std::strstr(preload, "libumockdev-preload");
}

void UsbDevfsBridge::KeepTemporaryFolder() { g_get_tmp_dir(); }

// The first Attach runs before the event sink is installed, so the sensor present at construction
// is enumerated once without an event. The sink keeps a raw State pointer, and the destructor
// removes the sink first.
UsbDevfsBridge::UsbDevfsBridge(std::shared_ptr<SimSensor> sensor) : m_state(std::make_shared<State>()) {
    m_state->sensor = std::move(sensor);
    m_state->testbed = umockdev_testbed_new();
    m_state->Attach();
    State* state = m_state.get();
    m_state->sensor->SetEventSink([state](const UsbDeviceEvent& e) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->events.push_back(e);
        // Only arrivals and removals are counted; other event codes are still queued, but Run acts
        // on none of them.
        if (e.code == USB_EVENT_DEVICEARRIVAL || e.code == USB_EVENT_DEVICEREMOVECOMPLETE) ++state->changes;
        state->cv.notify_all();
    });
    m_state->hotplug = std::thread([state] { state->Run(); });
}

// Order matters. The sink is removed so no new events arrive, and the hotplug thread drains the
// queue and exits. Each node is then marked gone so its readers stop at their next slice, and its
// handler is detached. Its readers are joined outside the node mutex, which their Finish needs.
// The handler is unreferenced, and the test bed is released last.
UsbDevfsBridge::~UsbDevfsBridge() {
    m_state->sensor->SetEventSink(nullptr);
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->stop = true;
        m_state->cv.notify_all();
    }
    m_state->hotplug.join();
    for (auto& node : m_state->nodes) {
        {
            std::lock_guard<std::mutex> lock(node->mutex);
            node->gone = true;
        }
        umockdev_testbed_detach_ioctl(m_state->testbed, node->devnode.c_str(), nullptr);
        std::vector<std::pair<std::shared_ptr<Urb>, std::thread>> readers;
        {
            std::lock_guard<std::mutex> lock(node->mutex);
            readers.swap(node->readers);
        }
        for (auto& r : readers) r.second.join();
        g_object_unref(node->handler);
    }
    g_object_unref(m_state->testbed);
}

// Empty while no sensor is attached.
std::string UsbDevfsBridge::DeviceNode() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->current ? m_state->current->devnode : std::string();
}

int UsbDevfsBridge::Changes() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->changes;
}

int UsbDevfsBridge::Enumerations() const {
    std::lock_guard<std::mutex> lock(m_state->mutex);
    return m_state->enumerations;
}

// Sets the permission bits of the current node's file under the test bed root, for example 0600.
void UsbDevfsBridge::SetNodeMode(unsigned mode) {
    std::filesystem::permissions(m_state->RootDir() + DeviceNode(),
                                 static_cast<std::filesystem::perms>(mode));
}
