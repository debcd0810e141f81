// The program: the command line and the machine settings are read once,
// before any window toolkit starts, and so is the run mode. An unattended
// update shows its window where there is a display and runs without one
// elsewhere; everything else opens the console, which needs a display.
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

    const CToolPermissions permissions(machine.GetConfig());
    const ConsoleTool unattended = ChooseUnattendedTool(switches, permissions, machine.GetServiceCode());
    const RunMode mode = DecideRunMode(switches, permissions, machine.GetServiceCode(), HasDisplay());
    const char* argv0 = argc > 0 ? argv[0] : nullptr;

    if (mode == RunMode::UnattendedWithoutWindow) return RunUnattended(unattended, switches, argv0);
    if (mode == RunMode::Interactive && !HasDisplay()) {
        std::fprintf(stderr, "%s\n", NeedsDisplayText(kNoDisplayText).c_str());
        return 1;
    }
    // Until the toolkit is up its complaints go to standard error: a box
    // cannot be shown without a display (an interactive run takes the
    // toolkit's usual log target once it starts).
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxApp::SetInstance(new CTessalyApp(switches, machine, mode));
    const int status = wxEntry(argc, argv);
    // The toolkit did not come up (a display that cannot be reached): an
    // unattended update runs without its window.
    if (!CTessalyApp::HasStarted()) {
        if (mode != RunMode::Interactive) return RunUnattended(unattended, switches, argv0);
        std::fprintf(stderr, "%s\n", NeedsDisplayText(kDisplayNotOpenedText).c_str());
        return 1;
    }
    return status;
}
