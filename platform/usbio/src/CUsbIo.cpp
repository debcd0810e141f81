/*
 * Implements CUsbIo on top of the backend chosen at the time of each call. A device list snapshots
 * the sensor paths along with the backend that found them. Open turns a position in that list into
 * a shared device object and keeps the backend alive next to it. Each later call first checks that
 * a device is open, then turns the layer's records into backend terms: interface selections for
 * SetConfiguration and a control setup for class or vendor requests. Configuration info is rebuilt
 * by walking the device's raw configuration descriptor block.
 */
#include "usbio/CUsbIo.h"

#include <algorithm>
#include <cstring>

namespace {
// Time limit for each class or vendor control request.
constexpr std::uint32_t kControlTimeoutMs = 2000;

// Only the sensor class is known to the layer; any other string, or null, makes CreateDeviceList
// answer null and Open answer an invalid parameter.
bool IsSensorClass(const char* interfaceClass) {
    return interfaceClass != nullptr && std::strcmp(interfaceClass, kSensorInterfaceClass) == 0;
}
}  // namespace

// During destruction the overrides of derived classes no longer run, so this call releases only
// the base members.
CUsbIo::~CUsbIo() { CUsbIo::Close(); }

// The list keeps the backend that enumerated it, so a later Open uses that same backend even if
// SetUsbBackend has since changed the current one. An empty path list is still a non-null list.
HDEVINFO CUsbIo::CreateDeviceList(const char* interfaceClass) {
    if (!IsSensorClass(interfaceClass)) return nullptr;
    auto backend = CurrentUsbBackend();
    if (!backend) return nullptr;
    auto list = std::make_shared<UsbDeviceListData>();
    list->backend = backend;
    list->paths = backend->EnumerateSensors();
    return list;
}

// Clears only the caller's handle; devices already opened from the list hold their own backend
// reference.
void CUsbIo::DestroyDeviceList(HDEVINFO& list) { list.reset(); }

UsbStatus CUsbIo::Open(int deviceNumber, const HDEVINFO& list, const char* interfaceClass) {
    if (!list || !IsSensorClass(interfaceClass)) return USBIO_ERR_INVALID_PARAMETER;
    if (IsOpen()) return USBIO_ERR_ALREADY_BOUND;
    // A device number is a position in the snapshot. A sensor unplugged after the list was made
    // keeps its position, and OpenDevice then reports the failure.
    if (deviceNumber < 0 || static_cast<std::size_t>(deviceNumber) >= list->paths.size())
        return USBIO_ERR_DEVICE_NOT_FOUND;
    UsbStatus status = USBIO_ERR_SUCCESS;
    auto device = list->backend->OpenDevice(list->paths[static_cast<std::size_t>(deviceNumber)], status);
    // A backend that answers null without setting a status still yields DEVICE_NOT_FOUND, so a
    // missing device is never reported as success.
    if (!device) return status == USBIO_ERR_SUCCESS ? USBIO_ERR_DEVICE_NOT_FOUND : status;
    m_device = std::move(device);
    m_backend = list->backend;
    m_path = m_device->Path();
    return USBIO_ERR_SUCCESS;
}

// The device is released before the backend, the same order as member destruction, so the backend
// outlives the device object it made.
void CUsbIo::Close() {
    m_device.reset();
    m_backend.reset();
    m_path.clear();
}

UsbStatus CUsbIo::GetDeviceDescriptor(USB_DEVICE_DESCRIPTOR* descriptor) {
    if (!m_device) return USBIO_ERR_DEVICE_NOT_OPEN;
    if (!descriptor) return USBIO_ERR_INVALID_PARAMETER;
    // Reads into a local buffer first, so a short read (fewer than 18 bytes) fails with
    // USBIO_ERR_IO and leaves the caller's descriptor untouched.
    std::uint8_t bytes[sizeof(USB_DEVICE_DESCRIPTOR)] = {};
    std::uint32_t len = sizeof bytes;
    const UsbStatus status = m_device->GetDescriptor(USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, bytes, len);
    if (status != USBIO_ERR_SUCCESS) return status;
    if (len < sizeof bytes) return USBIO_ERR_IO;
    std::memcpy(descriptor, bytes, sizeof bytes);
    return USBIO_ERR_SUCCESS;
}

UsbStatus CUsbIo::GetConfigurationDescriptor(void* buffer, std::uint32_t& size, std::uint8_t index) {
    if (!m_device) return USBIO_ERR_DEVICE_NOT_OPEN;
    if (!buffer) return USBIO_ERR_INVALID_PARAMETER;
    return m_device->GetDescriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, index, 0,
                                   static_cast<std::uint8_t*>(buffer), size);
}

UsbStatus CUsbIo::GetStringDescriptor(void* buffer, std::uint32_t& size, std::uint8_t index,
                                      std::uint16_t languageId) {
    if (!m_device) return USBIO_ERR_DEVICE_NOT_OPEN;
    if (!buffer) return USBIO_ERR_INVALID_PARAMETER;
    return m_device->GetDescriptor(USB_STRING_DESCRIPTOR_TYPE, index, languageId,
                                   static_cast<std::uint8_t*>(buffer), size);
}

