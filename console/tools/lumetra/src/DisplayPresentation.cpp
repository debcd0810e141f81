/*
 * Derives what the analog bar shows from the measurement settings. ComputeAnalogBar converts a
 * reading with ConvertValue and restores its sign from IsPositive. It then fills an AnalogBarScale
 * with a 0..100 position, end labels from FormatScaleLabel and a tick count. CheckRefreshRate vets
 * a typed refresh period, and LoggingTitle builds a title string.
 */
#include "lumetra/DisplayPresentation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "CLocaleNumber.h"

namespace {
// NaN or infinity lands at the left end, 0.
double Clamp(double percent) { return std::isfinite(percent) ? std::clamp(percent, 0.0, 100.0) : 0.0; }

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

// Lays the watt bar out logarithmically over whole decades around the power limits. Limits 1e-9
// and 5e-3 give decades -9 to -2, seven in all, so 1e-6 sits at (-6 + 9) * 100 / 7 = 42.9. A
// non-positive minimum counts as 1e-12.
void WattBar(CZulMeasState& settings, double s, AnalogBarScale& bar) {
    const double minPower = settings.GetMinPower() > 0.0 ? settings.GetMinPower() : 1e-12;
    const double maxPower = settings.GetMaxPower() > minPower ? settings.GetMaxPower() : minPower * 10.0;
    const int lowDecade = static_cast<int>(std::floor(std::log10(minPower)));
    const int highDecade = static_cast<int>(std::floor(std::log10(maxPower))) + 1;
    const double a = std::pow(10.0, lowDecade), b = std::pow(10.0, highDecade);
    bar.position = s > 0.0 ? Clamp((std::log10(s) - lowDecade) * 100.0 / (highDecade - lowDecade)) : 0.0;
    std::string right, left;
    settings.FormatScaleLabel(right, b, 0);
    settings.FormatScaleLabel(left, a, 0);
    // A left end without a prefix of its own reads in the right end's prefix.
    if (!left.empty() && left.back() == ' ' && !right.empty() && right.back() != ' ')
        left += right.substr(right.find_last_of(' ') + 1);
    bar.right = right + "W";
    bar.left = left + "W";
    bar.count = 10;
    bar.decades = highDecade - lowDecade;
}
}  // namespace

AnalogBarScale ComputeAnalogBar(CZulMeasState& settings, double raw) {
    AnalogBarScale bar;
    const double magnitude = settings.ConvertValue(raw);
    const double s = settings.IsPositive() ? magnitude : -magnitude;
    switch (settings.GetUnit()) {
    case CZulMeasState::kWatt:
        WattBar(settings, s, bar);
        break;
    // The dBm bar is linear between the limits in dBm, with one tick per whole 10 dB.
    case CZulMeasState::kDbm: {
        const double a = CLocaleNumber::WattToDbm(settings.GetMinPower());
        const double b = CLocaleNumber::WattToDbm(settings.GetMaxPower());
        bar.position = b > a ? Clamp((s - a) * 100.0 / (b - a)) : 0.0;
        settings.FormatScaleLabel(bar.left, a, 0);
        settings.FormatScaleLabel(bar.right, b, 0);
        bar.left += "dBm";
        bar.right += "dBm";
        bar.count = b > a ? static_cast<int>(std::floor((b - a) / 10.0)) : 0;
        break;
    }
    // dB and percent use a range symmetric about zero, reaching the next power of ten above the
    // reading and at least 0.1 dB or 1 %. For example, -3.5 dB gives -10..10 and position 32.5. A
    // bound of 0.1 dB comes out as "+100 mdB", which is rewritten to "+0.1 dB".
    default: {
        const bool percent = settings.GetUnit() == CZulMeasState::kPercent;
        const double floorB = percent ? 1.0 : 0.1;
        double b = s != 0.0 ? std::pow(10.0, std::floor(std::log10(std::fabs(s))) + 1.0) : floorB;
        b = std::max(b, floorB);
        const double a = -b;
        bar.position = Clamp((s - a) * 100.0 / (b - a));
        settings.FormatScaleLabel(bar.left, a, 0);
        settings.FormatScaleLabel(bar.right, b, 0);
        const char* unit = percent ? "%" : "dB";
        bar.left += unit;
        bar.right += unit;
        Replace(bar.left, "100 mdB", "0.1 dB");
        Replace(bar.right, "100 mdB", "0.1 dB");
        bar.count = 20;
        break;
    }
    }
    return bar;
}

// Text that is not a number reads as 0. A value outside kMinRefreshMs..kMaxRefreshMs comes back
// not accepted, replaced by the nearer limit and with a message.
RefreshRateCheck CheckRefreshRate(const std::string& text) {
    RefreshRateCheck check;
    const long n = std::strtol(text.c_str(), nullptr, 10);
    if (n < kMinRefreshMs) {
        check.value = kMinRefreshMs;
        check.message = "Minimum: 40 ms";
    } else if (n > kMaxRefreshMs) {
        check.value = kMaxRefreshMs;
        check.message = "Maximum: 5000 ms";
    } else {
        check.accepted = true;
        check.value = static_cast<int>(n);
    }
    return check;
}

std::string LoggingTitle(bool withName, const std::string& fileName) {
    return withName ? "Lumetra " + fileName : "Lumetra";
}
