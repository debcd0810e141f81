/*
 * Puts the block transfer's link on the console's USB layer: each call is passed to `CUsbLayer`,
 * with writes checked for their full length, queued replies collected into a vector, and log lines
 * ended with CR LF.
 */
#include "transfer/TransferLink.h"

#include "CUsbLayer.h"

int CUsbTransferLink::Initialize(CMessageWindow* owner, bool askUser) {
    return m_link.Initialize(owner, askUser);
}

void CUsbTransferLink::Exit(CMessageWindow* nextOwner) {
    // The layer's own exit runs before its messages are turned to `nextOwner`.
    m_link.Exit(false);
    m_link.SetOwnerWindow(nextOwner);
}

void CUsbTransferLink::OnDeviceChange(unsigned event, std::uintptr_t broadcast) {
    m_link.OnDeviceChange(event, broadcast, -1);
}

bool CUsbTransferLink::SendCommand(const std::string& text) { return m_link.SendCommand(text); }

bool CUsbTransferLink::Write(const void* bytes, int length) {
    // A write of zero bytes succeeds without calling the layer; any other write must report every
    // byte written.
    return length == 0 || m_link.Write(bytes, length) == length;
}

bool CUsbTransferLink::IsWriting() { return m_link.IsWriting(); }

std::vector<IO_BLOCK> CUsbTransferLink::TakeBlocks() {
    std::vector<IO_BLOCK> blocks;
    // Fetching first brings in the queued replies; the count is read once, and that many blocks
    // are taken in order.
    m_link.FetchBlocks();
    for (int n = m_link.GetBlockCount(); n > 0; --n) blocks.push_back(m_link.GetNextBlock());
    return blocks;
}

std::string CUsbTransferLink::GetProduct() const { return m_link.GetProduct(); }

std::string CUsbTransferLink::GetSerial() const { return m_link.GetSerial(); }

// The line goes in as a "%s" argument, so a percent sign in it is printed as it is and is not read
// as a format.
void CUsbTransferLink::Log(const std::string& line) { m_link.Log("%s\r\n", line.c_str()); }
