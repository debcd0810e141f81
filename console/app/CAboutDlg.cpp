/*
 * Builds the about box, fixed in size, from a template in dialog units. The font is set before
 * anything is sized or placed, because dialog units are measured from the dialog's font. Then the
 * icon, the version and date texts, an animation control and a default OK button are laid out, and
 * the animation starts once everything is in place.
 */
#include "CAboutDlg.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ConsoleArt.h"
#include "ConsoleIds.h"
#include "DialogTemplate.h"

CAboutDlg::CAboutDlg(wxWindow* parent)
    : wxDialog(parent, IDD_ABOUTBOX, "About Tessaly", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
    SetFont(TemplateFont("MS Sans Serif", 8));
    SetClientSize(TemplateClientSize(this, 217, 70));
    auto place = [this](wxWindow* w, int x, int y, int cx, int cy) {
        PlaceInDialogUnits(this, w, x, y, cx, cy);
    };
    const wxRect iconRect = DialogUnitsToPixels(this, 11, 10, 20, 20);
    // The icon is drawn at the pixel height of its 20-unit square, so it follows the font's scale
    // instead of using a fixed bitmap size.
    auto* icon = new wxStaticBitmap(this, IDR_MAINFRAME, wxBitmap(MakeConsoleIcon(iconRect.GetHeight())));
    icon->SetPosition(iconRect.GetPosition());
    place(new wxStaticText(this, IDC_ABOUT_VERSION, kVersion), 40, 10, 119, 8);
    place(new wxStaticText(this, IDC_ABOUT_DATE, kLastUpdate), 40, 25, 119, 8);
    const wxRect animationRect = DialogUnitsToPixels(this, 40, 38, 119, 26);
    auto* animation =
        new CAnimationCtrl(this, IDC_ABOUT_ANIMATION, animationRect.GetPosition(), animationRect.GetSize());
    auto* ok = new wxButton(this, wxID_OK, "OK");
    place(ok, 167, 7, 43, 14);
    ok->SetDefault();
    animation->Play();
}
