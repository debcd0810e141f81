/*
 * Keeps one control's font and colours as a FontSettings record (a LOGFONT, text and background
 * colours, and the unscaled sizeX and sizeY) and turns that record into a wxFont through MakeFont,
 * which maps the Windows face to an installed one. Init seeds defaults and then takes the
 * control's current font. The size setters write both the LOGFONT and the base sizes, and
 * ScaleFont later derives the LOGFONT size from those bases and the reference size given to
 * SetRefSize. UpdateFont pushes the font and colours to the control, and the Choose methods edit
 * the record through modal toolkit dialogs parented to the dialog, else the control. A destroy
 * handler drops both window pointers when the control goes away, so later calls see no control.
 */
#include "CWinFont.h"

#include <cmath>

#include <wx/colordlg.h>
#include <wx/fontdlg.h>

#include "CFormat.h"
#include "DialogTemplate.h"
#include "MessageBox.h"
#include "SectionNumbers.h"

// Each channel is taken from the COLORREF and narrowed to a byte; FromColour below packs them
// back, so the two round-trip an RGB value.
wxColour ToColour(COLORREF c) {
    return wxColour(static_cast<unsigned char>(GetRValue(c)), static_cast<unsigned char>(GetGValue(c)),
                    static_cast<unsigned char>(GetBValue(c)));
}

COLORREF FromColour(const wxColour& c) { return RGB(c.Red(), c.Green(), c.Blue()); }

// Turns a LOGFONT into a toolkit font sized in pixels. A negative height is the character height
// and is used as is; a positive one is cut to 7/8, rounded: 16 gives (112 + 4) / 8 = 14 pixels,
// and -14 also gives 14.
wxFont MakeFont(const LOGFONT& lf) {
    // A positive height is the cell height: about 1/8 of it is leading.
    int pixels = lf.lfHeight < 0 ? -lf.lfHeight : (lf.lfHeight * 7 + 4) / 8;
    // A zero height gives 0 pixels above and falls back to 13.
    if (pixels == 0) pixels = 13;
    wxFontInfo info(wxSize(0, pixels));
    // The Windows face name is replaced by an installed face; unknown names fall back by the
    // pitch-and-family bits.
    info.FaceName(InstalledFaceFor(lf.lfFaceName, lf.lfPitchAndFamily));
    // Weights of 600 and up are bold and 1 to 349 light; 0 and 350 to 599 keep the normal weight.
    if (lf.lfWeight >= 600)
        info.Bold();
    else if (lf.lfWeight > 0 && lf.lfWeight < 350)
        info.Light();
    info.Italic(lf.lfItalic != 0).Underlined(lf.lfUnderline != 0).Strikethrough(lf.lfStrikeOut != 0);
    return wxFont(info);
}

// Init, with its defaults, runs only for a non-null control; otherwise the object waits for a
// later Init call.
CWinFont::CWinFont(wxWindow* control, wxWindow* dialog) {
    if (control) Init(control, dialog);
}

// Unbinding the destroy handler here keeps a surviving control from calling ForgetControl on a
// destroyed object.
CWinFont::~CWinFont() { SetWindow(nullptr); }

// The destroy watch moves from the old control to the new one, so at most one control is bound at
// a time.
void CWinFont::SetWindow(wxWindow* control, wxWindow* dialog) {
    if (m_control) m_control->Unbind(wxEVT_DESTROY, &CWinFont::ForgetControl, this);
    m_control = control;
    // A null dialog keeps the dialog already stored, so a control can be replaced without losing
    // the dialog parent.
    if (dialog) m_dialog = dialog;
    if (m_control) m_control->Bind(wxEVT_DESTROY, &CWinFont::ForgetControl, this);
}

void CWinFont::ForgetControl(wxWindowDestroyEvent& event) {
    // Skip lets the destroy event go on to other handlers.
    event.Skip();
    // Only the watched control's own destroy clears the pointers, and the dialog is dropped with
    // it.
    if (event.GetEventObject() == m_control) {
        m_control = nullptr;
        m_dialog = nullptr;
    }
}

