/*
 * Plain records the layer exchanges with its callers: the standard USB descriptor layouts, packed
 * to their wire sizes, and the layer's own driver-info, configuration-info, set-configuration and
 * class-or-vendor request records. The static asserts pin each size, because CUsbIo copies raw
 * descriptor bytes straight into these structs. CUsbIo::SetConfiguration turns a set-configuration
 * record into backend interface selections. SynthesizeConfigurationInfo fills the
 * configuration-info record by walking a configuration descriptor block.
 */
#pragma once
// Records exchanged with the USB layer: standard descriptors and the layer's
// own driver, configuration and request records.
#include <cstdint>
#include <string>

constexpr std::uint8_t USB_DEVICE_DESCRIPTOR_TYPE = 1;
constexpr std::uint8_t USB_CONFIGURATION_DESCRIPTOR_TYPE = 2;
constexpr std::uint8_t USB_STRING_DESCRIPTOR_TYPE = 3;
constexpr std::uint8_t USB_INTERFACE_DESCRIPTOR_TYPE = 4;
constexpr std::uint8_t USB_ENDPOINT_DESCRIPTOR_TYPE = 5;

#pragma pack(push, 1)
// Packed to its 18 wire bytes so that GetDeviceDescriptor can memcpy the raw descriptor into it
// unchanged.
struct USB_DEVICE_DESCRIPTOR {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint16_t bcdUSB;
    std::uint8_t bDeviceClass;
    std::uint8_t bDeviceSubClass;
    std::uint8_t bDeviceProtocol;
    std::uint8_t bMaxPacketSize0;
    std::uint16_t idVendor;
    std::uint16_t idProduct;
    std::uint16_t bcdDevice;
    std::uint8_t iManufacturer;
    std::uint8_t iProduct;
    std::uint8_t iSerialNumber;
    std::uint8_t bNumConfigurations;
};
static_assert(sizeof(USB_DEVICE_DESCRIPTOR) == 18, "device descriptor is 18 bytes");

// Only the 9-byte header of a configuration descriptor block; wTotalLength counts the whole block,
// including the interface and endpoint descriptors that follow it.
struct USB_CONFIGURATION_DESCRIPTOR {
    std::uint8_t bLength;
    std::uint8_t bDescriptorType;
    std::uint16_t wTotalLength;
    std::uint8_t bNumInterfaces;
    std::uint8_t bConfigurationValue;
    std::uint8_t iConfiguration;
    std::uint8_t bmAttributes;
    std::uint8_t MaxPower;
};
static_assert(sizeof(USB_CONFIGURATION_DESCRIPTOR) == 9, "configuration descriptor is 9 bytes");
#pragma pack(pop)

// GetDriverInfo fills this from the backend's DriverVersion and always sets Flags to 0.
struct USBIO_DRIVER_INFO {
    std::uint16_t APIVersion;
    std::uint16_t DriverVersion;
    std::uint32_t DriverBuildNumber;
    std::uint32_t Flags;
};
static_assert(sizeof(USBIO_DRIVER_INFO) == 12, "driver info is 12 bytes");

// API version the console expects of the layer.
constexpr std::uint16_t USBIO_API_VERSION = 0x0141;

// SetConfiguration rejects more than 32 interfaces; SynthesizeConfigurationInfo stops listing
// entries once 32 interfaces or 32 pipes are filled.
constexpr int USBIO_MAX_INTERFACES = 32;
constexpr int USBIO_MAX_PIPES = 32;

// The values match the low two bits of an endpoint descriptor's bmAttributes, which
// SynthesizeConfigurationInfo stores directly as PipeType.
enum UsbPipeType : std::uint32_t {
    PipeTypeControl = 0,
    PipeTypeIsochronous = 1,
    PipeTypeBulk = 2,
    PipeTypeInterrupt = 3
};

