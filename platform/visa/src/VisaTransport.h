#pragma once
// How an instrument session reaches its instrument: bytes out, bytes in.
// The USB transport turns the sensor's reply blocks into the message bytes
// an instrument sends over the standard's USB class (text, or a definite
// length block, each ended by a line feed); TCP carries them as they are.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "visa/VisaTypes.h"

class VisaTransport {
public:
    virtual ~VisaTransport() = default;
    virtual ViStatus Write(const std::string& bytes, std::uint32_t timeoutMs) = 0;
    // Appends what arrives within the time (at least one byte), or fails.
    virtual ViStatus Read(std::string& into, std::uint32_t timeoutMs) = 0;
    // Device clear: nothing the instrument sent, or still sends, for the
    // commands before it reaches a later Read.
    virtual ViStatus Clear(std::uint32_t timeoutMs) = 0;
    // Bytes have arrived that no Read has taken yet (never waits).
    virtual bool InputWaiting() = 0;
    // The instrument itself is told to drop its replies, which is cheap and
    // keeps everything else as it is. Without such a message (plain TCP) a
    // device clear opens a new connection, so the rest of a reply is rather
    // passed over first, as far as it comes within a bound.
    virtual bool HasDeviceClearMessage() const = 0;
    // Each Read appends one whole message, whose end is END: the instrument
    // tells text from blocks itself, so nothing is framed by guessing.
    virtual bool DeliversWholeMessages() const = 0;
};

class IUsbDevice;
std::unique_ptr<VisaTransport> MakeUsbTransport(std::shared_ptr<IUsbDevice> device, ViStatus& status);

// Opens one connection to the instrument: a connected stream socket, or -1
// with `status` set.
using TcpConnector = std::function<int(ViStatus& status)>;
// Plain TCP over the connections `connect` opens: the first at once, a new
// one for every device clear (the old one is closed, and with it whatever
// the instrument still sends on it).
std::unique_ptr<VisaTransport> MakeTcpTransport(TcpConnector connect, ViStatus& status);
// The connector to `host`:`port`, each connection made within `timeoutMs`.
TcpConnector TcpConnectorTo(const std::string& host, const std::string& port, std::uint32_t timeoutMs);
