#pragma once
// One open sensor: the command line goes out on bulk OUT, the sensor's
// 16-byte reply blocks come back on bulk IN and become results (text pieces
// a string, binary pieces a block) and the error code of the last command.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "ostrel/Ostrel.h"
#include "usbio/ReplyBlock.h"
#include "usbio/UsbBackend.h"

class OstrelSession {
public:
    struct Result {
        std::int32_t kind;
        std::string bytes;
    };

    explicit OstrelSession(std::shared_ptr<IUsbDevice> device) : m_device(std::move(device)) {}
    ZulStatus Start();

    ZulStatus SendCommand(const std::string& command, std::int32_t timeoutMs);
    ZulStatus SendBlock(const std::string& command, const void* data, std::int32_t length,
                        std::int32_t timeoutMs);
    ZulStatus VendorOut(std::int32_t request, std::int32_t index, std::int32_t value);

    std::int32_t LastError();
    void ClearError();
    void DropResults();
    bool HasResult();
    // Copy of the oldest result; false when none waits.
    bool PeekResult(Result& result);
    void PopResult();

private:
    ZulStatus Write(const std::string& bytes, std::int32_t timeoutMs);
    // Reads reply blocks until `answers` 'R' blocks have arrived.
    ZulStatus AwaitAnswers(int answers, std::int32_t timeoutMs);
    void TakeBlock(const std::uint8_t* block, int& answers);

    std::shared_ptr<IUsbDevice> m_device;
    std::mutex m_mutex;  // one call at a time on a session
    std::string m_pending;
    replyblock::ReplyCollector m_replies;
    std::deque<Result> m_results;
    std::int32_t m_lastError = 0;
};
