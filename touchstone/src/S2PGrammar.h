#pragma once
// The Touchstone grammar, kept in its own translation unit because Spirit
// compiles slowly.

#include <string_view>

#include "touchstone/S2PDataFile.h"

// Parses the whole content into `out` (settings and rows replace the
// defaults in place). On a syntax error the callback, when set, receives
// "Expecting <...> here:\n\"<next 32 bytes>\"", the syntax callback, when
// set, the line and the reason, and false is returned.
bool ParseS2PText(std::string_view content, s2p_data_t& out,
                  const CS2PDataFile::ParseErrorCallback& onParseError,
                  const CS2PDataFile::SyntaxErrorCallback& onSyntaxError);