// NumberOfPipes grows by one for each endpoint descriptor that follows this interface in the
// block.
struct USBIO_INTERFACE_CONFIGURATION_INFO {
    std::uint8_t InterfaceNumber;
    std::uint8_t AlternateSetting;
    std::uint8_t Class;
    std::uint8_t SubClass;
    std::uint8_t Protocol;
    std::uint8_t NumberOfPipes;
    std::uint8_t reserved1;
    std::uint8_t reserved2;
};
static_assert(sizeof(USBIO_INTERFACE_CONFIGURATION_INFO) == 8, "interface info is 8 bytes");

struct USBIO_PIPE_CONFIGURATION_INFO {
    std::uint32_t PipeType;
    std::uint32_t MaximumTransferSize;
    std::uint16_t MaximumPacketSize;
    std::uint8_t EndpointAddress;
    std::uint8_t Interval;
    std::uint8_t InterfaceNumber;
    std::uint8_t reserved1;
    std::uint8_t reserved2;
    std::uint8_t reserved3;
};
static_assert(sizeof(USBIO_PIPE_CONFIGURATION_INFO) == 16, "pipe info is 16 bytes");

// 776 bytes = 8 for the two counts + 32 × 8 for interface entries + 32 × 16 for pipe entries; only
// the first NbOfInterfaces and NbOfPipes entries are meaningful, and the rest stay zero.
struct USBIO_CONFIGURATION_INFO {
    std::uint32_t NbOfInterfaces;
    std::uint32_t NbOfPipes;
    USBIO_INTERFACE_CONFIGURATION_INFO InterfaceInfo[USBIO_MAX_INTERFACES];
    USBIO_PIPE_CONFIGURATION_INFO PipeInfo[USBIO_MAX_PIPES];
};
static_assert(sizeof(USBIO_CONFIGURATION_INFO) == 776, "configuration info is 776 bytes");

// Sixteen bits wide, but SetConfiguration rejects values above 0xFF; InterfaceIndex is passed on
// as the interface number.
struct USBIO_INTERFACE_SETTING {
    std::uint16_t InterfaceIndex;
    std::uint16_t AlternateSettingIndex;
    std::uint32_t MaximumTransferSize;
};

// ConfigurationIndex is the position of the configuration descriptor (0 = first); SetConfiguration
// also rejects values above 0xFF.
struct USBIO_SET_CONFIGURATION {
    std::uint16_t ConfigurationIndex;
    std::uint16_t NbOfInterfaces;
    USBIO_INTERFACE_SETTING InterfaceList[USBIO_MAX_INTERFACES];
};

// VendorRequest shifts Type into bits 5–6 of bmRequestType and puts Recipient in the low bits, so
// a vendor IN request to the device becomes 0x80 | 0x40 | 0 = 0xC0.
enum UsbRequestType : std::int32_t { RequestTypeClass = 1, RequestTypeVendor = 2 };
enum UsbRequestRecipient : std::int32_t {
    RecipientDevice = 0,
    RecipientInterface = 1,
    RecipientEndpoint = 2,
    RecipientOther = 3
};

// Flag of a request record: a transfer shorter than asked for is not an error.
constexpr std::uint32_t USBIO_SHORT_TRANSFER_OK = 0x00010000u;

// VendorRequest accepts only Class or Vendor as Type and only Recipient values 0 to 3, and copies
// Request, Value and Index into the control setup.
struct USBIO_CLASS_OR_VENDOR_REQUEST {
    std::uint32_t Flags;
    std::int32_t Type;
    std::int32_t Recipient;
    std::uint8_t RequestTypeReservedBits;
    std::uint8_t Request;
    std::uint16_t Value;
    std::uint16_t Index;
};

// The device interface class of the sensors; a device list is made for one class.
constexpr const char* kSensorInterfaceClass = "{5D1E7A42-3B8C-4F09-9A6E-2C47B81D0E35}";

// Device-change events, numbered as the console's notifications expect.
enum UsbDeviceEventCode : std::uint32_t {
    USB_EVENT_DEVNODES_CHANGED = 0x0007,
    USB_EVENT_DEVICEARRIVAL = 0x8000,
    USB_EVENT_DEVICEREMOVECOMPLETE = 0x8004
};

struct UsbDeviceEvent {
    std::uint32_t code = 0;
    std::string devicePath;  // empty for DEVNODES_CHANGED
};
