#pragma once
// Starts another program from an argument vector, never through a shell.
// Tests replace the launcher to see what would be started.

#include <functional>
#include <string>
#include <vector>

// The process id, or 0 when the program could not be started.
using ProcessLauncher = std::function<long(const std::vector<std::string>& argv)>;

long LaunchProcess(const std::vector<std::string>& argv);
// nullptr restores the real launcher.
void SetProcessLauncher(ProcessLauncher launcher);
