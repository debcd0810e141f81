#pragma once
// The libusb-1.0 backend: real sensors, found by vendor ID and the product
// IDs of their application and boot loader.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usbio/UsbBackend.h"

struct LibUsbConfig {
    static constexpr std::uint16_t kVendorId = 0x1BC7;
    std::uint16_t vendorId = kVendorId;
    // Application and boot-loader product IDs; empty = every product of the vendor.
    std::vector<std::uint16_t> productIds{0x0010, 0x0011};

    // ZUL_USB_PRODUCT_IDS: a list of product IDs ("0x0010,0x0011"), or "any".
    // A value that cannot be read keeps the defaults; error says why.
    static LibUsbConfig FromEnvironment(std::string* error = nullptr);
    bool Accepts(std::uint16_t vid, std::uint16_t pid) const;
};

// "any" gives an empty list; false on a malformed list (out is then untouched).
bool ParseProductIdList(const std::string& text, std::vector<std::uint16_t>& out);

// The path of a device: its usbfs node, "/dev/bus/usb/BBB/AAA".
std::string UsbDevicePathName(std::uint8_t busNumber, std::uint8_t deviceAddress);

enum class UsbTransferKind { Control, Bulk, Other };
// libusb error codes (LIBUSB_ERROR_*) and transfer states as the layer's codes.
UsbStatus MapLibusbError(int error, UsbTransferKind kind);
UsbStatus MapLibusbTransferStatus(int transferStatus);

// Null with a status when libusb cannot start.
std::shared_ptr<IUsbBackend> CreateLibUsbBackend(const LibUsbConfig& config, UsbStatus& status);
