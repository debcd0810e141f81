/*
 * Converts numbers and flags to and from the exchange file's text with to_chars and from_chars,
 * which use no locale. Each reader trims whitespace, lets one leading plus through and accepts a
 * text only when all of it is consumed. It writes its output only on success.
 */
#include "sparam/SParaText.h"

#include <charconv>
#include <cmath>

namespace quorra_sparam {

namespace {

const char* const whitespace = " \t\r\n\v\f";

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(whitespace);
    if (first == std::string::npos) {
        return std::string();
    }
    const auto last = text.find_last_not_of(whitespace);
    // A non-blank character exists here, so last is at or after first: for "  7 " first and last
    // are both 2, giving "7".
    return text.substr(first, last - first + 1);
}

// from_chars takes no leading '+'; a single one is allowed before a digit,
// a point or a letter.
const char* SkipPlus(const char* first, const char* last) {
    // A lone "+" is kept and then fails to parse; "+-5" and "++5" keep their plus and fail too,
    // while "+.5" becomes ".5".
    if (last - first > 1 && first[0] == '+' && first[1] != '-' && first[1] != '+') {
        return first + 1;
    }
    return first;
}

}  // namespace

std::string NumberText(double value) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    char text[32];
    // 17 significant digits with sign, point and exponent fit in 32 bytes; to_chars writes no NUL,
    // so the string ends at result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 17);
    return std::string(text, result.ptr);
}

bool ReadNumber(const std::string& text, double& value) {
    const std::string trimmed = Trimmed(text);
    const char* last = trimmed.data() + trimmed.size();
    const char* first = SkipPlus(trimmed.data(), last);
    double read = 0.0;
    const auto result = std::from_chars(first, last, read, std::chars_format::general);
    // A trailing rest such as "1.5x" leaves ptr short of last and is refused, as is a value
    // outside the double range.
    if (trimmed.empty() || result.ec != std::errc() || result.ptr != last) {
        return false;
    }
    value = read;
    return true;
}

bool ReadInteger(const std::string& text, std::int32_t& value) {
    const std::string trimmed = Trimmed(text);
    const char* last = trimmed.data() + trimmed.size();
    const char* first = SkipPlus(trimmed.data(), last);
    std::int32_t read = 0;
    const auto result = std::from_chars(first, last, read);
    if (trimmed.empty() || result.ec != std::errc() || result.ptr != last) {
        return false;
    }
    value = read;
    return true;
}

const char* FlagText(bool flag) { return flag ? "true" : "false"; }

bool ReadFlag(const std::string& text, bool& flag) {
    const std::string trimmed = Trimmed(text);
    if (trimmed == "true" || trimmed == "1") {
        flag = true;
        return true;
    }
    if (trimmed == "false" || trimmed == "0") {
        flag = false;
        return true;
    }
    return false;
}

}  // namespace quorra_sparam
