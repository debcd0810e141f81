#pragma once
// Runs a check without the super-user's rights, who reads and writes
// whatever the modes say: as root in a child process that becomes user
// nobody (65534), else in this process. The check answers whether it held;
// it must not use the test framework's assertions, which the child cannot
// report.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace testsupport {

constexpr uid_t kNobody = 65534;

template <typename Check>
bool AsOrdinaryUser(Check check) {
    if (::geteuid() != 0) return check();
    const pid_t child = ::fork();
    if (child == 0) {
        const bool dropped = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        ::_exit(dropped && check() ? 0 : 1);
    }
    if (child < 0) return false;
    // A child stuck (a lock another thread held at the fork) fails the check
    // instead of holding the test run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return false;
    }
    return ended == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
