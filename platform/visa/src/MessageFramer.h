#pragma once
// Splits the reply stream into messages as IEEE 488.2 frames them: END is
// the line feed that ends a message, never a byte inside definite-length
// block data. A block ("#<d><length>") starts only where a response element
// starts, at the start of the message or after a ',' or ';' outside a quoted
// string: a '#' inside "..." or within a text is an ordinary byte. A line
// feed ends the message also inside quotes, so an unbalanced quote cannot
// hold a read until its time-out.
#include <cstddef>

class MessageFramer {
public:
    // How many of the `size` bytes belong to the current message: up to and
    // including its END, or all of them. `ended` tells whether END was among
    // them; the framer then stands at the next message's start. Block data is
    // passed over in one step, so a scan costs the bytes outside blocks.
    std::size_t Scan(const unsigned char* data, std::size_t size, bool& ended);
    // The next byte starts a new message.
    void Reset();
    // No byte of the current message has been scanned yet.
    bool AtMessageStart() const { return m_atStart; }

private:
    bool Text(unsigned char byte);

    enum State { Normal, Hash, Digits, Data } m_state = Normal;
    bool m_atStart = true;
    bool m_quoted = false;       // within a quoted string ("" inside one toggles twice)
    bool m_elementStart = true;  // the next byte starts a response element
    int m_digits = 0;
    unsigned long long m_length = 0, m_left = 0;
};
