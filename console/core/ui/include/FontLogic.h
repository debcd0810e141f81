#pragma once
// Display-free side of the console's fonts: the font description that the
// settings keep, point sizes as font heights, scaling with the dialog, the
// colours as 0x00BBGGRR values, and Windows face names mapped to fonts that
// a Linux desktop has.

#include <cstdint>
#include <string>

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(COLORREF c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(COLORREF c) { return static_cast<int>((c >> 16) & 0xFF); }

constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int OEM_CHARSET = 255;
constexpr int FF_MODERN = 0x30;  // fixed pitch families
constexpr int FF_ROMAN = 0x10;
constexpr int FF_SWISS = 0x20;

struct LOGFONT {
    static constexpr int kFaceSize = 32;  // 31 characters and the end
    int lfHeight = 0;                     // < 0: character height in pixels; > 0: cell height
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;
    int lfItalic = 0;
    int lfUnderline = 0;
    int lfStrikeOut = 0;
    int lfCharSet = 0;
    int lfOutPrecision = 0;
    int lfClipPrecision = 0;
    int lfQuality = 0;
    int lfPitchAndFamily = 0;
    std::string lfFaceName;  // at most 31 characters

    void SetFaceName(const std::string& name) { lfFaceName = name.substr(0, kFaceSize - 1); }
};

// a * b / c rounded to the nearest integer (halves away from zero); -1 when
// c is 0.
int MulDiv(int a, int b, int c);
// The console's point-to-height rule: -MulDiv(points, 100, 72).
int PointsToHeight(int points);
// size * (now / reference) in double, truncated toward zero; the unscaled
// size when the reference is 0.
int ScaleFontDimension(int size, int now, int reference);

// The colours and the font description of one control, as the settings
// keep them in "Font%05d".
struct FontSettings {
    static constexpr COLORREF kDefaultBckColor = 0xE1FFFF;
    static constexpr COLORREF kDefaultFontColor = 0x0000FF;
    COLORREF bckColor = kDefaultBckColor;
    COLORREF fontColor = kDefaultFontColor;
    int sizeX = 0;  // unscaled lfWidth
    int sizeY = 0;  // unscaled lfHeight
    LOGFONT logFont;
};

void StoreFontSettings(const std::string& section, const FontSettings& font);
// Keys missing from the section take the defaults of the settings file.
FontSettings LoadFontSettings(const std::string& section);

// An installed face for a Windows face name ("Courier New" -> a metric-
// compatible or monospaced face). `installed` answers whether a face exists;
// the given name wins when it is installed itself. Empty when nothing fits.
template <typename IsInstalled>
std::string MapFaceName(const std::string& windowsName, int pitchAndFamily, IsInstalled installed);

// Candidates tried for a Windows face, best first.
const char* const* FaceCandidates(const std::string& windowsName, int pitchAndFamily);

template <typename IsInstalled>
std::string MapFaceName(const std::string& windowsName, int pitchAndFamily, IsInstalled installed) {
    if (!windowsName.empty() && installed(windowsName)) return windowsName;
    for (const char* const* c = FaceCandidates(windowsName, pitchAndFamily); *c; ++c)
        if (installed(std::string(*c))) return *c;
    return std::string();
}
