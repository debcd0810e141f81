#include "CTessalyApp.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

#include <wx/image.h>
#include <wx/snglinst.h>

#include "AppFolders.h"
#include "CCommandSwitches.h"
#include "CIniFile.h"
#include "CTessalyDlg.h"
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

bool IsAnotherConsoleRunning(wxSingleInstanceChecker& checker, const std::string& dataFolder) {
    if (!checker.Create("tessaly-console.lock", wxString::FromUTF8(dataFolder))) return false;
    return checker.IsAnotherRunning();
}

bool CTessalyApp::OnInit() {
    // The switches are the console's own: the toolkit's command-line
    // parser is left out.
    wxInitAllImageHandlers();
    SetMessageBox(&g_messageBox);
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
    DeleteIniStore();  // no store until the first setting is read
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(argv[i].utf8_string());
    CAppPaths& paths = AppPaths();
    paths.Init(CAppPaths::RunningProgramFile(argc > 0 ? argv[0].utf8_str().data() : nullptr),
               GetTessalyDataFolder());
    CAppPaths::CreateFolderPath(paths.GetDataDir());
    SetIniPathProvider([] { return AppPaths().GetIniPath(); });
    ::ResetSectionNumbers();
    SetAppName("Tessaly");

    {
        wxSingleInstanceChecker checker;
        if (IsAnotherConsoleRunning(checker, paths.GetDataDir())) {
            ShowMessage(kSecondInstanceText, "Tessaly", MbButtons::Ok, MbIcon::Exclamation);
        } else {
            try {
                auto* console = new CTessalyDlg(nullptr, CCommandSwitches::JoinArguments(arguments));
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

    if (GetIniStore()) {
        const std::string path = GetIniStore()->GetPath();
        if (!DeleteIniStore()) {
            ShowMessage("The settings could not be saved to '" + path + "'.", "Error", MbButtons::Ok,
                        MbIcon::Stop);
            m_exitCode = 1;
        }
    }
    std::remove(paths.GetTempFilePath().c_str());
    return false;
}

void CTessalyApp::ResetSectionNumbers() { ::ResetSectionNumbers(); }
int CTessalyApp::NextUserCBNumber() { return ::NextUserCBNumber(); }
int CTessalyApp::NextResizeNumber() { return ::NextResizeNumber(); }
int CTessalyApp::NextFontNumber() { return ::NextFontNumber(); }
