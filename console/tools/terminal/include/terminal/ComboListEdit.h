#pragma once
// The combo list editor's text rules: the history as one line per entry,
// and the edited lines entered back one by one as newly used entries.

#include <string>
#include <vector>

#include "ComboHistory.h"

namespace terminal {

// Every non-empty entry, top to bottom, each followed by "\r\n".
std::string ComboListText(const std::vector<std::string>& items);

// Empties the list, then enters each line (at most 199 characters) as a
// newly used entry, so that the last line ends on top; the history's text
// becomes the first line, which is answered.
std::string ApplyComboListText(CComboHistory& history, std::vector<std::string>& items,
                               const std::string& text);

}  // namespace terminal
