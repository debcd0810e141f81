// The program: the command line and the machine settings are read once,
// before any window toolkit starts. An unattended update shows its window
// where there is a display and runs without one elsewhere; everything else
// opens the console, which needs a display.
#include <cstdio>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/log.h>

#include "CTessalyApp.h"
#include "ConsoleStart.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    CCommandSwitches switches;
    switches.Parse(CCommandSwitches::JoinArguments(arguments));
    const CMachineSettings machine = CMachineSettings::Load();

    const ConsoleTool unattended =
        ChooseUnattendedTool(switches, CToolPermissions(machine.GetConfig()), machine.GetServiceCode());
    const char* argv0 = argc > 0 ? argv[0] : nullptr;
    const bool isUnattended = unattended != ConsoleTool::None;

    if (!HasDisplay()) {
        if (isUnattended) return RunUnattended(unattended, switches, argv0);
        std::fprintf(stderr, "%s\n", NeedsDisplayText(kNoDisplayText).c_str());
        return 1;
    }
    // Until the toolkit is up its complaints go to standard error: a box
    // cannot be shown without a display (the application takes the usual
    // log target once it starts).
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(new CTessalyApp(switches, machine, isUnattended));
    const int status = wxEntry(argc, argv);
    // The toolkit did not come up (a display that cannot be reached).
    if (!CTessalyApp::HasStarted()) {
        if (isUnattended) return RunUnattended(unattended, switches, argv0);
        std::fprintf(stderr, "%s\n", NeedsDisplayText(kDisplayNotOpenedText).c_str());
        return 1;
    }
    return status;
}
