#include "CSundrelApp.h"

#include <wx/filename.h>
#include <wx/log.h>

#include "CSundrelDlg.h"
#include "UserPrompts.h"

bool CSundrelApp::s_started = false;

bool CSundrelApp::OnInit() {
    s_started = true;
    // Once up, the toolkit's messages go where an application's usually go.
    delete wxLog::SetActiveTarget(nullptr);
    // The program's switches are none; the toolkit's parser stays out.
    // Boxes without a caption of their own show the program's name as users know it.
    if (argc > 0) SetAppName(wxFileName(argv[0]).GetName());
    SetAppDisplayName(AppName());
    return true;
}

int CSundrelApp::OnRun() {
    auto* dialog = new CSundrelDlg(nullptr);
    SetTopWindow(dialog);
    dialog->Show();
    // The program ends when the main window is gone.
    return wxApp::OnRun();
}
