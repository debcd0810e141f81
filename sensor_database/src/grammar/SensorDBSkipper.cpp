/*
 * Skips one "<!--" comment for the skipper. A comment counts only when a "-->" follows it. A
 * failed search records in the shared memo where its body began, so on the same text any later
 * opener at or past that point fails at once.
 */
#include "grammar/SensorDBSkipper.h"

#include <algorithm>
#include <cstring>

namespace vellix::grammar {

sensordb_skipper::sensordb_skipper() : memo(std::make_shared<unclosed_comment_memo>()) {}

bool sensordb_skipper::SkipComment(Iterator& first, const Iterator& last) const {
    static constexpr char kOpen[] = "<!--";
    static constexpr char kClose[] = "-->";
    constexpr std::size_t kOpenLength = sizeof kOpen - 1;
    if (static_cast<std::size_t>(last - first) < kOpenLength || std::memcmp(first, kOpen, kOpenLength) != 0) {
        return false;
    }
    const Iterator body = first + kOpenLength;
    if (memo->text_end == last && memo->no_close_from != nullptr && body >= memo->no_close_from) {
        return false;
    }
    const Iterator close = std::search(body, last, kClose, kClose + sizeof kClose - 1);
    if (close == last) {
        // Keeps the earliest start, since no close found from there means none from any later
        // point either.
        if (memo->text_end != last || memo->no_close_from == nullptr || body < memo->no_close_from) {
            memo->text_end = last;
            memo->no_close_from = body;
        }
        return false;
    }
    first = close + (sizeof kClose - 1);
    return true;
}

}  // namespace vellix::grammar
