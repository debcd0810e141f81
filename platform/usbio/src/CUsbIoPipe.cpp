#include "usbio/CUsbIoPipe.h"

#include <vector>

bool CUsbIoBufPool::Allocate(std::uint32_t size, std::uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (size == 0 || count == 0) return false;
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            all_.push_back(std::make_unique<CUsbIoBuf>(size));
            free_.push_back(all_.back().get());
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CUsbIoBufPool::Free() {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.clear();
    all_.clear();
}

CUsbIoBuf* CUsbIoBufPool::Get() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return nullptr;
    CUsbIoBuf* buf = free_.front();
    free_.pop_front();
    return buf;
}

void CUsbIoBufPool::Put(CUsbIoBuf* buf) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (buf) free_.push_back(buf);
}

std::uint32_t CUsbIoBufPool::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::uint32_t>(all_.size());
}

UsbStatus CUsbIoPipe::Bind(int deviceNumber, std::uint8_t endpointAddress, const HDEVINFO& list,
                           const char* interfaceClass) {
    if (bound_) return USBIO_ERR_ALREADY_BOUND;
    if (!IsOpen()) {
        const UsbStatus status = Open(deviceNumber, list, interfaceClass);
        if (status != USBIO_ERR_SUCCESS) return status;
    }
    USBIO_CONFIGURATION_INFO info;
    const UsbStatus status = GetConfigurationInfo(&info);
    if (status != USBIO_ERR_SUCCESS) return status;
    if (info.NbOfInterfaces == 0) return USBIO_ERR_NOT_CONFIGURED;
    for (std::uint32_t i = 0; i < info.NbOfPipes; ++i) {
        if (info.PipeInfo[i].EndpointAddress == endpointAddress) {
            endpoint_ = endpointAddress;
            bound_ = true;
            return USBIO_ERR_SUCCESS;
        }
    }
    return USBIO_ERR_ENDPOINT_NOT_FOUND;
}

UsbStatus CUsbIoPipe::Unbind() {
    if (!bound_) return USBIO_ERR_PIPE_NOT_BOUND;
    bound_ = false;
    return USBIO_ERR_SUCCESS;
}

UsbStatus CUsbIoPipe::Transfer(CUsbIoBuf* buf, std::uint32_t timeoutMs) {
    if (!bound_ || !device_) return USBIO_ERR_PIPE_NOT_BOUND;
    if (!buf || buf->NumberOfBytesToTransfer > buf->Size()) return USBIO_ERR_INVALID_PARAMETER;
    std::uint32_t len = buf->NumberOfBytesToTransfer;
    UsbStatus status =
        device_->BulkTransfer(endpoint_, static_cast<std::uint8_t*>(buf->Buffer()), len, timeoutMs);
    // Data that came in before the time ran out is data.
    if (status == USBIO_ERR_TIMEOUT && len > 0 && (endpoint_ & 0x80)) status = USBIO_ERR_SUCCESS;
    buf->BytesTransferred = len;
    buf->Status = status;
    return status;
}

UsbStatus CUsbIoPipe::AbortPipe() {
    if (!bound_ || !device_) return USBIO_ERR_PIPE_NOT_BOUND;
    return device_->AbortPipe(endpoint_);
}

void CUsbIoPipe::Close() {
    bound_ = false;
    CUsbIo::Close();
}
