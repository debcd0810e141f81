/*
 * Carries one open sensor's traffic; every public method holds the session mutex for its whole
 * run. A command line goes out on bulk OUT in 4096-byte pieces, ended by a newline. AwaitAnswers
 * then reads bulk IN into m_pending, cuts it into replyblock::kSize blocks and hands them to the
 * ReplyCollector. Each completed reply queues its binary and text results and counts down the
 * expected answers. That count is the number of non-empty ';'-separated commands in the line. The
 * first nonzero error code since the last send becomes LastError.
 */
#include "OstrelSession.h"

#include <algorithm>
#include <chrono>

namespace {
// USB endpoint addresses: bit 7 set marks endpoint 1 as IN; endpoint 2 is OUT.
constexpr std::uint8_t kInEndpoint = 0x81;
constexpr std::uint8_t kOutEndpoint = 0x02;
constexpr std::uint32_t kWritePiece = 4096;

// Commands in one line: separated by ';' outside double quotes.
int CountCommands(const std::string& line) {
    // Quote characters toggle quoting and count as content. Only whitespace between separators
    // leaves a command empty, so "meas?; ;*idn?" counts 2.
    int count = 0;
    bool quoted = false, content = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (c == ';' && !quoted) {
            count += content;
            content = false;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            content = true;
        }
    }
    return count + content;
}

// A timeout of 0 or less still waits 1 ms.
std::int32_t Limit(std::int32_t timeoutMs) { return std::max<std::int32_t>(timeoutMs, 1); }
}  // namespace

ZulStatus OstrelSession::Start() {
    // The SetConfiguration failure code is passed back cast to ZulStatus for ErrorText to word.
    // The result of the following clear is ignored.
    const UsbStatus status = m_device->SetConfiguration(0, {UsbInterfaceSelection{}});
    if (status != USBIO_ERR_SUCCESS) return static_cast<ZulStatus>(status);
    // A device clear drops what an earlier user left behind.
    UsbControlSetup clear;
    clear.bmRequestType = 0x40;
    clear.bRequest = 8;
    std::uint32_t len = 0;
    m_device->ControlTransfer(clear, nullptr, len, 1000);
    return ostrel::kSuccess;
}

ZulStatus OstrelSession::Write(const std::string& bytes, std::int32_t timeoutMs) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::uint32_t len =
            static_cast<std::uint32_t>(std::min<std::size_t>(kWritePiece, bytes.size() - pos));
        // The piece is copied because BulkTransfer writes through a non-const pointer, and len
        // comes back as the number of bytes sent. Each piece gets the whole timeout again.
        std::string piece = bytes.substr(pos, len);
        const UsbStatus status =
            m_device->BulkTransfer(kOutEndpoint, reinterpret_cast<std::uint8_t*>(&piece[0]), len,
                                   static_cast<std::uint32_t>(Limit(timeoutMs)));
        if (status == USBIO_ERR_TIMEOUT) return ostrel::kTimeout;
        if (status != USBIO_ERR_SUCCESS) return static_cast<ZulStatus>(status);
        // A transfer that moves no bytes is reported as a timeout, so the loop cannot spin without
        // progress.
        if (len == 0) return ostrel::kTimeout;
        pos += len;
    }
    return ostrel::kSuccess;
}

void OstrelSession::TakeBlock(const std::uint8_t* block, int& answers) {
    replyblock::ReplyCollector::Reply reply;
    // Take returns false until this block completes a reply. A binary part is queued before a text
    // part, and only a reply that completes decrements answers.
    if (!m_replies.Take(block, reply)) return;
    if (reply.hasBinary) m_results.push_back({ostrel::kBinaryResult, reply.binary});
    if (reply.hasText) m_results.push_back({ostrel::kStringResult, reply.text});
    if (reply.error != 0 && m_lastError == 0)
        m_lastError =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(ostrel::kSensorErrorBase) | reply.error);
    --answers;
}

// One deadline covers all answers. Blocks already buffered are used before any read, and bytes
// past the last answer, or a partial block, stay in m_pending for the next command.
ZulStatus OstrelSession::AwaitAnswers(int answers, std::int32_t timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Limit(timeoutMs));
    while (answers > 0) {
        while (m_pending.size() >= replyblock::kSize && answers > 0) {
            TakeBlock(reinterpret_cast<const std::uint8_t*>(m_pending.data()), answers);
            m_pending.erase(0, replyblock::kSize);
        }
        if (answers == 0) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return ostrel::kTimeout;
        std::uint8_t buffer[512];
        std::uint32_t len = sizeof buffer;
        const UsbStatus status = m_device->BulkTransfer(
            kInEndpoint, buffer, len, static_cast<std::uint32_t>(std::max<long long>(left.count(), 1)));
        if (status == USBIO_ERR_TIMEOUT) return ostrel::kTimeout;
        if (status != USBIO_ERR_SUCCESS) return static_cast<ZulStatus>(status);
        m_pending.append(reinterpret_cast<const char*>(buffer), len);
    }
    return ostrel::kSuccess;
}

ZulStatus OstrelSession::SendCommand(const std::string& command, std::int32_t timeoutMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = 0;
    // A line with no commands, for example only spaces, is written but waits for nothing.
    const int answers = CountCommands(command);
    const ZulStatus status = Write(command + "\n", timeoutMs);
    if (status != ostrel::kSuccess || answers == 0) return status;
    return AwaitAnswers(answers, timeoutMs);
}

ZulStatus OstrelSession::SendBlock(const std::string& command, const void* data, std::int32_t length,
                                   std::int32_t timeoutMs) {
    if (length < 0 || (length > 0 && !data)) return ostrel::kInvalidParameter;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = 0;
    // The header takes the form "CMD #<digit count><length>", for example length 1234 gives "CMD
    // #41234" and then the 1234 data bytes. Answers are counted from command alone, so ';' bytes
    // in the data add none.
    const std::string size = std::to_string(length);
    std::string bytes = command + " #" + std::to_string(size.size()) + size;
    bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(length));
    bytes += "\n";
    const ZulStatus status = Write(bytes, timeoutMs);
    if (status != ostrel::kSuccess) return status;
    return AwaitAnswers(CountCommands(command), timeoutMs);
}

ZulStatus OstrelSession::VendorOut(std::int32_t request, std::int32_t index, std::int32_t value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    UsbControlSetup setup;
    setup.bmRequestType = 0x40;
    setup.bRequest = static_cast<std::uint8_t>(request);
    setup.wIndex = static_cast<std::uint16_t>(index);
    setup.wValue = static_cast<std::uint16_t>(value);
    std::uint32_t len = 0;
    // Vendor OUT with no data stage and a fixed 5-second timeout; the last command's error is left
    // as it was.
    const UsbStatus status = m_device->ControlTransfer(setup, nullptr, len, 5000);
    return status == USBIO_ERR_SUCCESS ? ostrel::kSuccess : static_cast<ZulStatus>(status);
}

std::int32_t OstrelSession::LastError() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

void OstrelSession::ClearError() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastError = 0;
}

void OstrelSession::DropResults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_results.clear();
}

bool OstrelSession::HasResult() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_results.empty();
}

bool OstrelSession::PeekResult(Result& result) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_results.empty()) return false;
    result = m_results.front();
    return true;
}

void OstrelSession::PopResult() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Does nothing when the queue is empty.
    if (!m_results.empty()) m_results.pop_front();
}
