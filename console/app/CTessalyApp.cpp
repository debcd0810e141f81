#include "CTessalyApp.h"

#include <exception>

#include <wx/image.h>
#include <wx/log.h>
#include <wx/snglinst.h>

#include "CTessalyDlg.h"
#include "ConsoleStart.h"
#include "MessageBox.h"
#include "SectionNumbers.h"
#include "WxMessageBox.h"

namespace {

CWxMessageBox g_messageBox;

// The text of the exception being handled.
std::string CurrentExceptionText() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an unknown error";
    }
}

void ShowUnexpectedError() {
    ShowMessage("Tessaly stopped after an unexpected error:\r\n" + CurrentExceptionText(), "Error",
                MbButtons::Ok, MbIcon::Stop);
}

}  // namespace

bool CTessalyApp::s_started = false;

CTessalyApp::CTessalyApp(const CCommandSwitches& switches, const CMachineSettings& machine, RunMode mode)
    : m_switches(switches), m_machine(machine), m_mode(mode) {}

bool CTessalyApp::OnInit() {
    // The switches are the console's own: the toolkit's command-line
    // parser is left out.
    s_started = true;
    const bool unattended = m_mode != RunMode::Interactive;
    // Someone at the screen reads the toolkit's complaints in its boxes (its
    // own target, made on demand); nobody may answer them in an unattended
    // run, which writes them to standard error.
    delete wxLog::SetActiveTarget(unattended ? new wxLogStderr : nullptr);
    wxInitAllImageHandlers();
    SetMessageBox(unattended ? nullptr : &g_messageBox);  // nullptr: standard error
    return true;
}

int CTessalyApp::OnRun() {
    InitInstance();
    return m_exitCode;
}

// The last guard of every event handler: the error is shown and the running
// window's loop ends, so that the program still saves its settings on the
// way out and ends with a failure status.
bool CTessalyApp::OnExceptionInMainLoop() {
    ShowUnexpectedError();
    m_failed = true;
    return false;
}

bool CTessalyApp::InitInstance() {
    InitConsoleFolders(argc > 0 ? argv[0].utf8_str().data() : nullptr);
    SetAppName("Tessaly");

    {
        wxSingleInstanceChecker checker;
        if (IsAnotherConsoleRunning(checker, AppPaths().GetDataDir())) {
            ShowMessage(kSecondInstanceText, "Tessaly", MbButtons::Ok, MbIcon::Exclamation);
            m_exitCode = 1;  // nothing ran: for a caller that is a failure
        } else {
            try {
                auto* console = new CTessalyDlg(nullptr, m_switches, m_machine, m_mode);
                SetTopWindow(console);
                console->ShowModal();
                m_exitCode = console->GetExitStatus();
                console->Destroy();
            } catch (...) {
                ShowUnexpectedError();
                m_failed = true;
            }
            if (m_failed) m_exitCode = 1;
        }
    }

    // An unattended run's status is the update's; the settings only warn.
    const bool unattended = m_mode != RunMode::Interactive;
    if (!FinishConsoleRun(unattended) && !unattended) m_exitCode = 1;
    return false;
}

void CTessalyApp::ResetSectionNumbers() { ::ResetSectionNumbers(); }
int CTessalyApp::NextUserCBNumber() { return ::NextUserCBNumber(); }
int CTessalyApp::NextResizeNumber() { return ::NextResizeNumber(); }
int CTessalyApp::NextFontNumber() { return ::NextFontNumber(); }
