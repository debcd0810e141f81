/*
 * Thin adapters over the USB layer for the updater. CUsbUpdateRequests passes vendor IN and OUT
 * requests straight to its link. CUpdateDeviceLink reads the device strings and ids from its link,
 * and sends its vendor IN requests through m_requests instead.
 */
#include "update/UpdateLink.h"

#include "CUsbLayer.h"

bool CUsbUpdateRequests::In(void* buffer, int length, int request, int index) {
    return m_link.VendorInRequest(buffer, length, request, index);
}

bool CUsbUpdateRequests::Out(int request, int index, int value) {
    return m_link.VendorOutRequest(request, index, value);
}

std::string CUpdateDeviceLink::GetManufacturer() const { return m_link.GetManufacturer(); }
std::string CUpdateDeviceLink::GetProduct() const { return m_link.GetProduct(); }
std::string CUpdateDeviceLink::GetSerial() const { return m_link.GetSerial(); }
// The vendor and product ids are read from the device descriptor on every call; nothing is cached
// here.
std::uint16_t CUpdateDeviceLink::GetVendorId() const { return m_link.GetDeviceDescriptor().idVendor; }
std::uint16_t CUpdateDeviceLink::GetProductId() const { return m_link.GetDeviceDescriptor().idProduct; }

bool CUpdateDeviceLink::VendorInRequest(std::uint8_t* buffer, std::uint32_t length, int request, int index) {
    // The unsigned length is cast to int because that is the type the request interface takes.
    return m_requests->In(buffer, static_cast<int>(length), request, index);
}
