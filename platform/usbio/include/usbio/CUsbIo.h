#pragma once
// Device access of the USB layer: device lists, opening a sensor,
// descriptors, configuration, vendor requests and device-change events.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usbio/UsbBackend.h"
#include "usbio/UsbIoStatus.h"
#include "usbio/UsbIoTypes.h"

// A snapshot of the sensors attached when it was made; device numbers are
// positions in it. Null stands for "no list".
struct UsbDeviceListData {
    std::shared_ptr<IUsbBackend> backend;
    std::vector<std::string> paths;
};
using HDEVINFO = std::shared_ptr<const UsbDeviceListData>;

class CUsbIo {
public:
    CUsbIo() = default;
    virtual ~CUsbIo();
    CUsbIo(const CUsbIo&) = delete;
    CUsbIo& operator=(const CUsbIo&) = delete;

    // Null when the class is unknown to the layer or the stack fails.
    static HDEVINFO CreateDeviceList(const char* interfaceClass = kSensorInterfaceClass);
    static void DestroyDeviceList(HDEVINFO& list);

    UsbStatus Open(int deviceNumber, const HDEVINFO& list,
                   const char* interfaceClass = kSensorInterfaceClass);
    virtual void Close();
    bool IsOpen() const { return m_device != nullptr; }
    const std::string& GetDevicePathName() const { return m_path; }

    UsbStatus GetDeviceDescriptor(USB_DEVICE_DESCRIPTOR* descriptor);
    UsbStatus GetConfigurationDescriptor(void* buffer, std::uint32_t& size, std::uint8_t index = 0);
    UsbStatus GetStringDescriptor(void* buffer, std::uint32_t& size, std::uint8_t index,
                                  std::uint16_t languageId = 0);
    UsbStatus GetDriverInfo(USBIO_DRIVER_INFO* info);
    UsbStatus GetConfigurationInfo(USBIO_CONFIGURATION_INFO* info);
    UsbStatus SetConfiguration(const USBIO_SET_CONFIGURATION* request);
    UsbStatus UnconfigureDevice();
    UsbStatus ResetDevice();
    UsbStatus ClassOrVendorInRequest(void* buffer, std::uint32_t& size,
                                     const USBIO_CLASS_OR_VENDOR_REQUEST* request);
    UsbStatus ClassOrVendorOutRequest(const void* buffer, std::uint32_t& size,
                                      const USBIO_CLASS_OR_VENDOR_REQUEST* request);

    // The text of a status code, cut to the buffer (always terminated).
    static char* GetErrorText(char* buffer, std::uint32_t bufferSize, UsbStatus status);

    // Device-change events of the sensors on the current backend; the handler
    // runs on a backend thread. Answers an id for Unregister (0 = failure).
    static int RegisterDeviceNotification(IUsbBackend::EventHandler handler);
    static void UnregisterDeviceNotification(int id);

protected:
    // The backend outlives the device object it made (members go in reverse).
    std::shared_ptr<IUsbBackend> m_backend;
    std::shared_ptr<IUsbDevice> m_device;
    std::string m_path;

private:
    UsbStatus VendorRequest(bool in, void* buffer, std::uint32_t& size,
                            const USBIO_CLASS_OR_VENDOR_REQUEST* request);
};

// Builds the configuration information of a configured device from its
// configuration descriptor block: the alternate settings chosen, their
// endpoints as pipes. At most 32 interfaces and 32 pipes are listed.
USBIO_CONFIGURATION_INFO SynthesizeConfigurationInfo(const std::uint8_t* descriptors, std::uint32_t length,
                                                     const std::vector<UsbInterfaceSelection>& configured);
