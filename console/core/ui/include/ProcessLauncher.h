#pragma once
// Starts another program from an argument vector, never through a shell.
// Tests replace the launcher to see what would be started.

#include <functional>
#include <string>
#include <vector>

// The process id, or 0 when the program could not be started.
using ProcessLauncher = std::function<long(const std::vector<std::string>& argv)>;

// 0 with errno ENOENT when the program is not there.
long LaunchProcess(const std::vector<std::string>& argv);
// Whether the program can be started: a path to an executable file, or a
// name found in one of $PATH's folders.
bool IsProgramAvailable(const std::string& program);
// nullptr restores the real launcher.
void SetProcessLauncher(ProcessLauncher launcher);
