/*
 * Reads string descriptor `index` in language 0x0409 as UTF-16LE and narrows it to chars, with '?'
 * for any unit above 0xFF. Index 0, a failed read or a reply under two bytes gives an empty
 * string.
 */
#include <algorithm>

#include "usbio/UsbBackend.h"

std::string ReadStringDescriptor(IUsbDevice& device, std::uint8_t index) {
    if (index == 0) return {};
    std::uint8_t buffer[256];
    std::uint32_t len = sizeof buffer;
    if (device.GetDescriptor(USB_STRING_DESCRIPTOR_TYPE, index, 0x0409, buffer, len) != USBIO_ERR_SUCCESS ||
        len < 2)
        return {};
    std::string text;
    // The loop starts after the two header bytes and stops at the shorter of the bytes read and
    // the length byte buffer[0]; an odd trailing byte is dropped.
    for (std::uint32_t i = 2; i + 1 < std::min<std::uint32_t>(len, buffer[0]); i += 2) {
        const unsigned unit = buffer[i] | (buffer[i + 1] << 8);
        text += unit < 0x100 ? static_cast<char>(unit) : '?';
    }
    return text;
}
