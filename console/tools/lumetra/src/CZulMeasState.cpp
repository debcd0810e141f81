/*
 * Turns raw power readings into display text and keeps the display settings that shape it. A
 * reading can be shown as watts with an engineering prefix, as dBm, as dB against a reference, or
 * as percent deviation from that reference. ConvertValue maps a reading into the current unit and
 * leaves its sign in m_positive. FormatValue builds on it and carries the prefix and digit count
 * from one reading to the next, so they change only with hysteresis. Serialize moves the settings
 * to and from INI keys, while FormatScaleLabel and GetUnitText supply the labels.
 */
#include "lumetra/CZulMeasState.h"

#include <cmath>
#include <cstdio>

#include "CIniFile.h"

namespace {
// Watt rounding steps by resolution index; one shared read-only table.
constexpr double kRoundingSteps[5] = {1.0, 1e-10, 1e-10, 1e-11, 1e-12};
constexpr int kDefaultUnit = CZulMeasState::kWatt;
constexpr int kDefaultResolution = 4;

bool ValidUnit(int unit) { return unit >= CZulMeasState::kWatt && unit <= CZulMeasState::kPercent; }
bool ValidResolution(int resolution) { return resolution >= 0 && resolution <= 4; }

// The prefix of an engineering exponent as UTF-8 text; `other` for the rest.
const char* PrefixText(int exponent, const char* other) {
    switch (exponent) {
    case 0:
        return "";
    case 3:
        return "k";
    case 6:
        return "M";
    case 9:
        return "G";
    case -12:
        return "p";
    case -9:
        return "n";
    case -6:
        return CZulMeasState::kMicroText;
    case -3:
        return "m";
    default:
        return other;
    }
}
}  // namespace

// An index outside 0..4 reads the entry for resolution 4 instead of reading past the table.
double CZulMeasState::RoundingStep(int resolution) {
    return kRoundingSteps[ValidResolution(resolution) ? resolution : kDefaultResolution];
}

void CZulMeasState::SetUnit(int unit) { m_unit = ValidUnit(unit) ? unit : kDefaultUnit; }

void CZulMeasState::SetResolution(int resolution) {
    m_resolution = ValidResolution(resolution) ? resolution : kDefaultResolution;
}

// The archive only picks the direction; the values themselves go through INI keys in kSection, and
// booleans are kept as 1 or 0.
void CZulMeasState::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        IniWriteDouble(kSection, "Frequency", m_frequency);
        IniWriteDouble(kSection, "Offset", m_offset);
        IniWriteInt(kSection, "OffsetCorrOn", m_offsetCorrOn ? 1 : 0);
        IniWriteInt(kSection, "AutoAverage", m_autoAverage ? 1 : 0);
        IniWriteDouble(kSection, "AverageCount", m_averageCount);
        IniWriteDouble(kSection, "RefVal", m_refVal);
        IniWriteDouble(kSection, "IntegrationTime", m_integrationTime);
        IniWriteInt(kSection, "Unit", m_unit);
        IniWriteInt(kSection, "Resolution", m_resolution);
        return;
    }
    // A value that is not a finite number keeps the default.
    m_frequency = IniReadDouble(kSection, "Frequency", 5e7);
    if (!std::isfinite(m_frequency)) m_frequency = 5e7;
    m_offset = IniReadDouble(kSection, "Offset", 0.0);
    if (!std::isfinite(m_offset)) m_offset = 0.0;
    m_offsetCorrOn = IniReadInt(kSection, "OffsetCorrOn", 1) != 0;
    m_autoAverage = IniReadInt(kSection, "AutoAverage", 1) != 0;
    const double count = IniReadDouble(kSection, "AverageCount", 16.0);
    // A count the store cannot hold as an int keeps the default.
    m_averageCount = std::isfinite(count) && std::fabs(count) < 2147483647.0 ? static_cast<int>(count) : 16;
    m_refVal = IniReadDouble(kSection, "RefVal", 1.0);
    m_integrationTime = IniReadDouble(kSection, "IntegrationTime", 0.02);
    SetUnit(IniReadInt(kSection, "Unit", kDefaultUnit));
    SetResolution(IniReadInt(kSection, "Resolution", kDefaultResolution));
}

