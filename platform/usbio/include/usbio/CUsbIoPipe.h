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
    explicit CUsbIoBuf(std::uint32_t size) : m_data(size), NumberOfBytesToTransfer(size) {}
    void* Buffer() { return m_data.data(); }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_data.size()); }

private:
    std::vector<std::uint8_t> m_data;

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
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<CUsbIoBuf>> m_all;
    std::deque<CUsbIoBuf*> m_free;
};

class CUsbIoPipe : public CUsbIo {
public:
    UsbStatus Bind(int deviceNumber, std::uint8_t endpointAddress, const HDEVINFO& list,
                   const char* interfaceClass = kSensorInterfaceClass);
    UsbStatus Unbind();
    bool IsBound() const { return m_bound; }
    std::uint8_t EndpointAddress() const { return m_endpoint; }
    // One synchronous transfer of the buffer in the endpoint's direction.
    UsbStatus Transfer(CUsbIoBuf* buf, std::uint32_t timeoutMs);
    UsbStatus AbortPipe();
    void Close() override;

private:
    bool m_bound = false;
    std::uint8_t m_endpoint = 0;
};
