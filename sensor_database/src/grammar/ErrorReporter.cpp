/*
 * Turns the item the grammar expected, and the text where it was missing, into one message for the
 * caller's callback.
 */
#include "grammar/ErrorReporter.h"

#include <algorithm>
#include <sstream>

namespace vellix::grammar {

namespace {
constexpr std::ptrdiff_t kQuotedBytes = 32;
}

std::string FormatSyntaxError(const boost::spirit::info& expected, Iterator position, Iterator last) {
    std::ostringstream text;
    text << "Expecting " << expected << " here:\n\""
         << std::string(position, position + std::min(kQuotedBytes, last - position)) << '"';
    return text.str();
}

void zul_error_handler_impl::operator()(Iterator position, Iterator last,
                                        const boost::spirit::info& expected) const {
    if (callback) {
        callback(FormatSyntaxError(expected, position, last));
    }
}

}  // namespace vellix::grammar