// Returns the magnitude in the current unit and leaves the sign in m_positive. Watts are rounded
// to the nearest multiple of the rounding step: with step 1e-12, 3.4e-12 gives floor(3.4 + 0.5) =
// 3, so the result is 3e-12.
double CZulMeasState::ConvertValue(double raw) {
    double x = raw;
    switch (m_unit) {
    case kWatt: {
        const double step = RoundingStep(m_resolution);
        x = std::floor(x / step + 0.5) * step;
        break;
    }
    case kDbm: {
        // A zero reading counts as 1e-15 W, which reads -120 dBm.
        const double m = x == 0.0 ? 1e-15 : std::fabs(x);
        x = 10.0 * std::log10(m / 0.001);
        break;
    }
    case kDb:
        // A zero reference is replaced for good by 1e-99 so the division is defined; a zero
        // reading counts as 1e-12.
        if (m_refVal == 0.0) m_refVal = 1e-99;
        x = 10.0 * std::log10(std::fabs((x == 0.0 ? 1e-12 : x) / m_refVal));
        break;
    default:
        // A reading of 1.1 against reference 1.0 gives 10 percent; a zero reference gives 100.
        x = m_refVal != 0.0 ? (x - m_refVal) / m_refVal * 100.0 : 100.0;
        break;
    }
    m_positive = x >= 0.0;
    return std::fabs(x);
}

// Puts the decimal point in a fixed column. The number is printed with 0 to 5 decimals, and any
// other count gives 0. Trailing blanks are then cut, and blanks go in front until the part before
// the point is 6 wide, so 3.14 becomes five blanks and "3.14".
std::string CZulMeasState::FixedColumn(double value, int decimals) {
    static const char* const kFormats[] = {"%-8.0f", "%-8.1f", "%-8.2f", "%-8.3f", "%-8.4f", "%-8.5f"};
    const char* format = decimals >= 0 && decimals <= 5 ? kFormats[decimals] : kFormats[0];
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, format, value);
    std::string text(buffer);
    const auto last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    const auto point = text.find('.');
    const std::size_t integerPart = point == std::string::npos ? text.size() : point;
    if (integerPart < 6) text.insert(0, 6 - integerPart, ' ');
    return text;
}

