#pragma once
// The application with windows: works out its folders, refuses a second
// instance, runs the console modally, and on the way out writes the
// settings file and removes the scratch file. It has no message loop of its
// own. The program makes it only when it has a display (main.cpp). An
// unattended update shows its window too, but the program waits on no box
// of its own or of the toolkit: nobody may be there to answer one, so every
// message goes to standard error (the update's failure also shows over its
// window, which then stays until it is closed).

#include <string>

#include <wx/app.h>

#include "AppPaths.h"
#include "CCommandSwitches.h"
#include "MachineSettings.h"
#include "RunMode.h"

class CTessalyApp : public wxApp {
public:
    // The switches as the program parsed them, the machine settings as it
    // read them at its start, the run mode as it decided it.
    CTessalyApp(const CCommandSwitches& switches, const CMachineSettings& machine,
                RunMode mode = RunMode::Interactive);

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

    // The toolkit came up and an application object was given its run
    // (asked after wxEntry, which has deleted the object by then).
    static bool HasStarted() { return s_started; }

private:
    CCommandSwitches m_switches;
    CMachineSettings m_machine;
    RunMode m_mode = RunMode::Interactive;
    static bool s_started;
    int m_exitCode = 0;
    bool m_failed = false;  // an error escaped an event handler
};
