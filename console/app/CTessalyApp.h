#pragma once
// The application: works out its folders, refuses a second instance, runs
// the console modally, and on the way out writes the settings file and
// removes the scratch file. It has no message loop of its own.

#include <string>

#include <wx/app.h>

#include "AppPaths.h"

class CTessalyApp : public wxApp {
public:
    static constexpr const char* kSecondInstanceText = "Cannot start more than one instance of Tessaly.";

    bool OnInit() override;
    int OnRun() override;
    bool OnExceptionInMainLoop() override;
    // The whole run of the program; answers false.
    bool InitInstance();
    int GetExitCode() const { return m_exitCode; }

    std::string GetProgramDir() const { return AppPaths().GetProgramDir(); }
    std::string GetIniPath() const { return AppPaths().GetIniPath(); }
    std::string GetTempFilePath() const { return AppPaths().GetTempFilePath(); }
    std::string GetBackupPath() const { return AppPaths().GetBackupPath(); }
    void SetBackupPath(const std::string& path) { AppPaths().SetBackupPath(path); }
    std::string GetBackupDirectory() const { return AppPaths().GetBackupDirectory(); }
    static bool CreateFolderPath(const std::string& path) { return CAppPaths::CreateFolderPath(path); }
    void ResetSectionNumbers();
    int NextUserCBNumber();
    int NextResizeNumber();
    int NextFontNumber();

private:
    int m_exitCode = 0;
    bool m_failed = false;  // an error escaped an event handler
};

// The lock that tells a second instance that a console runs for this
// user's data folder; true when another instance holds it.
class wxSingleInstanceChecker;
bool IsAnotherConsoleRunning(wxSingleInstanceChecker& checker, const std::string& dataFolder);
