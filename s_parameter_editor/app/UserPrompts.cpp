/*
 * Implements the default UserPrompts behaviour with real toolkit windows. Message boxes and the
 * yes/no question first turn CR LF into LF. Both file choosers go through one helper that differs
 * only in its style flags. The modal runs return the dialog's or editor's own result.
 * DesktopPrompts hands out one shared instance.
 */
#include "UserPrompts.h"

#include "CDevice.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

namespace {

// The texts are kept with CR LF line ends; the toolkit wants plain ones.
wxString DisplayText(const wxString& text) {
    wxString shown = text;
    shown.Replace("\r\n", "\n");
    return shown;
}

// Returns nothing when the chooser is not closed with OK. On save only, a chosen path with no
// extension gets the default one appended, so "data" with "s2p" becomes "data.s2p"; open paths are
// returned as chosen.
std::optional<wxString> ChooseFile(wxWindow* parent, const wxString& title, const wxString& defaultExtension,
                                   const wxString& wildcard, long style) {
    wxFileDialog dialog(parent, title, wxEmptyString, wxEmptyString, wildcard, style);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    wxString path = dialog.GetPath();
    // The empty check keeps a blank path from turning into a bare ".ext".
    if (!path.empty() && (style & wxFD_SAVE) && wxFileName(path).GetExt().empty()) {
        path += "." + defaultExtension;
    }
    return path;
}

}  // namespace

wxString AppName() { return "Sundrel"; }

void UserPrompts::Message(wxWindow* parent, const wxString& text, const wxString& caption, long icon) {
    wxMessageBox(DisplayText(text), caption, wxOK | icon, parent);
}

bool UserPrompts::AskYesNo(wxWindow* parent, const wxString& text, const wxString& caption) {
    wxMessageDialog box(parent, DisplayText(text), caption, wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
    return box.ShowModal() == wxID_YES;
}

std::optional<wxString> UserPrompts::ChooseOpenFile(wxWindow* parent, const wxString& title,
                                                    const wxString& defaultExtension,
                                                    const wxString& wildcard) {
    return ChooseFile(parent, title, defaultExtension, wildcard, wxFD_OPEN);
}

std::optional<wxString> UserPrompts::ChooseSaveFile(wxWindow* parent, const wxString& title,
                                                    const wxString& defaultExtension,
                                                    const wxString& wildcard) {
    return ChooseFile(parent, title, defaultExtension, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
}

// Virtual so that tests can answer the dialog without showing it.
int UserPrompts::RunModal(wxDialog& dialog) { return dialog.ShowModal(); }

int UserPrompts::RunDeviceEditor(CDevice& editor) { return editor.DoModal(); }

UserPrompts& DesktopPrompts() {
    // Function-local static: created on the first call, and every later call returns the same
    // object.
    static UserPrompts prompts;
    return prompts;
}