// Returns true only when a watt reading lands on another prefix than the one recorded before; the
// other units return false. The raw reading is kept for SetReference.
bool CZulMeasState::FormatValue(std::string& text, double raw) {
    m_lastValue = raw;
    // The exponent of the rounding step, e.g. -12 for 1e-12 W.
    const int d = static_cast<int>(std::floor(std::log10(RoundingStep(m_resolution)) + 1e-9));
    const double v = ConvertValue(raw);
    if (m_unit != kWatt) {
        text = FixedColumn(v, m_unit == kPercent ? m_resolution - 2 : m_resolution - 1);
        KeepZeroPositive(text);
        return false;
    }

    // The first watt reading takes the prefix whose window holds the value, where each window is
    // 1.7e-12..2e-9 multiplied by 1000 per step. For example, 5e-6 lies in 1.7e-6..2e-3 and gets
    // exponent -6.
    if (m_exponent == kUnsetExponent) {
        m_exponent = -12;
        double scale = 1.0;
        for (int i = 0; i < 8; ++i, scale *= 1000.0) {
            if (1.7e-12 * scale <= v && v < 2e-9 * scale) {
                m_exponent = 3 * i - 12;
                break;
            }
        }
    }
    double e = v * std::pow(10.0, -m_exponent);
    // Keep the number within 0.17 .. 200 of its prefix unit while the
    // prefixes from pico to giga allow.
    for (;;) {
        // A reading of about zero keeps its prefix instead of stepping down to pico.
        if (std::fabs(e) <= 1e-14) break;
        if (e >= 200.0 && m_exponent < 9) {
            m_exponent += 3;
            e *= 0.001;
        } else if (e < 0.17 && m_exponent > -12) {
            m_exponent -= 3;
            e *= 1000.0;
        } else {
            break;
        }
    }
    const bool prefixChanged = m_exponent != m_previousExponent;
    m_previousExponent = m_exponent;

    // Decimal digits with hysteresis: one less from 20 of a decade on, one
    // more again only at 17 of the decade below.
    if (m_digits == kUnsetDigits) {
        m_digits = -5;
        for (int n = 6; n >= -5; --n) {
            if (e <= 20.0 * std::pow(10.0, -n)) {
                m_digits = n;
                break;
            }
        }
    } else if (e >= 20.0 * std::pow(10.0, -m_digits)) {
        --m_digits;
    } else if (e <= 17.0 * std::pow(10.0, -(m_digits + 1))) {
        ++m_digits;
    }
    // t counts the decades from the rounding step up to the prefix, and u is the decimals the
    // digit count asks for. The smaller of the two wins and pulls m_digits back with it.
    // Resolution 4, prefix -6 and e = 5 give t = 6, u = 2 and 3 decimals.
    const int t = m_exponent - d;
    const int u = m_resolution + m_digits - 2;
    int k = u;
    if (t < u) {
        m_digits = t - m_resolution + 2;
        k = t;
    }
    const int decimals = m_exponent <= -12 ? 0 : k + 1;
    text = FixedColumn(e, decimals);
    KeepZeroPositive(text);
    return prefixChanged;
}

void CZulMeasState::KeepZeroPositive(const std::string& text) {
    // A number that rounds to zero has no sign to show: "- 0.00 %" would
    // tell of a deviation the display does not resolve.
    if (text.find_first_of("123456789") == std::string::npos) m_positive = true;
}

void CZulMeasState::GetUnitText(std::string& text) const {
    switch (m_unit) {
    case kWatt:
        // Watts without a prefix keep the prefix's place as a blank.
        text = m_exponent == 0 ? std::string(" W") : std::string(PrefixText(m_exponent, "x")) + "W";
        break;
    case kDbm:
        text = "dBm";
        break;
    case kDb:
        text = "dB";
        break;
    default:
        text = "%";
        break;
    }
}

char CZulMeasState::GetPrefixChar(int exponent) const {
    switch (exponent) {
    case 0:
        return ' ';
    case 3:
        return 'k';
    case 6:
        return 'M';
    case 9:
        return 'G';
    case -12:
        return 'p';
    case -9:
        return 'n';
    case -6:
        return kMicroOem;
    case -3:
        return 'm';
    default:
        return 'x';
    }
}

// The prefix exponent k is log10 of the magnitude rounded up in steps of three, so the number
// shown stays below 1000. For 1e-9, (-9 - 2.999) / 3 rounds up to -3, giving k = -9 and "+1 n".
// Using 2.999 sends exactly 1000 to "+1 k" rather than "+1000 ".
void CZulMeasState::FormatScaleLabel(std::string& text, double value, int decimals) const {
    const char sign = value < 0.0 ? '-' : '+';
    const double m = std::fabs(value);
    // A zero (or unusable) limit has no logarithm: it is drawn without prefix.
    const int k =
        m > 0.0 && std::isfinite(m) ? static_cast<int>(std::ceil((std::log10(m) - 2.999) / 3.0)) * 3 : 0;
    const double g = m / std::pow(10.0, k);
    int width = g < 10.0 ? 1 : (g < 100.0 ? 2 : 3);
    int n = decimals;
    if (n < 0) n = 4 - width;
    if (n > 0) width += n + 1;
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%c%*.*f ", sign, width, n, g);
    text = std::string(buffer) + PrefixText(k, "?");
}

// A zero argument asks for the last reading passed to FormatValue to become the reference.
void CZulMeasState::SetReference(double value) { m_refVal = value != 0.0 ? value : m_lastValue; }
