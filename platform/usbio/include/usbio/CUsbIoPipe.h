#pragma once
// A pipe: a layer object bound to one endpoint of an open, configured sensor.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "usbio/CUsbIo.h"

// One transfer buffer of a pipe thread.
class CUsbIoBuf {
public:
    explicit CUsbIoBuf(std::uint32_t size) : data_(size), NumberOfBytesToTransfer(size) {}
    void* Buffer() { return data_.data(); }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(data_.size()); }

private:
    std::vector<std::uint8_t> data_;

public:
    std::uint32_t NumberOfBytesToTransfer;
    std::uint32_t BytesTransferred = 0;
    UsbStatus Status = USBIO_ERR_SUCCESS;
    // Set by a writer's fill hook: this buffer is the last one.
    bool OperationFinished = false;
};

// The ring of buffers a pipe thread cycles through.
class CUsbIoBufPool {
public:
    bool Allocate(std::uint32_t size, std::uint32_t count);
    void Free();
    CUsbIoBuf* Get();  // null when empty
    void Put(CUsbIoBuf* buf);
    std::uint32_t Count() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<CUsbIoBuf>> all_;
    std::deque<CUsbIoBuf*> free_;
};

class CUsbIoPipe : public CUsbIo {
public:
    UsbStatus Bind(int deviceNumber, std::uint8_t endpointAddress, const HDEVINFO& list,
                   const char* interfaceClass = kSensorInterfaceClass);
    UsbStatus Unbind();
    bool IsBound() const { return bound_; }
    std::uint8_t EndpointAddress() const { return endpoint_; }
    // One synchronous transfer of the buffer in the endpoint's direction.
    UsbStatus Transfer(CUsbIoBuf* buf, std::uint32_t timeoutMs);
    UsbStatus AbortPipe();
    void Close() override;

private:
    bool bound_ = false;
    std::uint8_t endpoint_ = 0;
};
