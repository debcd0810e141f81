#pragma once
// What the firmware header check needs of the sensor link: the USB identity
// of the current sensor and vendor IN requests.

#include <cstdint>
#include <string>

class CFlashDeviceLink {
public:
    virtual ~CFlashDeviceLink() = default;
    virtual std::string GetManufacturer() const = 0;
    virtual std::string GetProduct() const = 0;
    virtual std::string GetSerial() const = 0;
    // From the sensor's device descriptor.
    virtual std::uint16_t GetVendorId() const = 0;
    virtual std::uint16_t GetProductId() const = 0;
    // Vendor IN request (value 0) reading up to length bytes; true on success.
    virtual bool VendorInRequest(std::uint8_t* buffer, std::uint32_t length, int request, int index) = 0;
};
