#pragma once
// A line of text (or a level bar) drawn straight into a dialog's drawing
// context at the place of a hidden static control, optionally over a
// background picture. Without a target context every drawing call does
// nothing.

#include <string>

#include <wx/dc.h>

#include "CFormat.h"
#include "CWinFont.h"
#include "DrawLogic.h"

class CUserResize;

class CUserCDCText : public CWinFont {
public:
    CUserCDCText();
    ~CUserCDCText() override;

    using CWinFont::Init;
    // Binds the field to the static control `controlId` of the parent,
    // anchored in `layout`; `staticStyle` gives the alignment (SS_*).
    void Init(wxWindow* parent, wxDC* targetDC, int controlId, CUserResize* layout, unsigned staticStyle = 0);
    // Binds the target and selects the field's font into it, remembering
    // the font it had.
    void SetDC(wxDC* dc);
    void SetBackgroundDC(wxDC* dc) { m_background = dc; }
    wxDC* GetDC() const { return m_target; }

    void Printf(const char* format, ...) CONSOLE_PRINTF_FORMAT(2, 3);
    // null keeps the caption; "%%" shows as "%".
    void SetText(const char* text = nullptr);
    void Redraw() { SetText(nullptr); }
    void Clear();
    // Text and background colour and transparent mode on the target, then
    // the given font or, with none, the field's own (made again when gone).
    void SelectFont(const wxFont* font = nullptr);
    // Gives the target back the font it had before SetDC.
    void RestoreFont();
    // The size through CWinFont, then the font is selected again.
    void SetFontHeight(int height);
    void SetPointSize(int points);
    void SetFontWidth(int width);
    // The font dialog, then the chosen font is selected into the target.
    bool ChooseFont();
    void SetHorzAlign(int kind) { m_flags = ::SetHorzAlign(m_flags, kind); }
    void SetVCenter(bool on) { m_flags = on ? (m_flags | DT_VCENTER) : (m_flags & ~DT_VCENTER); }
    void Resize(int cx, int cy);
    void DrawBar(double percent, int count, int decades);
    void ShowDateTime();
    void DrawPointer(double percent);
    void Invalidate();

    const std::string& GetText() const { return m_text; }
    const std::string& GetCaption() const { return m_caption; }
    void SetCaption(const std::string& caption) { m_caption = caption; }
    const CRectI& GetRect() const { return m_rect; }
    void SetRect(const CRectI& rect) { m_initialRect = m_rect = rect; }
    unsigned GetDrawFlags() const { return m_flags; }
    wxWindow* GetParentWindow() const { return m_parent; }

private:
    void Draw(const std::string& text);

    std::string m_text;
    wxDC* m_target = nullptr;
    wxDC* m_background = nullptr;
    wxFont m_previousFont;
    CRectI m_initialRect;
    CRectI m_rect;
    std::string m_caption;
    wxWindow* m_parent = nullptr;
    unsigned m_flags = DT_SINGLELINE;
    int m_lastSecond = -1;
    int m_controlId = -1;
};
