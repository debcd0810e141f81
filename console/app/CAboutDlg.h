#pragma once
// The about box: version, date of the last update and an animation.

#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
public:
    static constexpr const char* kVersion = "Version 2.5.0.1";
    static constexpr const char* kLastUpdate = "Last update: Jul 23 2024";

    explicit CAboutDlg(wxWindow* parent);
};
