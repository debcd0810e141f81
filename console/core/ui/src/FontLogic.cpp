/*
 * Holds the window-free font rules: rounded integer scaling, points-to-height conversion, scaling
 * of stored sizes, the INI layout of a FontSettings record, and the table mapping Windows face
 * names to lists of installed candidate faces. CWinFont and the dialog-template code build on
 * these, so sizes written by one and read by the other follow the same rounding.
 */
#include "FontLogic.h"

#include <cstdint>
#include <cstdlib>

#include "CIniFile.h"
#include "ComboHistory.h"

// Computes a*b/c in 64 bits so the product cannot overflow, rounding half away from zero:
// 10*100/72 is 13 remainder 64, and 2*64 >= 72 rounds up to 14. The sign comes from product and
// divisor; c == 0 returns -1.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    std::int64_t q = std::llabs(product) / std::llabs(static_cast<std::int64_t>(c));
    const std::int64_t r = std::llabs(product) % std::llabs(static_cast<std::int64_t>(c));
    if (2 * r >= std::llabs(static_cast<std::int64_t>(c))) ++q;
    const bool negative = (product < 0) != (c < 0);
    return static_cast<int>(negative ? -q : q);
}

// Heights are negative character heights at 100 pixels per 72 points, so 10 points gives -14.
int PointsToHeight(int points) { return -MulDiv(points, 100, 72); }

// Truncates toward zero: 15 at reference 200 and now 300 gives 22.
int ScaleFontDimension(int size, int now, int reference) {
    if (reference == 0) return size;
    return static_cast<int>(size * (static_cast<double>(now) / reference));
}

// Byte-sized fields are masked to 0..255 so a signed char is stored as its unsigned value. The
// LOGFONT keys go in name order after the colour and size keys.
void StoreFontSettings(const std::string& section, const FontSettings& f) {
    const char* s = section.c_str();
    const LOGFONT& lf = f.logFont;
    IniWriteInt(s, "BckColor", static_cast<int>(f.bckColor));
    IniWriteInt(s, "FontColor", static_cast<int>(f.fontColor));
    IniWriteInt(s, "SizeX", f.sizeX);
    IniWriteInt(s, "SizeY", f.sizeY);
    IniWriteInt(s, "CharSet", lf.lfCharSet & 0xFF);
    IniWriteInt(s, "ClipPrecision", lf.lfClipPrecision & 0xFF);
    IniWriteInt(s, "Escapement", lf.lfEscapement);
    IniWriteString(s, "FaceName", lf.lfFaceName);
    IniWriteInt(s, "Height", lf.lfHeight);
    IniWriteInt(s, "Italic", lf.lfItalic & 0xFF);
    IniWriteInt(s, "Orientation", lf.lfOrientation);
    IniWriteInt(s, "OutPrecision", lf.lfOutPrecision & 0xFF);
    IniWriteInt(s, "PitchAndFamily", lf.lfPitchAndFamily & 0xFF);
    IniWriteInt(s, "Quality", lf.lfQuality & 0xFF);
    IniWriteInt(s, "StrikeOut", lf.lfStrikeOut & 0xFF);
    IniWriteInt(s, "Underline", lf.lfUnderline & 0xFF);
    IniWriteInt(s, "Weight", lf.lfWeight);
    IniWriteInt(s, "Width", lf.lfWidth);
}

// Each missing key takes the default written here; a missing Height is 0, which MakeFont turns
// into 13 pixels, while sizeY defaults to -14.
FontSettings LoadFontSettings(const std::string& section) {
    const char* s = section.c_str();
    FontSettings f;
    LOGFONT& lf = f.logFont;
    f.bckColor = static_cast<COLORREF>(IniReadInt(s, "BckColor", 14811135));
    f.fontColor = static_cast<COLORREF>(IniReadInt(s, "FontColor", 255));
    f.sizeX = IniReadInt(s, "SizeX", 0);
    f.sizeY = IniReadInt(s, "SizeY", -14);
    lf.lfCharSet = IniReadInt(s, "CharSet", 1);
    lf.lfClipPrecision = IniReadInt(s, "ClipPrecision", 0);
    lf.lfEscapement = IniReadInt(s, "Escapement", 0);
    lf.lfHeight = IniReadInt(s, "Height", 0);
    lf.lfItalic = IniReadInt(s, "Italic", 0);
    lf.lfOrientation = IniReadInt(s, "Orientation", 0);
    lf.lfOutPrecision = IniReadInt(s, "OutPrecision", 0);
    lf.lfPitchAndFamily = IniReadInt(s, "PitchAndFamily", 48);
    lf.lfQuality = IniReadInt(s, "Quality", 0);
    lf.lfStrikeOut = IniReadInt(s, "StrikeOut", 0);
    lf.lfUnderline = IniReadInt(s, "Underline", 0);
    lf.lfWeight = IniReadInt(s, "Weight", 400);
    lf.lfWidth = IniReadInt(s, "Width", 0);
    lf.SetFaceName(IniReadString(s, "FaceName", "CourierNew"));
    return f;
}

// Name match comes first and ignores case, so "arial" finds the sans list; only unknown names fall
// back to the family bits, FF_MODERN giving monospace, FF_ROMAN serif and every other family sans.
// Each list ends with a null pointer.
const char* const* FaceCandidates(const std::string& name, int pitchAndFamily) {
    static const char* const mono[] = {"Liberation Mono", "DejaVu Sans Mono", "Monospace", nullptr};
    static const char* const sans[] = {"Liberation Sans", "DejaVu Sans", "Sans", nullptr};
    static const char* const serif[] = {"Liberation Serif", "DejaVu Serif", "Serif", nullptr};
    static const char* const narrow[] = {"Liberation Sans Narrow", "DejaVu Sans Condensed", "Liberation Sans",
                                         "Sans", nullptr};
    struct Known {
        const char* windows;
        const char* const* candidates;
    };
    static const Known known[] = {
        {"Courier New", mono},
        {"Courier", mono},
        {"Lucida Console", mono},
        {"Consolas", mono},
        {"Fixedsys", mono},
        {"Terminal", mono},
        {"Arial", sans},
        {"MS Sans Serif", sans},
        {"MS Shell Dlg", sans},
        {"MS Shell Dlg 2", sans},
        {"Tahoma", sans},
        {"Verdana", sans},
        {"Segoe UI", sans},
        {"Microsoft Sans Serif", sans},
        {"Helvetica", sans},
        {"Arial Narrow", narrow},
        {"Times New Roman", serif},
        {"MS Serif", serif},
        {"Times", serif},
    };
    for (const Known& k : known)
        if (EqualsNoCase(name, k.windows)) return k.candidates;
    switch (pitchAndFamily & 0xF0) {
    case FF_MODERN:
        return mono;
    case FF_ROMAN:
        return serif;
    default:
        return sans;
    }
}