// The defaults are Courier New, automatic width, 10 points (a height of -14), normal weight and
// the OEM character set. GetCtrlFont runs last: with a control whose font is valid it replaces the
// whole LOGFONT except the character set, while sizeX and sizeY keep the values written by
// SetWidth and SetPointSize.
void CWinFont::Init(wxWindow* control, wxWindow* dialog) {
    if (control) SetWindow(control, dialog);
    LOGFONT& lf = m_settings.logFont;
    lf.SetFaceName("Courier New");
    SetWidth(0);
    SetPointSize(10);
    lf.lfWeight = FW_NORMAL;
    lf.lfUnderline = lf.lfStrikeOut = lf.lfItalic = 0;
    lf.lfCharSet = OEM_CHARSET;
    GetCtrlFont();
}

// Without a control only escapement and orientation are reset and the rest of the LOGFONT stays.
void CWinFont::GetCtrlFont() {
    LOGFONT& lf = m_settings.logFont;
    if (!m_control) {
        lf.lfEscapement = lf.lfOrientation = 0;
        return;
    }
    const wxFont font = m_control->GetFont();
    // An invalid control font leaves the settings unchanged.
    if (!font.IsOk()) return;
    LOGFONT taken;
    taken.SetFaceName(font.GetFaceName().ToStdString());
    // Stored negative, the character-height form that MakeFont reads back without the 7/8 cut.
    taken.lfHeight = -font.GetPixelSize().GetHeight();
    taken.lfWeight = font.GetNumericWeight();
    taken.lfItalic = font.GetStyle() != wxFONTSTYLE_NORMAL;
    taken.lfUnderline = font.GetUnderlined();
    taken.lfStrikeOut = font.GetStrikethrough();
    // The character set is not taken from the toolkit font; the current one is kept.
    taken.lfCharSet = lf.lfCharSet;
    // A fixed-width font is marked FF_MODERN, which FaceCandidates maps to the monospace list;
    // every other font counts as FF_SWISS.
    taken.lfPitchAndFamily = font.IsFixedWidth() ? FF_MODERN : FF_SWISS;
    lf = taken;
}

// -1 keeps m_pointSize and recomputes the height from it; 10 points gives -14.
void CWinFont::SetPointSize(int points) {
    if (points != -1) m_pointSize = points;
    SetHeight(PointsToHeight(m_pointSize));
}

// Writes the base sizeY as well, so ScaleFont scales from this height.
void CWinFont::SetHeight(int height) {
    m_settings.logFont.lfHeight = height;
    m_settings.sizeY = height;
}

void CWinFont::SetWidth(int width) {
    m_settings.logFont.lfWidth = width;
    m_settings.sizeX = width;
}

void CWinFont::SetBckColor(COLORREF colour) {
    m_settings.bckColor = colour;
    ApplyColors();
}

// The reference is the client size at which sizeX and sizeY apply unscaled.
void CWinFont::SetRefSize(int cx, int cy) { m_reference = {cx, cy}; }

// Each dimension is the base size times now/reference, truncated toward zero: sizeY -14 with
// reference height 200 and cy 250 gives -17.5, so -17. A zero reference keeps the base size.
void CWinFont::ScaleFont(int cx, int cy) {
    m_settings.logFont.lfWidth = ScaleFontDimension(m_settings.sizeX, cx, m_reference.cx);
    m_settings.logFont.lfHeight = ScaleFontDimension(m_settings.sizeY, cy, m_reference.cy);
    UpdateFont();
}

wxFont CWinFont::MakeControlFont() const { return MakeFont(m_settings.logFont); }

// On failure a message box names the face and m_font keeps the previous font. Colours are
// reapplied after SetFont, and a shown control is repainted at once.
bool CWinFont::UpdateFont() {
    wxFont font = MakeControlFont();
    if (!font.IsOk()) {
        ShowMessage("can't set font " + m_settings.logFont.lfFaceName, "Error", MbButtons::Ok, MbIcon::Stop);
        return false;
    }
    m_font = font;
    if (m_control) {
        m_control->SetFont(m_font);
        ApplyColors();
        if (m_control->IsShown()) {
            m_control->Refresh();
            m_control->Update();
        }
    }
    return true;
}

