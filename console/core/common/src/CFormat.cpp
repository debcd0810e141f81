/*
 * Formats and reads numbers by the "C" locale's rules whatever locale the program uses:
 * printf-style formatting switches only the calling thread to a shared "C" locale for the call,
 * doubles are read with strtod_l under that locale, and integers are read in base 10 and clamped
 * to their type's range.
 */
#include "CFormat.h"

#include <clocale>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

locale_t ClassicLocale() {
    // Created once, on the first call, by the function-local static, and shared by every caller.
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

// Switches the calling thread to the "C" locale for the lifetime of the
// object; other threads keep theirs.
class CClassicLocaleScope {
public:
    CClassicLocaleScope() : m_previous(uselocale(ClassicLocale())) {}
    ~CClassicLocaleScope() { uselocale(m_previous); }
    CClassicLocaleScope(const CClassicLocaleScope&) = delete;
    CClassicLocaleScope& operator=(const CClassicLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// strtoll already saturates at the long long limits, then low and high clip further, so
// "99999999999" gives INT_MAX through TextToInt; null text gives 0.
long long ClampedInteger(const char* text, long long low, long long high) {
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

}  // namespace

std::string VFormatC(const char* format, va_list args) {
    CClassicLocaleScope scope;
    va_list copy;
    // The measuring vsnprintf consumes its va_list, so it works on a copy and the second call
    // writes with the original.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A zero length and a formatting error (negative) both give empty text.
    if (length <= 0) return std::string();
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

std::string FormatC(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VFormatC(format, args);
    va_end(args);
    return text;
}

double StrToDoubleC(const char* text, const char** end) {
    if (!text) {
        if (end) *end = text;
        return 0.0;
    }
    char* stop = nullptr;
    const double value = strtod_l(text, &stop, ClassicLocale());
    if (end) *end = stop;
    return value;
}

int TextToInt(const char* text) { return static_cast<int>(ClampedInteger(text, INT_MIN, INT_MAX)); }

std::int32_t TextToLong(const char* text) {
    return static_cast<std::int32_t>(ClampedInteger(text, INT32_MIN, INT32_MAX));
}
