#pragma once
// What the USB layer needs of a USB stack: a list of attached sensors, one
// shared device object per sensor, and device-change events. Two stacks
// implement it: libusb-1.0 for real sensors and the simulated sensor.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "usbio/UsbIoStatus.h"
#include "usbio/UsbIoTypes.h"

struct UsbControlSetup {
    std::uint8_t bmRequestType = 0;  // bit 7 set: device to host
    std::uint8_t bRequest = 0;
    std::uint16_t wValue = 0;
    std::uint16_t wIndex = 0;
};

struct UsbInterfaceSelection {
    std::uint8_t interfaceNumber = 0;
    std::uint8_t alternateSetting = 0;
    std::uint32_t maximumTransferSize = 4096;
};

// One attached device, shared by every layer object that has it open. The
// configuration is the device's state, as in a driver.
class IUsbDevice {
public:
    virtual ~IUsbDevice() = default;
    virtual std::string Path() const = 0;
    // Reads a standard descriptor; len is the buffer size in and the byte count out.
    virtual UsbStatus GetDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t languageId,
                                    std::uint8_t* buffer, std::uint32_t& len) = 0;
    // configurationIndex is the position of the configuration descriptor (0 = first).
    virtual UsbStatus SetConfiguration(std::uint8_t configurationIndex,
                                       const std::vector<UsbInterfaceSelection>& interfaces) = 0;
    virtual UsbStatus Unconfigure() = 0;
    // -1 while the device is not configured.
    virtual int ConfigurationIndex() const = 0;
    virtual std::vector<UsbInterfaceSelection> ConfiguredInterfaces() const = 0;
    virtual UsbStatus Reset() = 0;
    // data holds len bytes out, or room for len bytes in; len is the count moved.
    virtual UsbStatus ControlTransfer(const UsbControlSetup& setup, std::uint8_t* data, std::uint32_t& len,
                                      std::uint32_t timeoutMs) = 0;
    // A bulk transfer on one endpoint (bit 7 = IN). USBIO_ERR_TIMEOUT with a
    // count of 0 means nothing moved within the time; a time of 0 sets no limit
    // (the transfer then ends with its data or by AbortPipe).
    virtual UsbStatus BulkTransfer(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t& len,
                                   std::uint32_t timeoutMs) = 0;
    // Ends the outstanding transfers of an endpoint with USBIO_ERR_CANCELED.
    virtual UsbStatus AbortPipe(std::uint8_t endpoint) = 0;
};

struct UsbDriverVersion {
    std::uint16_t driverVersion = 0;
    std::uint32_t buildNumber = 0;
    std::uint16_t apiVersion = USBIO_API_VERSION;
};

class IUsbBackend {
public:
    using EventHandler = std::function<void(const UsbDeviceEvent&)>;
    virtual ~IUsbBackend() = default;
    virtual std::string Name() const = 0;
    // Paths of the attached sensors, in a stable order.
    virtual std::vector<std::string> EnumerateSensors() = 0;
    virtual std::shared_ptr<IUsbDevice> OpenDevice(const std::string& path, UsbStatus& status) = 0;
    virtual UsbDriverVersion DriverVersion() const = 0;
    // Handlers run on a thread of the backend; they must not block on the GUI.
    virtual int Subscribe(EventHandler handler) = 0;
    // Once it returns, the handler is not running and is never called again.
    virtual void Unsubscribe(int id) = 0;
};

// The text of a device's string descriptor in US English, a character
// beyond one byte read as '?'; empty for index 0 or a failed read.
std::string ReadStringDescriptor(IUsbDevice& device, std::uint8_t index);

// The backend every program uses. The first call chooses it: the simulated
// sensor when ZUL_SIMULATED_SENSOR is set, else libusb-1.0.
std::shared_ptr<IUsbBackend> CurrentUsbBackend();
// Tests and tools install their own backend (null restores the automatic choice).
void SetUsbBackend(std::shared_ptr<IUsbBackend> backend);
// Why the automatic choice has no backend ("libusb could not be started:
// <reason>"), so that "no device" can name its cause; empty while it has one.
std::string UsbBackendFailure();
// How the automatic choice starts libusb; tests put a start that fails in its
// place (null restores the real one).
using UsbStackStarter = std::function<std::shared_ptr<IUsbBackend>(UsbStatus& status)>;
void SetUsbStackStarter(UsbStackStarter starter);
