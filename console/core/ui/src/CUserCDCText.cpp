/*
 * Draws a text field straight onto a device context in place of a hidden static control. Init
 * takes the field rectangle (from the layout when one is given), the alignment and the label, then
 * hides the control and binds the DC. Draw renders text onto the target, composited off-screen
 * when a background DC is set. Resize rebuilds the font from the stored unscaled sizes and scales
 * the field from its first rectangle. DrawBar, DrawPointer and ShowDateTime draw into the same
 * field.
 */
#include "CUserCDCText.h"

#include <cstdarg>
#include <ctime>

#include <wx/dcmemory.h>
#include <wx/stattext.h>

#include "CUserResize.h"

namespace {

// The alignment styles of a static text window as SS_* bits.
unsigned StaticStyleOf(const wxWindow* control) {
    const long style = control->GetWindowStyleFlag();
    // Vertical centring is always set. Right alignment wins over centre, and left needs no bit.
    unsigned bits = SS_CENTERIMAGE;
    if (style & wxALIGN_RIGHT)
        bits |= SS_RIGHT;
    else if (style & wxALIGN_CENTRE_HORIZONTAL)
        bits |= SS_CENTER;
    return bits;
}

}  // namespace

CUserCDCText::CUserCDCText() = default;
CUserCDCText::~CUserCDCText() = default;

void CUserCDCText::Init(wxWindow* parent, wxDC* dc, int controlId, CUserResize* layout,
                        unsigned staticStyle) {
    m_parent = parent;
    m_controlId = controlId;
    if (layout) {
        const CSizeI reference = layout->GetInitialSize();
        SetRefSize(reference.cx, reference.cy);
        // Repositioning first makes the rectangle read below match the current layout. The
        // reference size stored above is what ScaleFieldRect later scales from.
        layout->RepositionAll();
        CRectI rect;
        if (layout->GetCtrlRect(rect, controlId)) m_initialRect = m_rect = rect;
    }
    wxWindow* control = parent ? parent->FindWindow(controlId) : nullptr;
    if (control) {
        // The control's own rectangle is used only when the layout gave none. A nonzero
        // staticStyle overrides the control's alignment.
        if (m_rect.Width() == 0 && m_rect.Height() == 0) m_initialRect = m_rect = ToRectI(control->GetRect());
        m_flags = DrawFlagsFromStyle(staticStyle ? staticStyle : StaticStyleOf(control));
        m_caption = control->GetLabel().ToStdString();
        // The control is hidden so that only the drawn text shows.
        control->Hide();
    } else {
        m_flags = DrawFlagsFromStyle(staticStyle);
    }
    SetDC(dc);
    UpdateFont();
}

void CUserCDCText::SetDC(wxDC* dc) {
    m_target = dc;
    if (!m_target) return;
    // Saves the DC's font so that RestoreFont can put it back.
    m_previousFont = m_target->GetFont();
    if (m_font.IsOk()) m_target->SetFont(m_font);
}

void CUserCDCText::SelectFont(const wxFont* font) {
    if (!m_target) return;
    m_target->SetTextForeground(ToColour(m_settings.fontColor));
    m_target->SetTextBackground(ToColour(m_settings.bckColor));
    m_target->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    // Builds the font on first use when no explicit font is passed.
    if (!font && !m_font.IsOk()) UpdateFont();
    m_target->SetFont(font ? *font : m_font);
}

void CUserCDCText::RestoreFont() {
    if (m_target && m_previousFont.IsOk()) m_target->SetFont(m_previousFont);
}

void CUserCDCText::Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = VFormatC(format, args);
    va_end(args);
    // Formatted text is cut to 999 bytes.
    if (text.size() > 999) text.resize(999);
    Draw(text);
}

void CUserCDCText::SetText(const char* text) {
    if (text) m_caption = text;
    Draw(CaptionText(m_caption));
}

void CUserCDCText::Clear() { Draw(std::string()); }

