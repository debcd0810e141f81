#pragma once
// The editor's application object: runs the main window until it closes.

#include <wx/app.h>

class CSundrelApp : public wxApp {
public:
    bool OnInit() override;
    int OnRun() override;
    // Whether the toolkit came up far enough to start the application.
    static bool HasStarted() { return s_started; }

private:
    static bool s_started;
};

wxDECLARE_APP(CSundrelApp);
