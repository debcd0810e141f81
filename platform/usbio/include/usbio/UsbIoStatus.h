#pragma once
// Status codes of the USB layer. Every operation answers one of these; the
// texts are what the console shows in its "Error in %s; %s" reports.
#include <cstdint>
#include <string>

using UsbStatus = std::uint32_t;

constexpr UsbStatus USBIO_ERR_SUCCESS = 0x00000000u;
// Errors reported by the device or the bus.
constexpr UsbStatus USBIO_ERR_CRC = 0xE0000001u;
constexpr UsbStatus USBIO_ERR_STALL = 0xE0000004u;
constexpr UsbStatus USBIO_ERR_DEV_NOT_RESPONDING = 0xE0000005u;
constexpr UsbStatus USBIO_ERR_DATA_OVERRUN = 0xE0000008u;
// Errors of the host side.
constexpr UsbStatus USBIO_ERR_FAILED = 0xE0001000u;
constexpr UsbStatus USBIO_ERR_INVALID_PARAMETER = 0xE0001002u;
constexpr UsbStatus USBIO_ERR_DEVICE_NOT_OPEN = 0xE0001003u;
constexpr UsbStatus USBIO_ERR_PIPE_NOT_BOUND = 0xE0001004u;
constexpr UsbStatus USBIO_ERR_ALREADY_BOUND = 0xE0001005u;
constexpr UsbStatus USBIO_ERR_NOT_CONFIGURED = 0xE0001006u;
constexpr UsbStatus USBIO_ERR_ENDPOINT_NOT_FOUND = 0xE0001007u;
constexpr UsbStatus USBIO_ERR_NO_MEMORY = 0xE0001008u;
constexpr UsbStatus USBIO_ERR_TIMEOUT = 0xE0001009u;
constexpr UsbStatus USBIO_ERR_BUFFER_TOO_SMALL = 0xE000100Au;
constexpr UsbStatus USBIO_ERR_NOT_SUPPORTED = 0xE000100Bu;
constexpr UsbStatus USBIO_ERR_BUFFERS_IN_USE = 0xE000100Cu;
constexpr UsbStatus USBIO_ERR_DEVICE_NOT_FOUND = 0xE0001010u;
constexpr UsbStatus USBIO_ERR_ACCESS_DENIED = 0xE0001011u;
constexpr UsbStatus USBIO_ERR_DEVICE_BUSY = 0xE0001012u;
constexpr UsbStatus USBIO_ERR_DEVICE_GONE = 0xE0001013u;
constexpr UsbStatus USBIO_ERR_IO = 0xE0001014u;
constexpr UsbStatus USBIO_ERR_THREAD_NOT_STARTED = 0xE0001015u;
// A request ended because its pipe was aborted, the configuration changed or
// the device went away; expected while pipes are shut down.
constexpr UsbStatus USBIO_ERR_CANCELED = 0xE0010000u;

// The text of a status code (never empty; unknown codes get a generic text).
std::string UsbStatusText(UsbStatus status);
