#pragma once
// Runs a check without the super-user's rights, who reads and writes
// whatever the modes say: as root in a child process that becomes user
// nobody (65534), else in this process. The check answers whether it held;
// it must not use the test framework's assertions, which the child cannot
// report.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
