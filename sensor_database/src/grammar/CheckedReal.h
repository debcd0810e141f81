#pragma once
// Real numbers of the grammar. A list or an alternative would go on behind
// a number that does not fit a double as if it were not there; these
// parsers report it as a syntax error at the number itself, and fail without
// moving on an item that is no number.

#include "FromCharsReal.h"

namespace vellix::grammar {

// In place of qi::double_ and the unsigned real parser; as terminals they
// take semantic actions like any other parser.
inline const auto& real_ = suite_parsing::checked_from_chars_real;
inline const auto& ureal_ = suite_parsing::checked_from_chars_ureal;

}  // namespace vellix::grammar
