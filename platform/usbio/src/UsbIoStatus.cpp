/*
 * Turns a USB layer status into an English sentence, as CurrentUsbBackend does for its failure
 * text. Each listed code has a fixed text, and any other value is printed in hexadecimal, so no
 * status ever comes back empty.
 */
#include "usbio/UsbIoStatus.h"

#include <cstdio>

std::string UsbStatusText(UsbStatus status) {
    switch (status) {
    case USBIO_ERR_SUCCESS:
        return "The operation completed successfully.";
    case USBIO_ERR_CRC:
        return "CRC error on the bus.";
    case USBIO_ERR_STALL:
        return "The device stalled the request.";
    case USBIO_ERR_DEV_NOT_RESPONDING:
        return "The device is not responding.";
    case USBIO_ERR_DATA_OVERRUN:
        return "The device sent more data than requested.";
    case USBIO_ERR_FAILED:
        return "The operation failed.";
    case USBIO_ERR_INVALID_PARAMETER:
        return "Invalid parameter.";
    case USBIO_ERR_DEVICE_NOT_OPEN:
        return "The device is not open.";
    case USBIO_ERR_PIPE_NOT_BOUND:
        return "The pipe is not bound to an endpoint.";
    case USBIO_ERR_ALREADY_BOUND:
        return "The pipe is already bound.";
    case USBIO_ERR_NOT_CONFIGURED:
        return "The device is not configured.";
    case USBIO_ERR_ENDPOINT_NOT_FOUND:
        return "The current configuration has no pipe with this endpoint address.";
    case USBIO_ERR_NO_MEMORY:
        return "Out of memory.";
    case USBIO_ERR_TIMEOUT:
        return "The request timed out.";
    case USBIO_ERR_BUFFER_TOO_SMALL:
        return "The buffer is too small.";
    case USBIO_ERR_NOT_SUPPORTED:
        return "The request is not supported.";
    case USBIO_ERR_BUFFERS_IN_USE:
        return "The buffers are in use by a running pipe thread.";
    case USBIO_ERR_DEVICE_NOT_FOUND:
        return "No device with this number is in the device list.";
    case USBIO_ERR_ACCESS_DENIED:
        return "Access to the device was denied (is the udev rule for the sensors installed?).";
    case USBIO_ERR_DEVICE_BUSY:
        return "The device is in use by another program.";
    case USBIO_ERR_DEVICE_GONE:
        return "The device has been removed.";
    case USBIO_ERR_IO:
        return "Input/output error on the bus.";
    case USBIO_ERR_THREAD_NOT_STARTED:
        return "The pipe thread could not be started.";
    case USBIO_ERR_CANCELED:
        return "The request was cancelled (pipe aborted, configuration changed or device removed).";
    // A code with no case leaves the switch here and gets the generic text below.
    default:
        break;
    }
    // The fixed text plus eight hex digits needs 32 bytes with its terminator, so 64 cannot
    // truncate. Casting to unsigned makes %08X print the bit pattern: a status of 0x1F gives
    // "Unknown status code 0x0000001F.".
    char text[64];
    std::snprintf(text, sizeof text, "Unknown status code 0x%08X.", static_cast<unsigned>(status));
    return text;
}
