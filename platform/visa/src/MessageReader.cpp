#include "MessageReader.h"

#include <chrono>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

}  // namespace

ViStatus MessageReader::Read(VisaTransport& transport, unsigned char* target, std::uint32_t count,
                             std::uint32_t& got, std::uint32_t timeoutMs, LineEnd lineEnd) {
    got = 0;
    if (count == 0) return VI_SUCCESS_MAX_CNT;
    m_open = true;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got < count) {
        if (Buffered() == 0) {
            m_input.clear();
            m_next = 0;
            const std::uint32_t left = MillisecondsLeft(deadline);
            // A failed read leaves the message open: the framer keeps its
            // place, so a read that tries again goes on where this one ended.
            const ViStatus status = left == 0 ? VI_ERROR_TMO : transport.Read(m_input, left);
            if (status != VI_SUCCESS) return status;
            continue;
        }
        const std::size_t want = std::min<std::size_t>(Buffered(), count - got);
        bool ended = false;
        std::size_t take = want;
        if (transport.DeliversWholeMessages())
            ended = want == Buffered();
        else
            take = m_framer.Scan(Next(), want, ended);
        bool lineEnded = false;
        if (lineEnd.enabled) {
            const void* hit = std::memchr(Next(), lineEnd.character, take);
            if (hit) {
                const auto at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - Next()) + 1;
                lineEnded = !ended || at < take;
                take = at;
            }
        }
        std::memcpy(target + got, Next(), take);
        got += static_cast<std::uint32_t>(take);
        m_next += take;
        if (lineEnded) {
            // A line is a whole message: whatever '#' it held started no block.
            m_framer.Reset();
            m_open = false;
            return VI_SUCCESS_TERM_CHAR;
        }
        if (ended) {
            m_open = false;
            return VI_SUCCESS;
        }
    }
    return VI_SUCCESS_MAX_CNT;
}

ViStatus MessageReader::DropEarlierReplies(VisaTransport& transport, std::uint32_t timeoutMs) {
    if (!m_open && Buffered() == 0 && !transport.InputWaiting()) return VI_SUCCESS;
    if (transport.HasDeviceClearMessage()) return DeviceClear(transport, timeoutMs);
    // One bound for the whole rest: an instrument that keeps sending (an
    // endless text, a huge block, a byte now and then) cannot hold the
    // command back beyond it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        while (Buffered() > 0) {
            bool ended = false;
            m_next += m_framer.Scan(Next(), Buffered(), ended);
            if (ended) m_open = false;
        }
        m_input.clear();
        m_next = 0;
        const bool open = m_open || !m_framer.AtMessageStart();
        if (!open && !transport.InputWaiting()) return VI_SUCCESS;
        const std::uint32_t left = MillisecondsLeft(deadline);
        const ViStatus status = left == 0 ? VI_ERROR_TMO : transport.Read(m_input, left);
        // The rest did not end in time, or never came: whatever of it is
        // still on its way must not reach the next read.
        if (status == VI_ERROR_TMO) return DeviceClear(transport, timeoutMs);
        if (status != VI_SUCCESS) return status;
    }
}

ViStatus MessageReader::DeviceClear(VisaTransport& transport, std::uint32_t timeoutMs) {
    Forget();
    return transport.Clear(timeoutMs);
}

void MessageReader::Forget() {
    m_input.clear();
    m_next = 0;
    m_framer.Reset();
    m_open = false;
}
