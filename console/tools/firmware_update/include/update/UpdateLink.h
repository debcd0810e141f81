#pragma once
// What the firmware update and the debug window ask of the sensor link
// besides CUsbLayer's own operations: vendor requests through a seam (so a
// test can change what a sensor answers), and the header check's view of the
// link.
#include <cstdint>

#include "firmware/FlashDeviceLink.h"

class CUsbLayer;

class CUpdateRequests {
public:
    virtual ~CUpdateRequests() = default;
    virtual bool In(void* buffer, int length, int request, int index) = 0;
    virtual bool Out(int request, int index, int value) = 0;
};

// The link's own vendor requests.
class CUsbUpdateRequests : public CUpdateRequests {
public:
    explicit CUsbUpdateRequests(CUsbLayer& link) : m_link(link) {}
    bool In(void* buffer, int length, int request, int index) override;
    bool Out(int request, int index, int value) override;

private:
    CUsbLayer& m_link;
};

// The current sensor's identity from the link, vendor IN requests through
// the seam.
class CUpdateDeviceLink : public CFlashDeviceLink {
public:
    CUpdateDeviceLink(CUsbLayer& link, CUpdateRequests& requests) : m_link(link), m_requests(&requests) {}
    void SetRequests(CUpdateRequests& requests) { m_requests = &requests; }
    std::string GetManufacturer() const override;
    std::string GetProduct() const override;
    std::string GetSerial() const override;
    std::uint16_t GetVendorId() const override;
    std::uint16_t GetProductId() const override;
    bool VendorInRequest(std::uint8_t* buffer, std::uint32_t length, int request, int index) override;

private:
    CUsbLayer& m_link;
    CUpdateRequests* m_requests;
};
