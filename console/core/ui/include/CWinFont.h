#pragma once
// Font and colours of one control: chosen by the user through the font and
// colour dialogs, scaled with the dialog, kept in "Font%05d".

#include <string>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/window.h>

#include "CArchive.h"
#include "FontLogic.h"
#include "LayoutGeometry.h"

wxColour ToColour(COLORREF colour);
COLORREF FromColour(const wxColour& colour);
// The wx font of a font description (Windows faces mapped to installed
// ones; a negative height is the character height in pixels).
wxFont MakeFont(const LOGFONT& logFont);

class CWinFont : public CSerializable {
public:
    explicit CWinFont(wxWindow* control = nullptr, wxWindow* dialog = nullptr);
    ~CWinFont() override;

    // Binds the control (when given), sets "Courier New" 10 points, then
    // takes over the control's own font when it has a window.
    void Init(wxWindow* control, wxWindow* dialog);
    void SetWindow(wxWindow* control, wxWindow* dialog = nullptr);
    wxWindow* GetWindow() const { return m_control; }
    void GetCtrlFont();

    // -1 keeps the stored point size.
    void SetPointSize(int points);
    void SetHeight(int height);
    void SetWidth(int width);
    void SetWeight(int weight) { m_settings.logFont.lfWeight = weight; }
    void SetFaceName(const std::string& face) { m_settings.logFont.SetFaceName(face); }
    void SetItalic(bool on) { m_settings.logFont.lfItalic = on; }
    void SetUnderline(bool on) { m_settings.logFont.lfUnderline = on; }
    void SetStrikeOut(bool on) { m_settings.logFont.lfStrikeOut = on; }
    void SetFontColor(COLORREF colour) { m_settings.fontColor = colour; }
    void SetBckColor(COLORREF colour);
    COLORREF GetFontColor() const { return m_settings.fontColor; }
    COLORREF GetBckColor() const { return m_settings.bckColor; }

    void SetRefSize(int cx, int cy);
    void ScaleFont(int cx, int cy);
    // Makes the font from the description and gives it to the control;
    // "can't set font <face>" when it cannot be made.
    bool UpdateFont();
    // UpdateFont, and the dialog's font and colour buttons when both ids
    // are not -1.
    bool Create(int fontButtonId, int colorButtonId);
    bool InitButtons(int fontButtonId, int colorButtonId);

    bool ChooseFont();
    bool ChooseFontColor();
    bool ChooseBckColor();
    // Gives the bound control the text and background colours.
    void ApplyColors();
    void CopyFont(const CWinFont& other);

    const LOGFONT& GetLogFont() const { return m_settings.logFont; }
    const FontSettings& GetSettings() const { return m_settings; }
    const wxFont& GetFont() const { return m_font; }
    int GetPointSize() const { return m_pointSize; }

    void Serialize(CArchive& ar) override;

protected:
    // The toolkit's font of the description (MakeFont).
    virtual wxFont MakeControlFont() const;

    FontSettings m_settings;
    wxFont m_font;
    wxWindow* m_control = nullptr;
    wxWindow* m_dialog = nullptr;
    CSizeI m_reference{0, 0};
    int m_pointSize = 0;

private:
    void ForgetControl(wxWindowDestroyEvent& event);
};
