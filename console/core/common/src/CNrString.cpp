/*
 * Holds one text and parses it on demand as a decimal int, a 32-bit long, a double, a hex number
 * or a run of hex bytes. Each To* or Hex* method first replaces the stored text when given a
 * non-null argument, and otherwise parses what is stored. SetText, AssignString and Text call
 * OnTextReplaced, and CutAtControlChar does so when it shortens m_text.
 */
#include "CNrString.h"

#include "CFormat.h"
#include "CLocaleNumber.h"

namespace {

// A character that is not a hex digit counts as zero instead of ending the number, so "1G" reads
// as 0x10.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

bool IsControlOrHigh(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte >= 0x80;
}

}  // namespace

CNrString::CNrString(const char* text) : m_text(text ? text : "") {}

CNrString::CNrString(std::string text) : m_text(std::move(text)) {}

CNrString::~CNrString() = default;

void CNrString::SetText(const char* text) {
    m_text = text ? text : "";
    OnTextReplaced();
}

void CNrString::AssignString(const std::string& text) {
    m_text = text;
    OnTextReplaced();
}

// OnTextReplaced runs before the reference is handed out, because later writes through it go
// unseen.
std::string& CNrString::Text() {
    OnTextReplaced();
    return m_text;
}

int CNrString::ToInt(const char* text) {
    if (text) SetText(text);
    m_lastInt = TextToInt(m_text.c_str());
    return m_lastInt;
}

std::int32_t CNrString::ToLong(const char* text) {
    if (text) SetText(text);
    m_lastLong = TextToLong(m_text.c_str());
    return m_lastLong;
}

double CNrString::ToDouble(const char* text) {
    if (text) SetText(text);
    return CLocaleNumber().TextToDouble(m_text.c_str());
}

int CNrString::HexToInt(const char* text) {
    if (text) SetText(text);
    // 32-bit arithmetic that wraps like the sensor's words.
    std::uint32_t value = 0;
    // Digits are weighed from the right, so "1F" gives 15*1 + 1*16 = 31. After eight digits the
    // weight wraps to zero, so only the last eight count, and "FFFFFFFF" comes out as -1.
    std::uint32_t weight = 1;
    for (auto it = m_text.rbegin(); it != m_text.rend(); ++it) {
        value += static_cast<std::uint32_t>(HexDigitValue(*it)) * weight;
        weight *= 16;
    }
    m_lastLong = static_cast<std::int32_t>(value);
    return static_cast<int>(m_lastLong);
}

const std::uint8_t* CNrString::HexToBytes(int& count, const char* text) {
    if (text) SetText(text);
    // Each HexToInt call below replaces m_text with its two-digit slice, so the digits are copied
    // out first and m_text ends up holding the last pair.
    std::string digits;
    for (char c : m_text)
        if (c != ' ') digits += c;
    m_bytes.clear();
    // A trailing odd digit is dropped, so "1 2 3" gives the single byte 0x12.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        m_bytes.push_back(static_cast<std::uint8_t>(HexToInt(digits.substr(i, 2).c_str())));
    count = static_cast<int>(m_bytes.size());
    return m_bytes.empty() ? nullptr : m_bytes.data();
}

// With a buffer, cuts that buffer at its first byte below 0x20 or at 0x80 and above, leaving
// m_text alone; with null, cuts m_text the same way.
void CNrString::CutAtControlChar(char* buffer) {
    if (buffer) {
        for (char* p = buffer; *p; ++p) {
            if (IsControlOrHigh(*p)) {
                *p = '\0';
                break;
            }
        }
        return;
    }
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        if (IsControlOrHigh(m_text[i])) {
            m_text.resize(i);
            OnTextReplaced();
            break;
        }
    }
}
