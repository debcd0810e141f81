#include "CSundrelApp.h"

#include <wx/filename.h>

#include "CSundrelDlg.h"

bool CSundrelApp::OnInit() {
    // The program's switches are none; the toolkit's parser stays out.
    // Message boxes without a caption of their own show the program's name.
    if (argc > 0) SetAppName(wxFileName(argv[0]).GetName());
    return true;
}

int CSundrelApp::OnRun() {
    auto* dialog = new CSundrelDlg(nullptr);
    SetTopWindow(dialog);
    dialog->Show();
    // The program ends when the main window is gone.
    return wxApp::OnRun();
}
