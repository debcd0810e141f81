#pragma once
// The Touchstone file the reading benchmarks share: one data line per point,
// frequency and four magnitude/angle pairs. bench/s2p_numpy_compare.py
// writes the same bytes.

#include <cstdio>
#include <string>

inline std::string MakeTouchstoneText(int pointCount) {
    std::string text = "! generated for the benchmark\r\n# MHz S MA R 50\r\n";
    char line[256];
    for (int i = 0; i < pointCount; ++i) {
        std::snprintf(line, sizeof line, "%.4f %.6f %.3f %.6f %.3f %.6f %.3f %.6f %.3f\r\n", 10.0 + i * 0.5,
                      0.05 + i % 97 * 1e-4, -12.5 + i % 360, 0.98 - i % 13 * 1e-3, -0.75 * (i % 240),
                      0.98 - i % 11 * 1e-3, -0.75 * (i % 240), 0.07 + i % 89 * 1e-4, 170.25 - i % 360);
        text += line;
    }
    return text;
}
