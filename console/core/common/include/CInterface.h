#pragma once
// The sensor link as the tools see it (CInterface, implemented by the USB
// link) and the callbacks through which the link reports to a tool
// (CCallbackInterface). The order of the operations is part of the
// contract; the reserved ones are never called.

#include <cstdint>
#include <string>
#include <string_view>

#include "IO_BLOCK.h"
#include "WindowMessages.h"

// A command line that AddCommand passes over without sending it: empty, or
// starting with ';' (a comment) or a blank.
inline bool IsPassedOverCommand(std::string_view line) {
    return line.empty() || line.front() == ';' || line.front() == ' ';
}

class CInterface {
public:
    virtual bool IsReady() = 0;
    virtual bool IsReading() = 0;
    virtual bool IsWriting() = 0;
    virtual bool OnDeviceChange(unsigned event, std::uintptr_t broadcastRecord, int timerId) = 0;
    virtual bool Reserved1(std::uintptr_t first, std::intptr_t second) = 0;
    virtual std::uint8_t GetEotChar() = 0;
    virtual bool Reserved2(std::uintptr_t first, std::intptr_t second) = 0;
    // Sends a copy of the bytes; the length, or 0 on failure.
    virtual int Write(const void* bytes, int length) = 0;
    virtual bool Reserved3() = 0;
    virtual bool Reserved4(std::intptr_t value) = 0;
    // Milliseconds from the last Flush to the last arrival of data.
    virtual bool GetResponseTime(std::uint32_t* milliseconds) = 0;
    virtual bool Reserved5() = 0;
    virtual bool SetTimeout(double seconds) = 0;
    virtual bool SendCommand(const std::string& line) = 0;
    // False = stop the script.
    virtual bool AddCommand(const std::string& line) = 0;
    virtual bool Flush() = 0;
    virtual const char* GetTransportName() = 0;
    // Decodes every queued block into text lines; answers the text length.
    virtual int ReadResponse(std::uintptr_t wParam, std::intptr_t lParam, std::string& text) = 0;
    // The number of sensors found, or -1 when none could be opened.
    virtual int Initialize(CMessageWindow* owner, bool askUser) = 0;
    virtual void OnReceiveHandled() = 0;
    virtual bool Exit(bool dropCallback) = 0;
    virtual void Reconnect(bool askUser) = 0;
    virtual void PollReceive() = 0;
    virtual void Reserved6() = 0;
    virtual CInterface* SetOwnerWindow(CMessageWindow* owner) = 0;
    virtual CInterface* SetHexMode(bool hexMode) = 0;
    virtual void StartReader() = 0;
    virtual void Reserved7() = 0;
    // deviceNumber -1 = the last chosen device.
    virtual bool Open(int deviceNumber) = 0;
    virtual bool Close() = 0;

protected:
    // Tools never own the link: it is not deleted through this interface.
    ~CInterface() = default;
};

class CCallbackInterface {
public:
    // On the reader thread, as it ends.
    virtual void OnReadThreadEnd() = 0;
    // On the writer thread, when its bytes are sent or it was stopped.
    virtual void OnWriteThreadEnd() = 0;
    // On the reader thread; `first` points to the reader's own buffer and is
    // valid during the call only; byteCount / 16 blocks.
    virtual void OnDataReceived(const IO_BLOCK* first, int byteCount) = 0;
    // The link's error text "Error in %s; %s\r\n".
    virtual void OnError(const char* text) = 0;
    // The link's whole accumulated log text, which the callee may empty.
    virtual void OnLog(std::string& text) = 0;

protected:
    ~CCallbackInterface() = default;
};
