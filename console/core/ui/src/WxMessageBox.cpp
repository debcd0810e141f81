/*
 * Shows modal wx message boxes described by the portable MbButtons, MbIcon and MbResult enums.
 * CWxMessageBox turns the button set and icon into a wx style, shows the dialog over m_parent and
 * maps the pressed button back to an MbResult. CWindowMessageBox defers the same dialog onto a
 * window's event loop and answers at once, so it suits callers that cannot wait for the user.
 */
#include "WxMessageBox.h"

#include <wx/msgdlg.h>
#include <wx/window.h>

MbResult CWxMessageBox::Show(const std::string& text, const std::string& caption, MbButtons buttons,
                             MbIcon icon) {
    long style = 0;
    switch (buttons) {
    case MbButtons::Ok:
        style = wxOK;
        break;
    case MbButtons::OkCancel:
        style = wxOK | wxCANCEL;
        break;
    case MbButtons::YesNo:
        style = wxYES_NO;
        break;
    case MbButtons::YesNoCancel:
        style = wxYES_NO | wxCANCEL;
        break;
    case MbButtons::RetryCancel:
        // wx has no Retry button, so this set is built as OK and Cancel and the OK button is
        // relabelled after the dialog is made.
        style = wxOK | wxCANCEL;
        break;
    }
    switch (icon) {
    case MbIcon::Stop:
        style |= wxICON_ERROR;
        break;
    case MbIcon::Exclamation:
        style |= wxICON_WARNING;
        break;
    case MbIcon::Information:
        style |= wxICON_INFORMATION;
        break;
    case MbIcon::Question:
        style |= wxICON_QUESTION;
        break;
    case MbIcon::None:
        break;
    }
    wxMessageDialog dialog(m_parent, wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
    if (buttons == MbButtons::RetryCancel) dialog.SetOKCancelLabels("&Retry", wxID_CANCEL);
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return MbResult::Yes;
    case wxID_NO:
        return MbResult::No;
    case wxID_CANCEL:
        return MbResult::Cancel;
    default:
        // The OK button returns wxID_OK and lands here, so for RetryCancel a press of the
        // relabelled button reads as Retry and for every other set as Ok.
        return buttons == MbButtons::RetryCancel ? MbResult::Retry : MbResult::Ok;
    }
}

MbResult CWindowMessageBox::Show(const std::string& text, const std::string& caption, MbButtons buttons,
                                 MbIcon icon) {
    // Only the window pointer and copies of the arguments go into the queued call, because the
    // caller's strings may be gone by the time it runs.
    wxWindow* window = &m_window;
    // A call queued on a window that goes first is dropped with it.
    m_window.CallAfter(
        [window, text, caption, buttons, icon] { CWxMessageBox(window).Show(text, caption, buttons, icon); });
    // The box has not been shown yet, so this Ok is not the user's answer; callers of this class
    // cannot learn which button was pressed.
    return MbResult::Ok;
}
