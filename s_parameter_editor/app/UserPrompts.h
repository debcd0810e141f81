#pragma once
// Message boxes, questions, file choosers and modal runs of the editor's
// windows, in one place so that the GUI tests can answer them.

#include <optional>

#include <wx/dialog.h>
#include <wx/string.h>

class CDevice;

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // An OK box; `icon` is wxICON_ERROR, wxICON_EXCLAMATION or wxICON_INFORMATION.
    virtual void Message(wxWindow* parent, const wxString& text, const wxString& caption, long icon);
    // Yes and No with the exclamation icon, No the default; true for Yes.
    virtual bool AskYesNo(wxWindow* parent, const wxString& text, const wxString& caption);
    // The chosen path, or nothing on Cancel; `title` is the chooser's caption.
    virtual std::optional<wxString> ChooseOpenFile(wxWindow* parent, const wxString& title,
                                                   const wxString& defaultExtension,
                                                   const wxString& wildcard);
    // Asks before an existing file is replaced.
    virtual std::optional<wxString> ChooseSaveFile(wxWindow* parent, const wxString& title,
                                                   const wxString& defaultExtension,
                                                   const wxString& wildcard);
    virtual int RunModal(wxDialog& dialog);
    // The device editor's modal run: wxID_OK when it wrote the device back.
    virtual int RunDeviceEditor(CDevice& editor);
};

// The prompts that show real windows.
UserPrompts& DesktopPrompts();

// The application's name as the user knows it, every box's usual caption.
wxString AppName();
