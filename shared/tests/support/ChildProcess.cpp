/*
 * Starts another program with posix_spawnp and keeps three pieces of state: the child's pid (0
 * when there is none or it has been reaped), the write end of its input pipe (-1 when there is
 * none) and its last status (-1 when unknown or not a normal exit). Start copies the arguments and
 * environment into local strings and passes char pointers into them. Ended polls without blocking
 * and records the exit status, and Wait repeats it until a deadline, after which it falls back to
 * Stop, which kills and reaps. The destructor closes the input before stopping the child.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace testprocess {

namespace {

bool IsDisplayEntry(const char* entry) {
    return std::strncmp(entry, "DISPLAY=", 8) == 0 || std::strncmp(entry, "WAYLAND_DISPLAY=", 16) == 0;
}

// The pointers point into `texts`, so that vector must stay alive and unchanged while they are
// used; the trailing null marks the end of the array for the spawn call.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// How often a wait looks whether the child has ended.
constexpr auto kLookInterval = std::chrono::milliseconds(20);

}  // namespace

ChildProcess::~ChildProcess() {
    CloseInput();
    Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                         const ChildStreams& streams, bool withDisplay) {
    // A second Start while a child is tracked is refused, and so is an empty argv, because argp[0]
    // names the program.
    if (m_pid != 0 || argv.empty()) return false;
    std::vector<std::string> arguments(argv);
    std::vector<std::string> entries(environment);
    for (char** entry = environ; *entry; ++entry)
        if (withDisplay || !IsDisplayEntry(*entry)) entries.emplace_back(*entry);
    std::vector<char*> argp = Pointers(arguments);
    std::vector<char*> envp = Pointers(entries);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int input[2] = {-1, -1};
    // If the pipe cannot be made, Held falls through to /dev/null, so the child still gets an
    // input; O_CLOEXEC keeps both pipe ends out of the child except the copy made at descriptor 0.
    if (streams.input == ChildStreams::Input::Held && ::pipe2(input, O_CLOEXEC) == 0)
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    else if (streams.input != ChildStreams::Input::Inherited)
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!streams.out.empty())
        posix_spawn_file_actions_addopen(&actions, 1, streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    if (!streams.err.empty())
        posix_spawn_file_actions_addopen(&actions, 2, streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    const bool started = posix_spawnp(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its read end so that the child sees end of input once CloseInput closes the
    // write end; m_input stays -1 when no pipe was made.
    if (input[0] >= 0) ::close(input[0]);
    m_input = input[1];
    if (!started) {
        m_pid = 0;
        CloseInput();
    }
    m_status = -1;
    return started;
}

bool ChildProcess::Ended() {
    if (m_pid == 0) return true;
    int status = 0;
    // waitpid gives 0 while the child runs and -1 on error, and both count as not ended; once the
    // child is reaped, m_pid is 0 and later calls answer true at once.
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_pid = 0;
    return true;
}

void ChildProcess::CloseInput() {
    if (m_input >= 0) ::close(m_input);
    m_input = -1;
}

int ChildProcess::Wait(int seconds, const std::function<void()>& each) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!Ended()) {
        // Example: Wait(2) looks about every 20 ms plus the time `each` takes, and a child still
        // running after 2 s is killed and gives -1.
        if (std::chrono::steady_clock::now() > end) {
            Stop();
            return -1;
        }
        if (each) each();
        std::this_thread::sleep_for(kLookInterval);
    }
    return m_status;
}

void ChildProcess::Stop() {
    if (m_pid == 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = 0;
    m_status = -1;
}

}  // namespace testprocess
