#pragma once
// Turns the point where the Touchstone grammar gave up into a line number and
// a reason a user can act on. Kept apart from the grammar: only a refused
// text comes here.

#include <cstddef>
#include <string>
#include <string_view>

#include "touchstone/S2PDataFile.h"

// `where` is the offset in `text` where the grammar stopped (after blanks and
// comments), `numbersPerLine` the count of numbers of the file's data lines
// and `expected` the grammar's name of what it looked for there ("<eoi>").
S2PSyntaxError DescribeSyntaxError(std::string_view text, std::size_t where, unsigned numbersPerLine,
                                   const std::string& expected);
