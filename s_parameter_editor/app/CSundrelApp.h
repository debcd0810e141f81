#pragma once
// The editor's application object: runs the main window until it closes.

#include <wx/app.h>

class CSundrelApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
};

wxDECLARE_APP(CSundrelApp);
