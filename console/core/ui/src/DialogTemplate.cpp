/*
 * Bridges dialog layouts written for Windows to the toolkit: Windows face names are mapped to
 * installed faces through a per-process cache, and template fonts fall back to the system GUI
 * font. Positions and sizes given in dialog units are converted to pixels by the dialog's own
 * conversion, so they follow that dialog's font.
 */
#include "DialogTemplate.h"

#include <map>

#include <wx/fontenum.h>
#include <wx/settings.h>

#include "FontLogic.h"

// The key joins the name with the family nibble, so "Arial" with 0x22 is cached as "Arial#32" and
// each pair is looked up once. MapFaceName is given a check against the installed faces; an empty
// answer takes the default GUI font's face.
wxString InstalledFaceFor(const std::string& windowsName, int pitchAndFamily) {
    static std::map<std::string, wxString> cache;
    const std::string key = windowsName + "#" + std::to_string(pitchAndFamily & 0xF0);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const std::string face = MapFaceName(windowsName, pitchAndFamily, [](const std::string& name) {
        return wxFontEnumerator::IsValidFacename(wxString::FromUTF8(name));
    });
    wxString result = face.empty() ? wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetFaceName()
                                   : wxString::FromUTF8(face);
    cache[key] = result;
    return result;
}

// An invalid font falls back to the default GUI font.
wxFont TemplateFont(const std::string& windowsName, int points) {
    wxFont font(wxFontInfo(points).FaceName(InstalledFaceFor(windowsName)));
    return font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
}

wxRect DialogUnitsToPixels(wxWindow* dialog, int x, int y, int width, int height) {
    const wxPoint origin = dialog->ConvertDialogToPixels(wxPoint(x, y));
    const wxSize size = dialog->ConvertDialogToPixels(wxSize(width, height));
    return wxRect(origin, size);
}

void PlaceInDialogUnits(wxWindow* dialog, wxWindow* control, int x, int y, int width, int height) {
    control->SetSize(DialogUnitsToPixels(dialog, x, y, width, height));
}

wxSize TemplateClientSize(wxWindow* dialog, int width, int height) {
    return dialog->ConvertDialogToPixels(wxSize(width, height));
}
