#include "ProcessLauncher.h"

#include <wx/utils.h>

namespace {

ProcessLauncher g_launcher;

long RealLaunch(const std::vector<std::string>& argv) {
    if (argv.empty()) return 0;
    std::vector<const char*> pointers;
    for (const std::string& arg : argv) pointers.push_back(arg.c_str());
    pointers.push_back(nullptr);
    return wxExecute(pointers.data(), wxEXEC_ASYNC);
}

}  // namespace

long LaunchProcess(const std::vector<std::string>& argv) {
    return g_launcher ? g_launcher(argv) : RealLaunch(argv);
}

void SetProcessLauncher(ProcessLauncher launcher) { g_launcher = std::move(launcher); }
