/*
 * Carries instrument messages over USB bulk endpoints and turns the sensor's fixed-size reply
 * blocks into message bytes that each end in a line feed. Write cuts the bytes into pieces of at
 * most 4096 and sends each one. Read gathers incoming bytes in m_pending, hands each whole block
 * to the ReplyCollector, and returns as soon as one block completes a message. Clear drops the
 * buffered bytes and the collector's partial state before asking the device to clear, so nothing
 * received earlier is handed out later.
 */
#include <algorithm>
#include <chrono>

#include "VisaTransport.h"
#include "usbio/ReplyBlock.h"
#include "usbio/UsbBackend.h"

namespace {

// The sensor drops its pending input and the replies it has not sent yet.
ViStatus DeviceClear(IUsbDevice& device, std::uint32_t timeoutMs) {
    UsbControlSetup clear;
    clear.bmRequestType = 0x40;
    clear.bRequest = 8;
    std::uint32_t len = 0;
    const UsbStatus status = device.ControlTransfer(clear, nullptr, len, timeoutMs);
    if (status == USBIO_ERR_TIMEOUT) return VI_ERROR_TMO;
    return status == USBIO_ERR_SUCCESS ? VI_SUCCESS : VI_ERROR_IO;
}

class UsbTransport : public VisaTransport {
public:
    explicit UsbTransport(std::shared_ptr<IUsbDevice> device) : m_device(std::move(device)) {}

    ViStatus Write(const std::string& bytes, std::uint32_t timeoutMs) override {
        for (std::size_t pos = 0; pos < bytes.size();) {
            // The copy gives BulkTransfer a writable buffer; len comes back as the count actually
            // sent, and a zero count fails so the loop cannot spin.
            std::string piece = bytes.substr(pos, 4096);
            std::uint32_t len = static_cast<std::uint32_t>(piece.size());
            const UsbStatus status = m_device->BulkTransfer(0x02, reinterpret_cast<std::uint8_t*>(&piece[0]),
                                                            len, std::max(timeoutMs, 1u));
            if (status == USBIO_ERR_TIMEOUT) return VI_ERROR_TMO;
            if (status != USBIO_ERR_SUCCESS || len == 0) return VI_ERROR_IO;
            pos += len;
        }
        return VI_SUCCESS;
    }

    ViStatus Read(std::string& into, std::uint32_t timeoutMs) override {
        // One deadline covers every bulk read in this call, and a zero timeout still allows 1 ms.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1u));
        const std::size_t before = into.size();
        while (into.size() == before) {
            // Blocks are taken one at a time, stopping at the first that yields message bytes, so
            // a later Read gets the next message; an incomplete block stays pending.
            while (m_pending.size() >= replyblock::kSize && into.size() == before) {
                Take(reinterpret_cast<const std::uint8_t*>(m_pending.data()), into);
                m_pending.erase(0, replyblock::kSize);
            }
            if (into.size() != before) break;
            // duration_cast truncates: with 0.6 ms left, left is 0 and the read times out instead
            // of starting a transfer.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0) return VI_ERROR_TMO;
            std::uint8_t buffer[512];
            std::uint32_t len = sizeof buffer;
            const UsbStatus status =
                m_device->BulkTransfer(0x81, buffer, len, static_cast<std::uint32_t>(left));
            if (status == USBIO_ERR_TIMEOUT) return VI_ERROR_TMO;
            if (status != USBIO_ERR_SUCCESS) return VI_ERROR_IO;
            m_pending.append(reinterpret_cast<const char*>(buffer), len);
        }
        return VI_SUCCESS;
    }

    ViStatus Clear(std::uint32_t timeoutMs) override {
        m_pending.clear();
        m_replies.Clear();
        // The local buffers are emptied first, so even if the control request fails, no earlier
        // bytes reach a later Read.
        return DeviceClear(*m_device, std::max(timeoutMs, 1u));
    }

    // Only bytes already received count, including an incomplete block; the device is never asked.
    bool InputWaiting() override { return !m_pending.empty(); }
    bool HasDeviceClearMessage() const override { return true; }
    bool DeliversWholeMessages() const override { return true; }

private:
    // One reply block; a finished reply becomes message bytes. A command's
    // answer alone carries no message.
    void Take(const std::uint8_t* block, std::string& into) {
        replyblock::ReplyCollector::Reply reply;
        if (!m_replies.Take(block, reply)) return;
        if (reply.hasBinary) {
            // A binary reply becomes a definite length block: 1500 bytes give "#41500", then the
            // data, then a line feed.
            const std::string length = std::to_string(reply.binary.size());
            into += "#" + std::to_string(length.size()) + length + reply.binary + "\n";
        } else if (reply.hasText) {
            into += reply.text + "\n";
        }
    }

    std::shared_ptr<IUsbDevice> m_device;
    std::string m_pending;
    replyblock::ReplyCollector m_replies;
};

}  // namespace

std::unique_ptr<VisaTransport> MakeUsbTransport(std::shared_ptr<IUsbDevice> device, ViStatus& status) {
    status = VI_SUCCESS;
    if (device->SetConfiguration(0, {UsbInterfaceSelection{}}) != USBIO_ERR_SUCCESS) {
        status = VI_ERROR_IO;
        return nullptr;
    }
    DeviceClear(*device, 1000);  // nothing of an earlier user is read
    return std::make_unique<UsbTransport>(std::move(device));
}
