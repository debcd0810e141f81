#pragma once
// The console's string: a text with number and hex-text conversions.

#include <cstdint>
#include <string>
#include <vector>

class CNrString {
public:
    CNrString() = default;
    explicit CNrString(const char* text);
    explicit CNrString(std::string text);
    virtual ~CNrString();

    void SetText(const char* text);
    void AssignString(const std::string& text);
    const std::string& GetText() const { return m_text; }
    // Writable access counts as a replacement of the text.
    std::string& Text();
    const char* c_str() const { return m_text.c_str(); }

    // Each conversion that takes a text makes it the string's text first
    // (nullptr = use the string's own text).
    int ToInt(const char* text = nullptr);
    std::int32_t ToLong(const char* text = nullptr);
    double ToDouble(const char* text = nullptr);
    // Every character, read from the end, is one hexadecimal digit; a
    // character that is no hex digit counts as 0 ("0x1F" gives 31).
    int HexToInt(const char* text = nullptr);
    // Blanks removed, each pair of characters from the start becomes one
    // byte (an odd last character is ignored). The bytes stay owned by the
    // string until the next call; count receives their number.
    const std::uint8_t* HexToBytes(int& count, const char* text = nullptr);
    const std::vector<std::uint8_t>& GetBytes() const { return m_bytes; }
    // Cuts the text before the first byte below 0x20 or at or above 0x80:
    // the given NUL-terminated buffer in place, else the string's own text.
    void CutAtControlChar(char* buffer = nullptr);

    int GetLastInt() const { return m_lastInt; }
    std::int32_t GetLastLong() const { return m_lastLong; }

protected:
    // Called after the text was replaced or changed in place.
    virtual void OnTextReplaced() {}

    std::string m_text;

private:
    std::int32_t m_lastLong = 0;
    int m_lastInt = 0;
    std::vector<std::uint8_t> m_bytes;
};