// The font result is returned; the button check runs only when both ids are given, and its result
// is dropped.
bool CWinFont::Create(int fontButtonId, int colorButtonId) {
    const bool made = UpdateFont();
    if (fontButtonId != -1 && colorButtonId != -1) InitButtons(fontButtonId, colorButtonId);
    return made;
}

bool CWinFont::InitButtons(int fontButtonId, int colorButtonId) {
    // The buttons keep their template texts; their clicks are the dialog's.
    if (!m_dialog) return false;
    return m_dialog->FindWindow(fontButtonId) && m_dialog->FindWindow(colorButtonId);
}

// The dialog starts from the current font and text colour. On OK the point size goes back to a
// height through PointsToHeight (12 points gives -17), sizeY follows it and sizeX is left;
// character set and pitch-and-family keep their old values. Cancel returns false with nothing
// changed; OK returns true whatever UpdateFont reports.
bool CWinFont::ChooseFont() {
    wxFontData data;
    data.SetInitialFont(MakeControlFont());
    data.SetColour(ToColour(m_settings.fontColor));
    data.EnableEffects(true);
    wxFontDialog dialog(m_dialog ? m_dialog : m_control, data);
    if (dialog.ShowModal() != wxID_OK) return false;
    const wxFontData& chosen = dialog.GetFontData();
    const wxFont font = chosen.GetChosenFont();
    LOGFONT& lf = m_settings.logFont;
    lf.SetFaceName(font.GetFaceName().ToStdString());
    lf.lfHeight = PointsToHeight(font.GetPointSize());
    lf.lfWeight = font.GetNumericWeight();
    lf.lfItalic = font.GetStyle() != wxFONTSTYLE_NORMAL;
    lf.lfUnderline = font.GetUnderlined();
    lf.lfStrikeOut = font.GetStrikethrough();
    m_settings.fontColor = FromColour(chosen.GetColour());
    m_settings.sizeY = lf.lfHeight;
    UpdateFont();
    return true;
}

// Unlike the background choice, this stores the colour even with no control; the parent is
// repainted as well as the control.
bool CWinFont::ChooseFontColor() {
    wxColourData data;
    data.SetColour(ToColour(m_settings.fontColor));
    wxColourDialog dialog(m_dialog ? m_dialog : m_control, &data);
    if (dialog.ShowModal() != wxID_OK) return false;
    m_settings.fontColor = FromColour(dialog.GetColourData().GetColour());
    ApplyColors();
    if (m_control && m_control->GetParent()) m_control->GetParent()->Refresh();
    return true;
}

// A background colour needs a control; without one no dialog opens and false is returned.
bool CWinFont::ChooseBckColor() {
    if (!m_control) return false;
    wxColourData data;
    data.SetColour(ToColour(m_settings.bckColor));
    wxColourDialog dialog(m_dialog ? m_dialog : m_control, &data);
    if (dialog.ShowModal() != wxID_OK) return false;
    SetBckColor(FromColour(dialog.GetColourData().GetColour()));
    if (m_control->GetParent()) m_control->GetParent()->Refresh();
    return true;
}

// Needs a control; otherwise the colours stay only in the settings.
void CWinFont::ApplyColors() {
    if (!m_control) return;
    m_control->SetForegroundColour(ToColour(m_settings.fontColor));
    m_control->SetBackgroundColour(ToColour(m_settings.bckColor));
    m_control->Refresh();
}

// Only the colours and the LOGFONT are copied; this object's sizeX, sizeY and point size stay, so
// a later ScaleFont scales from its own bases.
void CWinFont::CopyFont(const CWinFont& other) {
    m_settings.fontColor = other.m_settings.fontColor;
    m_settings.bckColor = other.m_settings.bckColor;
    m_settings.logFont = other.m_settings.logFont;
    UpdateFont();
}

// The section name comes from the shared font counter (a number 3 gives Font00003), so objects
// must be serialized in the same order when storing and loading. Loading replaces all settings and
// applies the colours, but the font itself is only rebuilt by a later UpdateFont.
void CWinFont::Serialize(CArchive& ar) {
    const std::string section = FormatC("Font%05d", NextFontNumber());
    if (ar.IsStoring()) {
        StoreFontSettings(section, m_settings);
    } else {
        m_settings = LoadFontSettings(section);
        ApplyColors();
    }
}
