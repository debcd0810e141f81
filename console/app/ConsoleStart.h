#pragma once
// The program's start before any window: the folders and the settings file
// that every run shares, the lock that keeps a second console away, and the
// unattended updates, which run here without a display and without the
// window toolkit.

#include <string>

#include "CCommandSwitches.h"
#include "ConsoleDispatch.h"

class wxSingleInstanceChecker;

constexpr const char* kSecondInstanceText = "Cannot start more than one instance of Tessaly.";
constexpr const char* kNoDisplayText = "neither DISPLAY nor WAYLAND_DISPLAY names one";
constexpr const char* kDisplayNotOpenedText = "the display could not be opened";

// What an interactive start without a display says (why: one of the texts above).
std::string NeedsDisplayText(const std::string& why);

// The data folder made, the settings file and the scratch file named.
void InitConsoleFolders(const char* argv0);
// Writes the settings file (when a setting changed) and removes the scratch
// file; false, after saying so, when the settings could not be saved. An
// unattended run says so as a warning on standard error: its exit status
// tells what happened to the sensor, not to the settings.
bool FinishConsoleRun(bool unattended);

// The lock that tells a second instance that a console runs for this
// user's data folder; true when another instance holds it.
bool IsAnotherConsoleRunning(wxSingleInstanceChecker& checker, const std::string& dataFolder);

// DISPLAY or WAYLAND_DISPLAY names a display.
bool HasDisplay();

// The whole run of an unattended update without a window (the tool
// ChooseUnattendedTool chose); messages go to standard output, errors to
// standard error. Answers the exit status: 0 success, 1 failure.
int RunUnattended(ConsoleTool tool, const CCommandSwitches& switches, const char* argv0);
