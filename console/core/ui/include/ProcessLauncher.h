#pragma once
// Starts another program from an argument vector, never through a shell.
// Tests replace the launcher to see what would be started.

#include <functional>
#include <string>
#include <vector>

// The process id, or 0 when the program could not be started.
using ProcessLauncher = std::function<long(const std::vector<std::string>& argv)>;
// Told, on the GUI thread, the exit status of a started program that ended
// with another status than 0: it started but did not do its job (the desktop
// opener ends so when it finds no application for the file).
using ProcessFailure = std::function<void(int status)>;

// 0 with errno ENOENT when the program is not there. `onFailure` hears of an
// unsuccessful end later; a replaced launcher never calls it.
long LaunchProcess(const std::vector<std::string>& argv, ProcessFailure onFailure = nullptr);
// Whether the program can be started: a path to an executable file, or a
// name found in one of $PATH's folders.
bool IsProgramAvailable(const std::string& program);
// nullptr restores the real launcher.
void SetProcessLauncher(ProcessLauncher launcher);
