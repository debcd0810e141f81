#pragma once
// Display-free arithmetic of the measurement display's presentation: the
// analog bar's marker and scale, the refresh period's limits and the
// blinking title while logging.
#include <string>

#include "lumetra/CZulMeasState.h"

struct AnalogBarScale {
    double position = 0.0;  // marker, 0..100 % of the bar
    std::string left, right;
    int count = 0;    // 10: logarithmic, one tick per decade
    int decades = 0;  // decades of a logarithmic bar
};

// The bar for a raw reading in the settings' current unit.
AnalogBarScale ComputeAnalogBar(CZulMeasState& settings, double raw);

// The refresh period's entry: 40 to 5000 ms.
struct RefreshRateCheck {
    bool accepted = false;
    int value = 0;        // the accepted period, or the limit put back
    std::string message;  // "Minimum: 40 ms" / "Maximum: 5000 ms"
};
constexpr int kMinRefreshMs = 40;
constexpr int kMaxRefreshMs = 5000;
RefreshRateCheck CheckRefreshRate(const std::string& text);

// The window title while logging alternates once a second between
// "Lumetra <file>" and "Lumetra".
std::string LoggingTitle(bool withName, const std::string& fileName);
