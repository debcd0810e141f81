#include "PaneLook.h"

#include "CFormat.h"
#include "CIniFile.h"
#include "SectionNumbers.h"

CPaneFont::CPaneFont(int points, COLORREF background, COLORREF text) {
    Init(nullptr, nullptr);
    SetPointSize(points);
    SetBckColor(background);
    SetFontColor(text);
    m_own = m_settings;
}

CPaneFont::CPaneFont(int points)
    : CPaneFont(points, FontSettings::kDefaultBckColor, FontSettings::kDefaultFontColor) {}

void CPaneFont::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        CWinFont::Serialize(ar);
        return;
    }
    // The same section the base class would read; a section the file does
    // not have yet leaves the tool's own look instead of the file's defaults.
    const std::string section = FormatC("Font%05d", NextFontNumber());
    m_settings = IniStore().GetSections().Find(section) ? LoadFontSettings(section) : m_own;
    // A stored height of 0 chose no size (earlier versions stored it for a
    // font never chosen): the pane's own size stands, not the mapper's tiny
    // default.
    if (m_settings.logFont.lfHeight == 0) {
        m_settings.logFont.lfHeight = m_own.logFont.lfHeight;
        m_settings.sizeY = m_own.sizeY;
    }
    ApplyColors();
}

wxFont CPaneFont::MakeControlFont() const {
    wxFont font = CWinFont::MakeControlFont();
    // The toolkit's pixel size measures the whole line, so a character
    // height taken as one came out a point or more below the size asked
    // (10 points showed as 9). The height goes back to points by the same
    // rule that made it from points.
    const int height = m_settings.logFont.lfHeight;
    if (height < 0 && font.IsOk()) font.SetFractionalPointSize(-height * 72.0 / 100.0);
    return font;
}