UsbStatus CUsbIo::GetDriverInfo(USBIO_DRIVER_INFO* info) {
    if (!m_device || !m_backend) return USBIO_ERR_DEVICE_NOT_OPEN;
    if (!info) return USBIO_ERR_INVALID_PARAMETER;
    const UsbDriverVersion version = m_backend->DriverVersion();
    info->APIVersion = version.apiVersion;
    info->DriverVersion = version.driverVersion;
    info->DriverBuildNumber = version.buildNumber;
    info->Flags = 0;
    return USBIO_ERR_SUCCESS;
}

UsbStatus CUsbIo::GetConfigurationInfo(USBIO_CONFIGURATION_INFO* info) {
    if (!m_device) return USBIO_ERR_DEVICE_NOT_OPEN;
    if (!info) return USBIO_ERR_INVALID_PARAMETER;
    const int index = m_device->ConfigurationIndex();
    // An unconfigured device reports success with an all-zero record: no interfaces and no pipes.
    if (index < 0) {
        std::memset(info, 0, sizeof *info);
        return USBIO_ERR_SUCCESS;
    }
    // The descriptor block is at most 64 KiB (its total length is 16 bits).
    std::vector<std::uint8_t> block(65535);
    std::uint32_t len = static_cast<std::uint32_t>(block.size());
    const UsbStatus status = m_device->GetDescriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE,
                                                     static_cast<std::uint8_t>(index), 0, block.data(), len);
    if (status != USBIO_ERR_SUCCESS) return status;
    *info = SynthesizeConfigurationInfo(block.data(), len, m_device->ConfiguredInterfaces());
    return USBIO_ERR_SUCCESS;
}

UsbStatus CUsbIo::SetConfiguration(const USBIO_SET_CONFIGURATION* request) {
    if (!m_device) return USBIO_ERR_DEVICE_NOT_OPEN;
    if (!request || request->NbOfInterfaces > USBIO_MAX_INTERFACES) return USBIO_ERR_INVALID_PARAMETER;
    std::vector<UsbInterfaceSelection> interfaces;
    // All entries are checked before the device is called, so one out-of-range entry rejects the
    // whole request and nothing partial reaches the device.
    for (std::uint16_t i = 0; i < request->NbOfInterfaces; ++i) {
        const USBIO_INTERFACE_SETTING& s = request->InterfaceList[i];
        if (s.InterfaceIndex > 0xFF || s.AlternateSettingIndex > 0xFF) return USBIO_ERR_INVALID_PARAMETER;
        interfaces.push_back({static_cast<std::uint8_t>(s.InterfaceIndex),
                              static_cast<std::uint8_t>(s.AlternateSettingIndex), s.MaximumTransferSize});
    }
    if (request->ConfigurationIndex > 0xFF) return USBIO_ERR_INVALID_PARAMETER;
    return m_device->SetConfiguration(static_cast<std::uint8_t>(request->ConfigurationIndex), interfaces);
}

UsbStatus CUsbIo::UnconfigureDevice() {
    if (!m_device) return USBIO_ERR_DEVICE_NOT_OPEN;
    return m_device->Unconfigure();
}

UsbStatus CUsbIo::ResetDevice() {
    if (!m_device) return USBIO_ERR_DEVICE_NOT_OPEN;
    return m_device->Reset();
}

UsbStatus CUsbIo::VendorRequest(bool in, void* buffer, std::uint32_t& size,
                                const USBIO_CLASS_OR_VENDOR_REQUEST* request) {
    if (!m_device) return USBIO_ERR_DEVICE_NOT_OPEN;
    // The limit is 0xFFFF because a control transfer's length field is 16 bits. A size of 0 with a
    // null buffer is allowed and means no data stage.
    if (!request || (size > 0 && !buffer) || size > 0xFFFF) return USBIO_ERR_INVALID_PARAMETER;
    if (request->Type != RequestTypeClass && request->Type != RequestTypeVendor)
        return USBIO_ERR_INVALID_PARAMETER;
    if (request->Recipient < RecipientDevice || request->Recipient > RecipientOther)
        return USBIO_ERR_INVALID_PARAMETER;
    UsbControlSetup setup;
    // Example: an IN vendor request to an interface gives 0x80 | (2 << 5) | 1 = 0xC1.
    setup.bmRequestType =
        static_cast<std::uint8_t>((in ? 0x80 : 0x00) | (request->Type << 5) | request->Recipient);
    setup.bRequest = request->Request;
    setup.wValue = request->Value;
    setup.wIndex = request->Index;
    // A reply shorter than asked for is handed on as it came; size tells its length.
    return m_device->ControlTransfer(setup, static_cast<std::uint8_t*>(buffer), size, kControlTimeoutMs);
}

