#pragma once
// Dialog templates in dialog units: controls are placed by their template
// rectangles, converted with the dialog's font; Windows face names of the
// templates become installed fonts.

#include <string>

#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

// An installed face for a Windows face name (see FontLogic.h); the GUI
// font's face when nothing fits.
wxString InstalledFaceFor(const std::string& windowsName, int pitchAndFamily = 0);
// The template font: a Windows face and its size in points.
wxFont TemplateFont(const std::string& windowsName, int points);

// Converts a template rectangle (x, y, width, height in dialog units) of
// `dialog` into pixels of its client area.
wxRect DialogUnitsToPixels(wxWindow* dialog, int x, int y, int width, int height);
// Places a control at its template rectangle.
void PlaceInDialogUnits(wxWindow* dialog, wxWindow* control, int x, int y, int width, int height);
// The client size of a template of width x height dialog units.
wxSize TemplateClientSize(wxWindow* dialog, int width, int height);
