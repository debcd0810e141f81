/*
 * Hands out a fixed set of equally sized transfer buffers from a mutex-guarded free queue, and
 * runs blocking bulk transfers on one endpoint of an opened device. A pipe must be bound, which
 * opens the device if needed and checks that the endpoint exists, before Transfer or AbortPipe do
 * anything; Close drops the binding. Transfer writes its outcome back into the buffer it was
 * given.
 */
#include "usbio/CUsbIoPipe.h"

#include <vector>

bool CUsbIoBufPool::Allocate(std::uint32_t size, std::uint32_t count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (size == 0 || count == 0) return false;
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            // m_all owns each buffer and m_free holds raw pointers into it; if allocation fails
            // part way, the buffers already made stay in both lists.
            m_all.push_back(std::make_unique<CUsbIoBuf>(size));
            m_free.push_back(m_all.back().get());
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void CUsbIoBufPool::Free() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Buffers taken by Get and not yet put back are destroyed too, so users must stop touching
    // them first.
    m_free.clear();
    m_all.clear();
}

CUsbIoBuf* CUsbIoBufPool::Get() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free.empty()) return nullptr;
    // Put appends at the back and Get takes from the front, so buffers are reused in the order
    // they came back.
    CUsbIoBuf* buf = m_free.front();
    m_free.pop_front();
    return buf;
}

void CUsbIoBufPool::Put(CUsbIoBuf* buf) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (buf) m_free.push_back(buf);
}

std::uint32_t CUsbIoBufPool::Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Counts every owned buffer, free or handed out.
    return static_cast<std::uint32_t>(m_all.size());
}

UsbStatus CUsbIoPipe::Bind(int deviceNumber, std::uint8_t endpointAddress, const HDEVINFO& list,
                           const char* interfaceClass) {
    if (m_bound) return USBIO_ERR_ALREADY_BOUND;
    // An already open device is reused and the device arguments are then ignored.
    if (!IsOpen()) {
        const UsbStatus status = Open(deviceNumber, list, interfaceClass);
        if (status != USBIO_ERR_SUCCESS) return status;
    }
    USBIO_CONFIGURATION_INFO info;
    const UsbStatus status = GetConfigurationInfo(&info);
    if (status != USBIO_ERR_SUCCESS) return status;
    if (info.NbOfInterfaces == 0) return USBIO_ERR_NOT_CONFIGURED;
    for (std::uint32_t i = 0; i < info.NbOfPipes; ++i) {
        // The match is on the full address, direction bit included.
        if (info.PipeInfo[i].EndpointAddress == endpointAddress) {
            m_endpoint = endpointAddress;
            m_bound = true;
            return USBIO_ERR_SUCCESS;
        }
    }
    return USBIO_ERR_ENDPOINT_NOT_FOUND;
}

UsbStatus CUsbIoPipe::Unbind() {
    if (!m_bound) return USBIO_ERR_PIPE_NOT_BOUND;
    m_bound = false;
    return USBIO_ERR_SUCCESS;
}

UsbStatus CUsbIoPipe::Transfer(CUsbIoBuf* buf, std::uint32_t timeoutMs) {
    if (!m_bound || !m_device) return USBIO_ERR_PIPE_NOT_BOUND;
    if (!buf || buf->NumberOfBytesToTransfer > buf->Size()) return USBIO_ERR_INVALID_PARAMETER;
    std::uint32_t len = buf->NumberOfBytesToTransfer;
    UsbStatus status =
        m_device->BulkTransfer(m_endpoint, static_cast<std::uint8_t*>(buf->Buffer()), len, timeoutMs);
    // Data that came in before the time ran out is data.
    if (status == USBIO_ERR_TIMEOUT && len > 0 && (m_endpoint & 0x80)) status = USBIO_ERR_SUCCESS;
    // BulkTransfer has replaced len with the number of bytes actually moved.
    buf->BytesTransferred = len;
    buf->Status = status;
    return status;
}

UsbStatus CUsbIoPipe::AbortPipe() {
    if (!m_bound || !m_device) return USBIO_ERR_PIPE_NOT_BOUND;
    return m_device->AbortPipe(m_endpoint);
}

void CUsbIoPipe::Close() {
    // The binding goes first so Transfer and AbortPipe report an unbound pipe once the device
    // closes.
    m_bound = false;
    CUsbIo::Close();
}
