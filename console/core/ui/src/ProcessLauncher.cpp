#include "ProcessLauncher.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include <wx/utils.h>

namespace {

ProcessLauncher g_launcher;

bool IsRunnableFile(const std::string& path) {
    std::error_code error;
    return ::access(path.c_str(), X_OK) == 0 && !std::filesystem::is_directory(path, error);
}

long RealLaunch(const std::vector<std::string>& argv) {
    if (argv.empty()) return 0;
    // The toolkit's launch forks first: a program that is not there would
    // fail in the child, unseen, and the start would look like a success.
    if (!IsProgramAvailable(argv[0])) {
        errno = ENOENT;
        return 0;
    }
    std::vector<const char*> pointers;
    for (const std::string& arg : argv) pointers.push_back(arg.c_str());
    pointers.push_back(nullptr);
    return wxExecute(pointers.data(), wxEXEC_ASYNC);
}

}  // namespace

bool IsProgramAvailable(const std::string& program) {
    if (program.empty()) return false;
    if (program.find('/') != std::string::npos) return IsRunnableFile(program);
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (IsRunnableFile((folder.empty() ? std::string(".") : folder) + "/" + program)) return true;
    return false;
}

long LaunchProcess(const std::vector<std::string>& argv) {
    return g_launcher ? g_launcher(argv) : RealLaunch(argv);
}

void SetProcessLauncher(ProcessLauncher launcher) { g_launcher = std::move(launcher); }
