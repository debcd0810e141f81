#pragma once
// What the block transfer tools need of the sensor link: commands, raw
// writes, the reply queue, the link's log and the current sensor's USB
// strings.
#include <cstdint>
#include <string>
#include <vector>

#include "IO_BLOCK.h"
#include "WindowMessages.h"

class CUsbLayer;

class CTransferLink {
public:
    virtual ~CTransferLink() = default;
    // The number of sensors found, or -1 when none could be opened.
    virtual int Initialize(CMessageWindow* owner, bool askUser) = 0;
    // The tool's window goes away: the link's messages go to `nextOwner`.
    virtual void Exit(CMessageWindow* nextOwner) = 0;
    virtual void OnDeviceChange(unsigned event, std::uintptr_t broadcast) = 0;
    virtual bool SendCommand(const std::string& text) = 0;
    // Sends the bytes as they are (no line end); false on failure.
    virtual bool Write(const void* bytes, int length) = 0;
    virtual bool IsWriting() = 0;
    // Takes every reply block queued so far, in arrival order.
    virtual std::vector<IO_BLOCK> TakeBlocks() = 0;
    virtual std::string GetProduct() const = 0;
    virtual std::string GetSerial() const = 0;
    // Adds a line to the link's log (what the sensor did that a transfer
    // ignored).
    virtual void Log(const std::string& line) = 0;
};

// The console's USB link.
class CUsbTransferLink : public CTransferLink {
public:
    explicit CUsbTransferLink(CUsbLayer& link) : m_link(link) {}
    int Initialize(CMessageWindow* owner, bool askUser) override;
    void Exit(CMessageWindow* nextOwner) override;
    void OnDeviceChange(unsigned event, std::uintptr_t broadcast) override;
    bool SendCommand(const std::string& text) override;
    bool Write(const void* bytes, int length) override;
    bool IsWriting() override;
    std::vector<IO_BLOCK> TakeBlocks() override;
    std::string GetProduct() const override;
    std::string GetSerial() const override;
    void Log(const std::string& line) override;

private:
    CUsbLayer& m_link;
};
