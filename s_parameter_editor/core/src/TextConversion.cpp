/*
 * Converts wide text to and from ISO-8859-1 and UTF-8 through Boost.Locale, and reads a signed
 * decimal int from an edit's text, falling back on anything else.
 */
#include "sundrel/TextConversion.h"

#include <cstdint>
#include <limits>

#include <boost/locale/encoding.hpp>

namespace conv = boost::locale::conv;

namespace {
const char* const latin1 = "ISO-8859-1";
}

// With conv::skip a character that ISO-8859-1 lacks is dropped, so the result is shorter than the
// text; callers can compare the sizes to detect this.
std::string ToLatin1(const std::wstring& text) { return conv::from_utf(text, latin1, conv::skip); }

std::wstring FromLatin1(const std::string& bytes) { return conv::to_utf<wchar_t>(bytes, latin1, conv::skip); }

std::string ToUtf8(const std::wstring& text) { return conv::utf_to_utf<char>(text, conv::skip); }

std::wstring FromUtf8(const std::string& bytes) { return conv::utf_to_utf<wchar_t>(bytes, conv::skip); }

int GetWindowInt(const std::wstring& windowText, int fallback) {
    std::size_t position = 0;
    const bool negative = !windowText.empty() && windowText[0] == L'-';
    if (!windowText.empty() && (windowText[0] == L'+' || windowText[0] == L'-')) {
        position = 1;
    }
    if (position == windowText.size()) {
        return fallback;  // empty, or a sign alone
    }
    // The magnitude -INT_MIN (2147483648) fits only in 64 bits, so "-2147483648" is accepted while
    // "2147483648" gives the fallback.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(std::numeric_limits<int>::min())
                                        : std::numeric_limits<int>::max();
    std::int64_t magnitude = 0;
    for (; position < windowText.size(); ++position) {
        const wchar_t c = windowText[position];
        if (c < L'0' || c > L'9') {
            return fallback;
        }
        magnitude = magnitude * 10 + (c - L'0');
        // Checked after every digit, so the magnitude never exceeds the limit by more than one
        // digit's worth and cannot overflow the 64-bit value.
        if (magnitude > limit) {
            return fallback;
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}
