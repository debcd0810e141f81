#pragma once
// The program itself, started as a caller starts it: its own argument
// vector, a settings folder and a simulated sensor of its own, with or
// without the display of the test run; its standard streams are kept.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace programtest {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

inline std::string FirmwareSample(const char* name) { return std::string(UPDATE_TEST_DATA_DIR) + "/" + name; }

// One run of the program.
class ProgramRun {
public:
    ~ProgramRun() { Stop(); }

    // withDisplay: the test run's DISPLAY reaches the program; else it
    // has none.
    bool Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               const fs::path& streams, bool withDisplay) {
        m_out = streams.string() + ".out";
        m_err = streams.string() + ".err";
        std::vector<std::string> args{TESSALY_PROGRAM};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env(environment);
        for (char** e = environ; *e; ++e) {
            const bool display =
                std::strncmp(*e, "DISPLAY=", 8) == 0 || std::strncmp(*e, "WAYLAND_DISPLAY=", 16) == 0;
            if (withDisplay || !display) env.emplace_back(*e);
        }
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const bool started = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!started) m_pid = 0;
        return started;
    }

    pid_t Pid() const { return m_pid; }

    // Whether the program has ended (its status taken).
    bool Ended() {
        if (m_pid == 0) return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
        m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = 0;
        return true;
    }

    // Until the program ends, `each` runs between looks; the exit status, or
    // -1 when it had to be stopped (a limit for a fault, not a wait).
    int Wait(const std::function<void()>& each = nullptr, int seconds = 150) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!Ended()) {
            if (std::chrono::steady_clock::now() > end) {
                Stop();
                return -1;
            }
            if (each) each();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return m_status;
    }

    std::string Out() const { return ReadText(m_out); }
    std::string Err() const { return ReadText(m_err); }

private:
    void Stop() {
        if (m_pid == 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = 0;
        m_status = -1;
    }

    pid_t m_pid = 0;
    int m_status = -1;
    std::string m_out;
    std::string m_err;
};

// A temporary folder with the program's settings folder, the machine-wide
// file and one simulated sensor.
class ProgramFolder {
public:
    ProgramFolder() {
        std::string pattern = (fs::temp_directory_path() / "tessaly-program-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_root = pattern;
        fs::create_directories(Home() / "Tessaly");
        fs::create_directories(Sensor());
    }
    ~ProgramFolder() {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    const fs::path& Root() const { return m_root; }
    fs::path Home() const { return m_root / "home"; }
    fs::path Settings() const { return Home() / "Tessaly" / "Tessaly.ini"; }
    fs::path Sensor() const { return m_root / "sensor"; }
    std::vector<std::string> Environment() const {
        return {"ZUL_SIMULATED_SENSOR=" + Sensor().string(), "XDG_DATA_HOME=" + Home().string(),
                "XDG_CONFIG_HOME=" + Home().string(),
                "TESSALY_MACHINE_SETTINGS=" + (m_root / "none.conf").string()};
    }
    // The bytes of the payload that a flashed sensor holds.
    std::string Flashed() const { return ReadText(Sensor() / "firmware.bin"); }

private:
    fs::path m_root;
};

}  // namespace programtest