UsbStatus CUsbIo::ClassOrVendorInRequest(void* buffer, std::uint32_t& size,
                                         const USBIO_CLASS_OR_VENDOR_REQUEST* request) {
    return VendorRequest(true, buffer, size, request);
}

UsbStatus CUsbIo::ClassOrVendorOutRequest(const void* buffer, std::uint32_t& size,
                                          const USBIO_CLASS_OR_VENDOR_REQUEST* request) {
    // Under the IUsbDevice contract, an OUT transfer sends the len bytes in data, so the const
    // buffer is passed on as the data to send.
    return VendorRequest(false, const_cast<void*>(buffer), size, request);
}

// The text is cut to bufferSize − 1 characters plus a NUL; with a 5-byte buffer, a 20-character
// text yields its first 4 characters. A null buffer or a size of 0 is returned without being
// written.
char* CUsbIo::GetErrorText(char* buffer, std::uint32_t bufferSize, UsbStatus status) {
    if (!buffer || bufferSize == 0) return buffer;
    const std::string text = UsbStatusText(status);
    const std::size_t n = std::min<std::size_t>(text.size(), bufferSize - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return buffer;
}

// Answers 0 when there is no backend or the handler is empty; otherwise the id comes from the
// backend that is current now.
int CUsbIo::RegisterDeviceNotification(IUsbBackend::EventHandler handler) {
    auto backend = CurrentUsbBackend();
    if (!backend || !handler) return 0;
    return backend->Subscribe(std::move(handler));
}

void CUsbIo::UnregisterDeviceNotification(int id) {
    // 0 is the failure id from registration, so there is nothing to undo.
    if (id == 0) return;
    if (auto backend = CurrentUsbBackend()) backend->Unsubscribe(id);
}

USBIO_CONFIGURATION_INFO SynthesizeConfigurationInfo(const std::uint8_t* d, std::uint32_t length,
                                                     const std::vector<UsbInterfaceSelection>& configured) {
    USBIO_CONFIGURATION_INFO info;
    std::memset(&info, 0, sizeof info);
    // The first selection with that interface number is used.
    auto find = [&](std::uint8_t number) -> const UsbInterfaceSelection* {
        for (const auto& s : configured)
            if (s.interfaceNumber == number) return &s;
        return nullptr;
    };
    const UsbInterfaceSelection* current = nullptr;
    USBIO_INTERFACE_CONFIGURATION_INFO* currentInfo = nullptr;
    std::uint32_t pos = 0;
    // A null block gives an all-zero record. Each descriptor needs at least its two header bytes:
    // its length and its type.
    while (d && pos + 2 <= length) {
        const std::uint8_t len = d[pos];
        const std::uint8_t type = d[pos + 1];
        // A length below 2 would stop pos from advancing and loop forever, and a length that runs
        // past the end would read beyond the block.
        if (len < 2 || pos + len > length) break;  // a broken block ends the walk
        // Only the alternate setting that was configured is listed. For example, with interface 0
        // set to alternate 1, the alternate-0 descriptor clears current so its endpoints are
        // skipped, and the alternate-1 descriptor is recorded.
        if (type == USB_INTERFACE_DESCRIPTOR_TYPE && len >= 9) {
            const UsbInterfaceSelection* sel = find(d[pos + 2]);
            current = (sel && sel->alternateSetting == d[pos + 3]) ? sel : nullptr;
            // Cleared even when the 32-interface cap is reached, so the endpoints of an interface
            // left out are not counted either.
            currentInfo = nullptr;
            if (current && info.NbOfInterfaces < USBIO_MAX_INTERFACES) {
                currentInfo = &info.InterfaceInfo[info.NbOfInterfaces++];
                currentInfo->InterfaceNumber = d[pos + 2];
                currentInfo->AlternateSetting = d[pos + 3];
                currentInfo->Class = d[pos + 5];
                currentInfo->SubClass = d[pos + 6];
                currentInfo->Protocol = d[pos + 7];
            }
        } else if (type == USB_ENDPOINT_DESCRIPTOR_TYPE && len >= 7 && currentInfo &&
                   info.NbOfPipes < USBIO_MAX_PIPES) {
            // Endpoint bytes: 2 is the address, 3 the attributes, 4–5 the little-endian maximum
            // packet size (0x40, 0x00 gives 64), and 6 the interval.
            USBIO_PIPE_CONFIGURATION_INFO& pipe = info.PipeInfo[info.NbOfPipes++];
            pipe.EndpointAddress = d[pos + 2];
            pipe.PipeType = d[pos + 3] & 0x03;
            pipe.MaximumPacketSize = static_cast<std::uint16_t>(d[pos + 4] | (d[pos + 5] << 8));
            pipe.Interval = d[pos + 6];
            // The transfer size comes from the caller's selection, not from the descriptor.
            pipe.MaximumTransferSize = current->maximumTransferSize;
            pipe.InterfaceNumber = currentInfo->InterfaceNumber;
            ++currentInfo->NumberOfPipes;
        }
        // Descriptors of other types, such as class-specific ones, are skipped using their own
        // length.
        pos += len;
    }
    return info;
}
