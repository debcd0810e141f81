#pragma once
// The hex view's text: per line the hex column, "  |   " and the character
// column; lines end with CR LF except the last.

#include <cstddef>
#include <cstdint>
#include <string>

// A line length of 0 counts as 1.
std::string FormatHexDump(const std::uint8_t* data, std::size_t length, int lineLength);
