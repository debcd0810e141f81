#pragma once
// The program itself, started as a caller starts it: its own argument
// vector, a settings folder and a simulated sensor of its own, with or
// without the display of the test run; its standard streams are kept.

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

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
    // withDisplay: the test run's DISPLAY reaches the program; else it
    // has none. Its streams go to <streams>.out and <streams>.err. A
    // launcher (a command that ends by running the rest of its arguments
    // in its place) starts the program when one is given.
    bool Start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               const fs::path& streams, bool withDisplay, const std::vector<std::string>& launcher = {}) {
        m_out = streams.string() + ".out";
        m_err = streams.string() + ".err";
        std::vector<std::string> argv(launcher);
        argv.push_back(TESSALY_PROGRAM);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        testprocess::ChildStreams files;
        files.input = testprocess::ChildStreams::Input::Null;
        files.out = m_out;
        files.err = m_err;
        return m_process.Start(argv, environment, files, withDisplay);
    }

    pid_t Pid() const { return m_process.Pid(); }

    // Whether the program has ended (its status taken).
    bool Ended() { return m_process.Ended(); }

    // Until the program ends, `each` runs between looks; the exit status, or
    // -1 when it had to be stopped (a limit for a fault, not a wait).
    int Wait(const std::function<void()>& each = nullptr, int seconds = 150) {
        return m_process.Wait(seconds, each);
    }

    std::string Out() const { return ReadText(m_out); }
    std::string Err() const { return ReadText(m_err); }

private:
    testprocess::ChildProcess m_process;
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
