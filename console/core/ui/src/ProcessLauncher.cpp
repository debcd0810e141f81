#include "ProcessLauncher.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include <wx/process.h>
#include <wx/utils.h>

namespace {

ProcessLauncher g_launcher;

// Waits for the program's end without holding the window: the toolkit calls
// OnTerminate from its event loop.
class CWatchedProcess : public wxProcess {
public:
    explicit CWatchedProcess(ProcessFailure onFailure) : m_onFailure(std::move(onFailure)) {}
    void OnTerminate(int, int status) override {
        const ProcessFailure onFailure = std::move(m_onFailure);
        delete this;
        if (status != 0 && onFailure) onFailure(status);
    }

private:
    ProcessFailure m_onFailure;
};

bool IsRunnableFile(const std::string& path) {
    std::error_code error;
    return ::access(path.c_str(), X_OK) == 0 && !std::filesystem::is_directory(path, error);
}

long RealLaunch(const std::vector<std::string>& argv, ProcessFailure onFailure) {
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
    auto* process = new CWatchedProcess(std::move(onFailure));
    const long pid = wxExecute(pointers.data(), wxEXEC_ASYNC, process);
    // Not started: the toolkit never calls the process back.
    if (pid <= 0) delete process;
    return pid;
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

long LaunchProcess(const std::vector<std::string>& argv, ProcessFailure onFailure) {
    return g_launcher ? g_launcher(argv) : RealLaunch(argv, std::move(onFailure));
}

void SetProcessLauncher(ProcessLauncher launcher) { g_launcher = std::move(launcher); }
