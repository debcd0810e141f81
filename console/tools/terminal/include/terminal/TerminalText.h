#pragma once
// The terminal's text rules: typed lines as they are sent, hex input,
// and received text as the output pane shows it.

#include <cstdint>
#include <string>
#include <vector>

#include "CUserString.h"

namespace terminal {

// The lines of a multi-line edit's text, as the edit counts them (a text
// ending in a line break has an empty last line); each line is cut to
// `maxLength` characters and loses a trailing carriage return.
std::vector<std::string> EditLines(const std::string& text, std::size_t maxLength);

// A typed line as it is sent: at most 499 characters, cut before the
// first control character or byte above 127.
std::string SendableLine(const std::string& line);

// Blanks removed, two hex digits a byte, an odd last digit dropped, a
// character that is no hex digit counting as 0.
std::vector<std::uint8_t> HexInputBytes(const std::string& line);

// Adds received text split at the end-of-text character: each piece before
// it as a line, other control characters and bytes above 127 as '.', the
// rest after the last end-of-text character without a line break.
void AddSplitAtEot(CUserString& pane, const std::string& text, char eot);

// The hex line being built in hex mode: 16 bytes a line, hex digits and
// the bytes as characters.
class CHexLine {
public:
    static constexpr int kBytesPerLine = 16;
    static constexpr std::size_t kHexWidth = 48;

    // Adds one byte; true when the line is full.
    bool Add(std::uint8_t byte);
    // Writes a line that holds bytes into the pane ("<hex> - <chars>\r\n",
    // the hex part padded to 48 characters) and starts a new one.
    void Flush(CUserString& pane);
    void Reset();
    int GetCount() const { return m_count; }

private:
    std::string m_hex;
    std::string m_chars;
    int m_count = 0;
};

}  // namespace terminal
