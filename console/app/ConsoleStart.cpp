/*
 * Prepares the folders and the settings store before any window exists, and runs an unattended
 * update from start to end without a display. InitConsoleFolders has to run first: it names the
 * data folder, the settings file and the scratch file that everything after it uses. RunUnattended
 * then takes the single-instance lock, reports unknown switches and runs the chosen update through
 * RunTool. On every path it ends with FinishConsoleRun, which writes the settings store and
 * removes the scratch file.
 */
#include "ConsoleStart.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <wx/string.h>
#include <wx/snglinst.h>

#include "AppFolders.h"
#include "AppPaths.h"
#include "CIniFile.h"
#include "MessageBox.h"
#include "SectionNumbers.h"
#include "sparameter_update/UnattendedSParameterUpdate.h"
#include "update/UnattendedFirmwareUpdate.h"

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value && *value;
}

int RunTool(ConsoleTool tool, const CCommandSwitches& switches) {
    AppPaths().LoadBackupPath();
    CRunContext run = MakeRunContext(RunMode::UnattendedWithoutWindow, switches);
    run.messages = &StandardErrorBox();
    // Any tool other than FirmwareUpdate takes the S-parameter path.
    if (tool == ConsoleTool::FirmwareUpdate) return CUnattendedFirmwareUpdate(switches, run).Run();
    SParameterInputs settings;
    settings.LoadSettings();
    CUnattendedSParameterUpdate update(
        switches, run, settings, [] { return AppPaths().GetBackupDirectory(); }, AppPaths().GetDataDir());
    return update.Run();
}

}  // namespace

void InitConsoleFolders(const char* argv0) {
    // A store left from an earlier run is dropped, so the next setting read opens the file at the
    // path given below.
    DeleteIniStore();  // no store until the first setting is read
    CAppPaths& paths = AppPaths();
    paths.Init(CAppPaths::RunningProgramFile(argv0), GetTessalyDataFolder());
    CAppPaths::CreateFolderPath(paths.GetDataDir());
    SetIniPathProvider([] { return AppPaths().GetIniPath(); });
    // Section numbers start again from one, as each load and save pass expects.
    ResetSectionNumbers();
}

bool FinishConsoleRun(bool unattended) {
    bool saved = true;
    if (GetIniStore()) {
        const std::string path = GetIniStore()->GetPath();
        std::string reason;
        // Dropping the store writes it; on failure the reason, if one is known, comes back in
        // `reason`.
        if (!DeleteIniStore(&reason)) {
            const std::string text =
                "The settings could not be saved to '" + path + "'" + (reason.empty() ? "." : ":\n" + reason);
            if (unattended)
                std::fprintf(stderr, "Warning: %s\n", text.c_str());
            else
                ShowMessage(text, "Error", MbButtons::Ok, MbIcon::Stop);
            saved = false;
        }
    }
    // The scratch file is removed whether or not the save worked; if it is already gone, the
    // failed remove is ignored.
    std::remove(AppPaths().GetTempFilePath().c_str());
    return saved;
}

bool IsAnotherConsoleRunning(wxSingleInstanceChecker& checker, const std::string& dataFolder) {
    // The lock file is made inside the data folder, so each data folder has its own lock. If the
    // checker cannot be created, no other instance is reported.
    if (!checker.Create("tessaly-console.lock", wxString::FromUTF8(dataFolder))) return false;
    return checker.IsAnotherRunning();
}

std::string NeedsDisplayText(const std::string& why) {
    return "Tessaly needs a display for its windows: " + why +
           ". Without a display only the unattended updates run (UPDATE=<file> AUTOCLOSE, "
           "S-PARAMETER=<file> ... AUTOCLOSE).";
}

bool HasDisplay() { return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY"); }

int RunUnattended(ConsoleTool tool, const CCommandSwitches& switches, const char* argv0) {
    // No box can be shown: every message goes to standard error.
    SetMessageBox(nullptr);
    InitConsoleFolders(argv0);
    // Starts as failure, so a refused second instance exits with 1.
    int status = 1;
    {
        // The lock lives in this block, so it is released before the settings are written and the
        // scratch file removed.
        wxSingleInstanceChecker checker;
        if (IsAnotherConsoleRunning(checker, AppPaths().GetDataDir())) {
            // Nothing ran: for a script that is a failure.
            ShowMessage(kSecondInstanceText, "Tessaly", MbButtons::Ok, MbIcon::Exclamation);
        } else {
            const std::string unknown = UnknownSwitchMessage(switches);
            // Unknown switches are reported, but the update still runs.
            if (!unknown.empty()) ShowMessage(unknown, "Error", MbButtons::Ok, MbIcon::Stop);
            try {
                status = RunTool(tool, switches);
            } catch (const std::exception& error) {
                ShowMessage(std::string("Tessaly stopped after an unexpected error:\r\n") + error.what());
                status = 1;
            } catch (...) {
                ShowMessage("Tessaly stopped after an unexpected error:\r\nan unknown error");
                status = 1;
            }
        }
    }
    // Runs after a refusal and after errors too; its result is ignored because the exit status
    // reports the update, not the settings.
    FinishConsoleRun(true);
    return status;
}
