#pragma once
// The editor's error code table and the message text of one error record.

#include <cstddef>
#include <cstdint>
#include <string>

#include "MorvaneDLLError.h"

struct ErrorCodeRow {
    std::int32_t code;
    const char* message;
};

// The whole table, ordered by code.
const ErrorCodeRow* ErrorCodeTable(std::size_t& rowCount);

// The table's message for the code ("An unknown error occured!" when it is
// missing); with a text (a path, ISO-8859-1) in front as "\"text\": ".
std::wstring ErrorText(const MorvaneDLLError& error);