void CUserCDCText::Draw(const std::string& text) {
    // The text is kept even without a target.
    m_text = text;
    if (!m_target) return;
    if (!m_font.IsOk()) UpdateFont();
    const wxRect field = ToWxRect(m_rect);
    int alignment = wxALIGN_LEFT;
    // DT_RIGHT wins over DT_CENTER. Text sits at the top unless DT_VCENTER is set.
    if (m_flags & DT_RIGHT)
        alignment = wxALIGN_RIGHT;
    else if (m_flags & DT_CENTER)
        alignment = wxALIGN_CENTRE_HORIZONTAL;
    alignment |= (m_flags & DT_VCENTER) ? wxALIGN_CENTRE_VERTICAL : wxALIGN_TOP;
    const wxString label = wxString::FromUTF8(text);
    if (!m_background) {
        SelectFont();
        m_target->DrawLabel(label, field, alignment);
        return;
    }
    // Off-screen: the background under the field, the text over it, then
    // the whole field at once.
    if (field.GetWidth() <= 0 || field.GetHeight() <= 0) return;
    wxBitmap bitmap(field.GetWidth(), field.GetHeight());
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, field.GetWidth(), field.GetHeight(), m_background, field.GetX(), field.GetY());
    memory.SetFont(m_font);
    memory.SetTextForeground(ToColour(m_settings.fontColor));
    memory.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    memory.DrawLabel(label, wxRect(0, 0, field.GetWidth(), field.GetHeight()), alignment);
    m_target->Blit(field.GetX(), field.GetY(), field.GetWidth(), field.GetHeight(), &memory, 0, 0);
}

void CUserCDCText::SetFontHeight(int height) {
    // Each size setter rebuilds the font and selects it onto the target at once.
    SetHeight(height);
    UpdateFont();
    SelectFont();
}

void CUserCDCText::SetPointSize(int points) {
    CWinFont::SetPointSize(points);
    UpdateFont();
    SelectFont();
}

void CUserCDCText::SetFontWidth(int width) {
    SetWidth(width);
    UpdateFont();
    SelectFont();
}

bool CUserCDCText::ChooseFont() {
    if (!CWinFont::ChooseFont()) return false;
    SelectFont();
    return true;
}

void CUserCDCText::Resize(int cx, int cy) {
    // Starting from the unscaled sizes each time keeps repeated resizes from compounding the
    // scaling.
    m_settings.logFont.lfWidth = m_settings.sizeX;
    m_settings.logFont.lfHeight = m_settings.sizeY;
    UpdateFont();
    m_rect = ScaleFieldRect(m_initialRect, m_reference, cx, cy);
    // The control is hidden again because a layout pass may have shown it.
    if (m_parent)
        if (wxWindow* control = m_parent->FindWindow(m_controlId)) control->Hide();
}

void CUserCDCText::DrawBar(double percent, int count, int decades) {
    // Does nothing for a count of 0 or less or without a target. The pen and brush are saved and
    // restored around the drawing.
    if (count <= 0 || !m_target) return;
    Clear();
    const LevelBarShape shape = ComputeLevelBar(m_rect, percent, count, decades);
    const wxColour grey = ToColour(0x828284);
    const wxPen oldPen = m_target->GetPen();
    const wxBrush oldBrush = m_target->GetBrush();
    m_target->SetPen(wxPen(grey, 1));
    m_target->DrawLine(shape.lineFrom.x, shape.lineFrom.y, shape.lineTo.x, shape.lineTo.y);
    const int mid = shape.lineFrom.y;
    for (const LevelBarTick& tick : shape.ticks) {
        m_target->DrawLine(tick.x, mid, tick.x, mid + 3);
        // Thick ticks are three pixels wide: the tick line plus one line on each side.
        if (tick.thick) {
            m_target->DrawLine(tick.x - 1, mid, tick.x - 1, mid + 3);
            m_target->DrawLine(tick.x + 1, mid, tick.x + 1, mid + 3);
        }
    }
    m_target->SetBrush(wxBrush(grey));
    wxPoint points[3];
    for (int i = 0; i < 3; ++i) points[i] = wxPoint(shape.marker[i].x, shape.marker[i].y);
    m_target->DrawPolygon(3, points);
    m_target->SetPen(oldPen);
    m_target->SetBrush(oldBrush);
}

void CUserCDCText::ShowDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Redraws only when the second changes, so frequent calls cost just the time lookup. The year
    // and month are offset as struct tm requires.
    if (local.tm_sec == m_lastSecond) return;
    m_lastSecond = local.tm_sec;
    Printf("%d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
           local.tm_hour, local.tm_min, local.tm_sec);
}

void CUserCDCText::DrawPointer(double percent) {
    if (!m_target) return;
    // A 3-pixel caret with its tip on the field's top edge and arms 3 pixels to each side, 5
    // pixels down. Nothing is cleared first, so earlier pointers stay until the field is redrawn.
    const int x = PointerX(m_rect, percent);
    const int y = m_rect.top;
    const wxPen oldPen = m_target->GetPen();
    m_target->SetPen(wxPen(ToColour(0xFF0000), 3));
    m_target->DrawLine(x - 3, y + 5, x, y);
    m_target->DrawLine(x, y, x + 3, y + 5);
    m_target->SetPen(oldPen);
}

void CUserCDCText::Invalidate() {
    // Only asks the parent to repaint the field; nothing is drawn here.
    if (m_parent) m_parent->RefreshRect(ToWxRect(m_rect));
}
