/*
 * Renders a byte buffer as text lines of hex pairs followed by their printable characters.
 */
#include "HexDump.h"

#include <cstdio>

// Each line holds perLine hex pairs, then "  |   ", then one character per byte, with bytes
// outside 0x20..0x7E shown as '.'. Positions past the end print " . " and '.', so the last line
// keeps full width. Lines are joined by "\r\n" with none at the end; an empty or null buffer still
// yields one padded line, and a lineLength below 1 is treated as 1.
std::string FormatHexDump(const std::uint8_t* data, std::size_t length, int lineLength) {
    const std::size_t perLine = lineLength < 1 ? 1 : static_cast<std::size_t>(lineLength);
    std::string text;
    if (!data) length = 0;
    for (std::size_t p = 0;; p += perLine) {
        for (std::size_t t = p; t < p + perLine; ++t) {
            if (t < length) {
                char pair[8];
                std::snprintf(pair, sizeof pair, "%02X ", data[t]);
                text += pair;
            } else {
                text += " . ";
            }
        }
        text += "  |   ";
        for (std::size_t t = p; t < p + perLine; ++t) {
            const bool printable = t < length && data[t] >= 0x20 && data[t] <= 0x7E;
            text += printable ? static_cast<char>(data[t]) : '.';
        }
        if (p + perLine >= length) break;
        text += "\r\n";
    }
    return text;
}
