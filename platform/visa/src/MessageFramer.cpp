/*
 * Runs the framer's state machine one byte at a time. Scan handles each block header itself (the
 * '#', the digit count and the length), steps over block data in bulk, and passes every other byte
 * to Text. Text ends the message on a line feed and tracks quotes and element starts.
 */
#include "MessageFramer.h"

#include <algorithm>

std::size_t MessageFramer::Scan(const unsigned char* data, std::size_t size, bool& ended) {
    ended = false;
    std::size_t i = 0;
    while (i < size) {
        m_atStart = false;
        if (m_state == Data) {
            // Takes as much of the block as this buffer holds. m_left carries the rest into the
            // next Scan, so a block split across reads stays skipped.
            const auto step = static_cast<std::size_t>(std::min<unsigned long long>(m_left, size - i));
            i += step;
            m_left -= step;
            if (m_left == 0) m_state = Normal;
            continue;
        }
        const unsigned char byte = data[i++];
        switch (m_state) {
        case Hash:
            if (byte >= '1' && byte <= '9') {
                m_digits = byte - '0';
                m_length = 0;
                m_state = Digits;
                continue;
            }
            // A '#' followed by anything other than 1 to 9, such as "#0", starts no block, and
            // this byte goes on to Text as ordinary text.
            m_state = Normal;
            break;
        case Digits:
            if (byte < '0' || byte > '9') {
                m_state = Normal;
                break;
            }
            // At a message's start, "#14AB\nC" goes as follows: '1' asks for one length digit, '4'
            // makes m_left 4, and the next four bytes, line feed included, are skipped as data.
            m_length = m_length * 10 + static_cast<unsigned long long>(byte - '0');
            if (--m_digits == 0) {
                m_left = m_length;
                m_state = m_left ? Data : Normal;
            }
            continue;
        default:
            break;
        }
        if (Text(byte)) {
            ended = true;
            return i;
        }
    }
    return i;
}

void MessageFramer::Reset() {
    m_state = Normal;
    m_atStart = true;
    m_quoted = false;
    m_elementStart = true;
}

bool MessageFramer::Text(unsigned char byte) {
    if (byte == '\n') {
        Reset();
        return true;
    }
    if (byte == '#' && m_elementStart) {
        m_state = Hash;
        m_elementStart = false;
        return false;
    }
    if (byte == '"') m_quoted = !m_quoted;
    // Any other byte clears the flag. In "1,#14..." the '#' starts a block, but in "1, #14..." the
    // space means it does not.
    m_elementStart = !m_quoted && (byte == ',' || byte == ';');
    return false;
}
