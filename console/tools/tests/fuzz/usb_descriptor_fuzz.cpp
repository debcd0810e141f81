// A device whose descriptors, strings and request replies are arbitrary
// bytes: the link's scan, string decoding and configuration walk, and the
// debug window's descriptor dumps must take whatever a device sends.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CUsbLayer.h"
#include "MessageBox.h"
#include "update/DebugCommands.h"
#include "usbio/CUsbIo.h"
#include "usbio/UsbBackend.h"

namespace {

// The raw answers of the fuzzed device. The backend holds one instance that each input overwrites.
struct DeviceBytes {
    std::string device, configuration, reply;
    std::vector<std::string> strings;
};

class FuzzedDevice : public IUsbDevice {
public:
    // Holds a reference, so an open device answers with the backend's current bytes, and the
    // backend must outlive it.
    explicit FuzzedDevice(const DeviceBytes& bytes) : m_bytes(bytes) {}
    std::string Path() const override { return "fuzz:0"; }
    UsbStatus GetDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t, std::uint8_t* buffer,
                            std::uint32_t& len) override {
        const std::string* source = nullptr;
        if (type == USB_DEVICE_DESCRIPTOR_TYPE) source = &m_bytes.device;
        if (type == USB_CONFIGURATION_DESCRIPTOR_TYPE) source = &m_bytes.configuration;
        // The string index wraps: index 6 with 4 strings gives strings[2]. With no strings, string
        // requests stall like unknown types.
        if (type == USB_STRING_DESCRIPTOR_TYPE && !m_bytes.strings.empty())
            source = &m_bytes.strings[index % m_bytes.strings.size()];
        if (!source) {
            len = 0;
            return USBIO_ERR_STALL;
        }
        return Copy(*source, buffer, len);
    }
    UsbStatus SetConfiguration(std::uint8_t index,
                               const std::vector<UsbInterfaceSelection>& interfaces) override {
        m_configuration = index;
        m_interfaces = interfaces;
        return USBIO_ERR_SUCCESS;
    }
    UsbStatus Unconfigure() override {
        m_configuration = -1;
        m_interfaces.clear();
        return USBIO_ERR_SUCCESS;
    }
    int ConfigurationIndex() const override { return m_configuration; }
    std::vector<UsbInterfaceSelection> ConfiguredInterfaces() const override { return m_interfaces; }
    UsbStatus Reset() override { return USBIO_ERR_SUCCESS; }
    UsbStatus ControlTransfer(const UsbControlSetup& setup, std::uint8_t* data, std::uint32_t& len,
                              std::uint32_t) override {
        // Bit 7 of bmRequestType clear means host-to-device; such requests succeed without reading
        // data, and every device-to-host request gets the same reply bytes.
        if ((setup.bmRequestType & 0x80) == 0) return USBIO_ERR_SUCCESS;
        return Copy(m_bytes.reply, data, len);
    }
    UsbStatus BulkTransfer(std::uint8_t, std::uint8_t*, std::uint32_t& len, std::uint32_t) override {
        len = 0;
        // Bulk transfers never move data, so any code that waits on them sees only timeouts.
        return USBIO_ERR_TIMEOUT;
    }
    UsbStatus AbortPipe(std::uint8_t) override { return USBIO_ERR_SUCCESS; }

private:
    static UsbStatus Copy(const std::string& source, std::uint8_t* buffer, std::uint32_t& len) {
        // Copies no more than the caller's len and reports the count in len: an 18-byte buffer and
        // a 64-byte source give 18 bytes. An empty source succeeds with len 0.
        len = std::min<std::uint32_t>(len, static_cast<std::uint32_t>(source.size()));
        if (len > 0) std::memcpy(buffer, source.data(), len);
        return USBIO_ERR_SUCCESS;
    }
    const DeviceBytes& m_bytes;
    int m_configuration = -1;
    std::vector<UsbInterfaceSelection> m_interfaces;
};

class FuzzedBackend : public IUsbBackend {
public:
    DeviceBytes bytes;
    std::string Name() const override { return "fuzz"; }
    // Always reports one device at "fuzz:0"; Subscribe ignores the handler, so no device events
    // ever arrive.
    std::vector<std::string> EnumerateSensors() override { return {"fuzz:0"}; }
    std::shared_ptr<IUsbDevice> OpenDevice(const std::string&, UsbStatus& status) override {
        status = USBIO_ERR_SUCCESS;
        return std::make_shared<FuzzedDevice>(bytes);
    }
    UsbDriverVersion DriverVersion() const override { return {}; }
    int Subscribe(EventHandler) override { return 1; }
    void Unsubscribe(int) override {}
};

class SilentBox : public CMessageBox {
public:
    MbResult Show(const std::string&, const std::string&, MbButtons, MbIcon) override { return MbResult::Ok; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The backend is installed once for the process; later inputs only replace its bytes.
    static const auto backend = [] {
        auto made = std::make_shared<FuzzedBackend>();
        SetUsbBackend(made);
        return made;
    }();
    FuzzedDataProvider input(data, size);
    DeviceBytes& bytes = backend->bytes;
    // The input is consumed in a fixed order: the device bytes, the configuration, the reply and 0
    // to 4 strings, and the leftover bytes feed the raw dumps.
    bytes.device = input.ConsumeRandomLengthString(64);
    bytes.configuration = input.ConsumeRandomLengthString(4096);
    bytes.reply = input.ConsumeRandomLengthString(64);
    bytes.strings.clear();
    const int strings = input.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < strings; ++i) bytes.strings.push_back(input.ConsumeRandomLengthString(300));
    const std::string raw = input.ConsumeRemainingBytesAsString();

    CUsbLayer link(nullptr);
    SilentBox box;
    std::string pane;
    CDebugCommands commands(
        link, nullptr, [&](const std::string& text) { pane += text; }, &box);
    // The device path runs only when the scan finds a device; the dumps below run on every input,
    // whatever the scan found.
    if (link.Scan(false) > 0) {
        link.OpenConfigured(-1);
        link.LogDeviceDescriptor();
        for (int id : {DebugCommand::kDeviceDescriptor, DebugCommand::kConfigurationDescriptor,
                       DebugCommand::kPipeInfo, DebugCommand::kTryStringDescriptor,
                       DebugCommand::kHardwareVersion, DebugCommand::kDownloadStatus})
            commands.Execute(id);
        link.QueryDeviceMode();
        link.CloseDevice(true);
    }
    commands.DumpDescriptors(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size());
    // The leftover bytes are also turned into configuration info together with the three listed
    // entries, and that result is dumped.
    const auto info = SynthesizeConfigurationInfo(reinterpret_cast<const std::uint8_t*>(raw.data()),
                                                  static_cast<std::uint32_t>(raw.size()),
                                                  {{0, 0, 4096}, {1, 0, 64}, {2, 1, 512}});
    commands.DumpConfigurationInfo(info);
    link.ClearLogText();
    return 0;
}
