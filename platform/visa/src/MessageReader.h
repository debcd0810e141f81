#pragma once
// The reading side of one instrument session: the bytes read ahead of the
// caller, the framer that finds each message's END in them, and whether a
// message that a read waited for is still unfinished. A later command never
// gets an earlier command's reply: before it is written, whatever belongs to
// earlier commands is dropped (DropEarlierReplies).
#include <cstdint>
#include <string>

#include "MessageFramer.h"
#include "VisaTransport.h"

class MessageReader {
public:
    // Where a read ends besides END and the count: at the termination
    // character, when it is enabled (a reply read as a line).
    struct LineEnd {
        bool enabled = false;
        unsigned char character = '\n';
    };

    // Reads up to `count` bytes of the current message within `timeoutMs`:
    // VI_SUCCESS when END was read, VI_SUCCESS_TERM_CHAR when the enabled
    // termination character ended it, VI_SUCCESS_MAX_CNT when the count was
    // read first, or the transport's failure. `got` counts the bytes given.
    ViStatus Read(VisaTransport& transport, unsigned char* target, std::uint32_t count, std::uint32_t& got,
                  std::uint32_t timeoutMs, LineEnd lineEnd);

    // Before a new command is written. A message that a read waited for and
    // did not finish (a time-out, a count too small), and whatever has
    // arrived unasked, belong to earlier commands and are dropped. A
    // transport with a device clear message clears at once; over plain TCP
    // the rest of the open message is passed over as it comes, and when it
    // has not ended within `timeoutMs` all told (it was cut short, or keeps
    // coming), the device is cleared.
    ViStatus DropEarlierReplies(VisaTransport& transport, std::uint32_t timeoutMs);

    // Device clear: nothing read ahead, the next byte starts a message, and
    // the transport drops what the instrument sent or still sends.
    ViStatus DeviceClear(VisaTransport& transport, std::uint32_t timeoutMs);

private:
    void Forget();
    std::size_t Buffered() const { return m_input.size() - m_next; }
    const unsigned char* Next() const {
        return reinterpret_cast<const unsigned char*>(m_input.data()) + m_next;
    }

    std::string m_input;  // read ahead; bytes before m_next are handed out
    std::size_t m_next = 0;
    MessageFramer m_framer;
    bool m_open = false;  // a read waited for the current message, and it has not ended
};
