#pragma once
// The one report of a syntax error: which item the grammar expected and the
// text where it was missing.

#include "grammar/SensorDBSkipper.h"

#include <boost/spirit/home/support/info.hpp>

#include <functional>
#include <string>

namespace vellix::grammar {

using MessageCallback = std::function<void(const std::string&)>;

// "Expecting <what> here:" LF, then the text from `position` (at most 32
// bytes) in double quotes.
std::string FormatSyntaxError(const boost::spirit::info& expected, Iterator position, Iterator last);

// Attached to the grammar's start rule; hands the report to the caller's
// message callback when there is one.
struct zul_error_handler_impl {
    using result_type = void;

    void operator()(Iterator position, Iterator last, const boost::spirit::info& expected) const;

    MessageCallback callback;
};

}  // namespace vellix::grammar
