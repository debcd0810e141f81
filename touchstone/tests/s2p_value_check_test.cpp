// The checks of file values that become a device's points: a device keeps
// floats in increasing frequency order, so a value beyond a float or a
// frequency that does not rise is refused by file, line and reason.

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "touchstone/S2PValueCheck.h"

namespace {

// One file text and the refusal CheckFitForDevice must give for it; kind is handed to the reader
// as it stands.
struct ValueCase {
    const char* name;
    char kind;
    std::string text;
    std::string refusal;  // after "\"<path>\", "; empty: accepted
};

class DeviceValues : public testing::TestWithParam<ValueCase> {};

TEST_P(DeviceValues, AreRefusedByFileLineAndReason) {
    const ValueCase& c = GetParam();
    TempDir folder;
    const std::string path = folder.WriteFile("values.s2p", c.text);
    // The constructor runs outside the try, so every text must pass the reader itself, and only
    // CheckFitForDevice may refuse it.
    const CS2PDataFile file(c.kind, path.c_str(), nullptr);
    // As on the way to a device.
    const auto check = [&] { CheckFitForDevice(file, path.c_str()); };
    if (c.refusal.empty()) {
        EXPECT_NO_THROW(check());
        return;
    }
    try {
        check();
        FAIL() << "accepted";
    } catch (const S2PValueError& refusal) {
        // what() is compared as a string with the quoted path, a comma, a blank and the refusal.
        EXPECT_EQ(refusal.what(), "\"" + path + "\", " + c.refusal);
    }
}

const std::string riHead = "! device\n# HZ S RI R 50\n1e8 0 0 1 0 1 0 0 0\n";

INSTANTIATE_TEST_SUITE_P(
    Files, DeviceValues,
    testing::Values(
        ValueCase{"S21BeyondAFloat", 's', riHead + "1e9 0 0 1e39 0 1 0 0 0\n",
                  "line 4: the S21 value 1e+39 0 is too large."},
        ValueCase{"MagnitudeBeyondAFloat", 's', "# GHz S MA\n1 0 0 1 0 1 0 -2e39 0\n",
                  "line 2: the S22 value -2e+39 0 is too large."},
        ValueCase{"DecibelsBeyondAFloat", 's', "# GHz S DB\n1 0 0 800 0 0 0 0 0\n",
                  "line 2: the S21 value 800 0 is too large."},
        ValueCase{"UncertaintyBeyondAFloat", 'u', "# HZ U\n1e8 0 0 1e39 0\n",
                  "line 2: the S12 uncertainty 1e+39 is too large."},
        ValueCase{"FrequencyBeyondAFloat", 's', riHead + "1e39 0 0 1 0 1 0 0 0\n",
                  "line 4: the frequency 1e+39 Hz is too large."},
        ValueCase{"FrequencyBeyondAFloatInItsUnit", 's', "# GHz S RI\n1e30 0 0 1 0 1 0 0 0\n",
                  "line 2: the frequency 1e+30 GHz is too large."},
        ValueCase{"RepeatedFrequency", 's', riHead + "\n1e8 0 0 1 0 1 0 0 0\n",
                  "line 5: the frequency 1e+08 Hz is not above the frequency before it, 1e+08 Hz."},
        ValueCase{"FallingFrequency", 's', riHead + "2e9 0 0 1 0 1 0 0 0\n1e9 0 0 1 0 1 0 0 0\n",
                  "line 5: the frequency 1e+09 Hz is not above the frequency before it, 2e+09 Hz."},
        ValueCase{"FallingUncertaintyFrequency", 'u', "# MHz U\n100 0 0 0 0\n! next\n50 0 0 0 0\n",
                  "line 4: the frequency 50 MHz is not above the frequency before it, 100 MHz."},
        ValueCase{"LargestFloatsAreKept", 's',
                  "# GHz S RI\n0 0 0 3.4e38 -3.4e38 1 0 0 0\n3e29 0 0 1 0 1 0 0 0\n", ""}),
    [](const testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

}  // namespace
