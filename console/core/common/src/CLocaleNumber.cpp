#include "CLocaleNumber.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "CFormat.h"

CLocaleNumber::CLocaleNumber() {
    // What the process's own formatting produces (it depends on LC_NUMERIC).
    char sample[16];
    std::snprintf(sample, sizeof sample, "%4.2f", 1.23);
    if (sample[1] == '.') {
        m_ownSeparator = '.';
        m_foreignSeparator = ',';
    } else {
        m_ownSeparator = ',';
        m_foreignSeparator = '.';
    }
}

double CLocaleNumber::TextToDouble(const char* text) const {
    if (!text) return 0.0;
    // Read in the "C" locale, so any separator becomes the point.
    std::string copy(text);
    std::replace(copy.begin(), copy.end(), ',', '.');
    return StrToDoubleC(copy.c_str());
}

double CLocaleNumber::StringToDouble(const std::string& text) const { return TextToDouble(text.c_str()); }

double CLocaleNumber::DbmToWatt(double dbm) { return std::pow(10.0, dbm / 10.0) * 0.001; }

double CLocaleNumber::WattToDbm(double watt) {
    return 10.0 * std::log10(std::max(std::fabs(watt), 1e-15) / 0.001);
}
