/*
 * Text helpers of the terminal: splitting typed input into lines, preparing a line for sending,
 * parsing hex input, splitting replies at an end-of-transmission character and building hex dump
 * lines. The functions keep no state; CHexLine holds the line in progress between calls until
 * Flush or Reset.
 */
#include "terminal/TerminalText.h"

#include "CFormat.h"
#include "CNrString.h"

namespace terminal {

namespace {

constexpr std::size_t kMaxSentLine = 499;

// Bytes 32 to 127 are shown as they are.
bool IsShownAsIs(unsigned char c) { return c >= 32 && c <= 127; }

}  // namespace

// Splits at LF, drops one CR before it, and cuts each line to maxLength. Empty text gives one
// empty line, and a final LF gives a trailing empty line. Example: "A\r\nB\n" gives "A", "B" and
// "".
std::vector<std::string> EditLines(const std::string& text, std::size_t maxLength) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > maxLength) line.resize(maxLength);
        lines.push_back(std::move(line));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// The length cap comes before CutAtControlChar.
std::string SendableLine(const std::string& line) {
    CNrString text(line.substr(0, kMaxSentLine));
    text.CutAtControlChar();
    return text.GetText();
}

std::vector<std::uint8_t> HexInputBytes(const std::string& line) {
    CNrString text;
    int count = 0;
    text.HexToBytes(count, line.c_str());
    return text.GetBytes();
}

// The text after the last eot goes out without a line end, so the next reply continues it.
// Example: "ab\x04c" gives the line "ab", then leaves "c" open.
void AddSplitAtEot(CUserString& pane, const std::string& text, char eot) {
    std::string piece;
    for (char c : text) {
        if (c == eot) {
            pane.AddLine(piece.c_str());
            piece.clear();
        } else {
            piece += IsShownAsIs(static_cast<unsigned char>(c)) ? c : '.';
        }
    }
    pane.AddString(piece);
}

// Each byte adds three hex characters and one shown character; returns true once kBytesPerLine
// bytes are in, so the caller flushes.
bool CHexLine::Add(std::uint8_t byte) {
    m_hex += FormatC("%02X ", byte);
    m_chars += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
    return ++m_count >= kBytesPerLine;
}

// A short line is padded to kHexWidth so its " - " and characters line up with full lines; an
// empty line writes nothing. Reset always follows.
void CHexLine::Flush(CUserString& pane) {
    if (!m_chars.empty()) {
        if (m_hex.size() < kHexWidth) m_hex.append(kHexWidth - m_hex.size(), ' ');
        pane.AddString(m_hex);
        pane.Add(" - ");
        pane.AddLine(m_chars.c_str());
    }
    Reset();
}

void CHexLine::Reset() {
    m_hex.clear();
    m_chars.clear();
    m_count = 0;
}

}  // namespace terminal
