#pragma once
// Another program started by a test (target suite_test_process): from an
// argument vector, never through a shell, with the test's environment and
// the entries given; its standard streams go where the test says. Every
// wait has a bound: a program still running at its end is stopped.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testprocess {

struct ChildStreams {
    // Standard input: the test's own; /dev/null; or a pipe that stays open
    // until CloseInput (the child reads its end as it likes). Only the
    // test's own needs no free descriptor.
    enum class Input { Inherited, Null, Held };
    Input input = Input::Inherited;
    // Files for standard output and error (made or emptied); empty: the
    // test's own streams.
    std::string out;
    std::string err;
};

class ChildProcess {
public:
    ChildProcess() = default;
    // A child still running is stopped.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a path, or a name looked up in $PATH) with the
    // arguments. `environment` entries (NAME=value)
    // come before the test's own, which they override; `withDisplay` false
    // leaves out DISPLAY and WAYLAND_DISPLAY. False when it did not start.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
               const ChildStreams& streams = {}, bool withDisplay = true);

    pid_t Pid() const { return m_pid; }
    // Whether the child has ended (its status taken), without waiting.
    bool Ended();
    // Ends the held standard input.
    void CloseInput();
    // Waits for the end, running `each` (when given) between looks; the exit
    // status, or -1 when the child did not end by itself (a signal, or still
    // running after `seconds`: it is stopped then).
    int Wait(int seconds = 150, const std::function<void()>& each = nullptr);
    // Kills a child still running and takes its status.
    void Stop();

private:
    pid_t m_pid = 0;
    int m_input = -1;
    int m_status = -1;
};

}  // namespace testprocess
