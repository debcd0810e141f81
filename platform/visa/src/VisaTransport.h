#pragma once
// How an instrument session reaches its instrument: bytes out, bytes in.
// The USB transport turns the sensor's reply blocks into the message bytes
// an instrument sends over the standard's USB class (text, or a definite
// length block, each ended by a line feed); TCP carries them as they are.
#include <cstdint>
#include <memory>
#include <string>

#include "visa/VisaTypes.h"

class VisaTransport {
public:
    virtual ~VisaTransport() = default;
    virtual ViStatus Write(const std::string& bytes, std::uint32_t timeoutMs) = 0;
    // Appends what arrives within the time (at least one byte), or fails.
    virtual ViStatus Read(std::string& into, std::uint32_t timeoutMs) = 0;
    // Device clear: whatever the instrument has sent and not yet been read
    // is dropped, and it is told to drop what it would still send.
    virtual ViStatus Clear(std::uint32_t timeoutMs) = 0;
    // Bytes have arrived that no Read has taken yet (never waits).
    virtual bool InputWaiting() = 0;
    // Clear reaches the instrument, which then drops the replies it has not
    // sent: what belongs to earlier commands is gone at once.
    virtual bool ClearsDevice() const = 0;
    // Each Read appends one whole message, whose end is END: the instrument
    // tells text from blocks itself, so nothing is framed by guessing.
    virtual bool DeliversWholeMessages() const = 0;
};

class IUsbDevice;
std::unique_ptr<VisaTransport> MakeUsbTransport(std::shared_ptr<IUsbDevice> device, ViStatus& status);
std::unique_ptr<VisaTransport> MakeTcpTransport(const std::string& host, const std::string& port,
                                                std::uint32_t timeoutMs, ViStatus& status);
