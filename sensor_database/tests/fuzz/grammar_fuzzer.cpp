// libFuzzer target: arbitrary bytes as a sensor database file. Every input
// must end in success or a MorvaneDLLError, never in a crash, a hang or
// unbounded memory.

#include "MorvaneDLLError.h"
#include "vellix/SensorDB.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// One file per fuzzing process, rewritten for every input and removed at
// exit; the library reads databases only through a mapped file.
struct InputFile {
    InputFile() {
        const std::filesystem::path shm("/dev/shm");
        const auto dir = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        path = (dir / ("vellix_grammar_fuzz_" + std::to_string(::getpid()) + ".xml")).string();
    }
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    std::string path;
};

const std::string& InputPath() {
    static const InputFile file;
    return file.path;
}

void ParseAs(const char* name, bool useRegex) {
    try {
        CSensorDB db(InputPath().c_str());
        db.Parse([](const std::string& message) { (void)message.size(); }, name, nullptr, nullptr, useRegex);
        (void)db.GetSensorData().identity.name.size();
    } catch (const MorvaneDLLError&) {}
}

}  // namespace

// Every input builds the whole grammar anew, which runs a lot of code; the
// entropic scheduler's bookkeeping over all those features would cost most
// of each run, so the plain scheduler is used (three times the executions).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static std::vector<char*> arguments(*argv, *argv + *argc);
    static char plainScheduler[] = "-entropic=0";
    arguments.insert(arguments.begin() + 1, plainScheduler);
    arguments.push_back(nullptr);
    *argc = static_cast<int>(arguments.size()) - 1;
    *argv = arguments.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(InputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Odd-sized inputs also go through the regular-expression selection; one
    // parse per input keeps the run fast.
    if (size % 2 == 0) {
        ParseAs(nullptr, false);
    } else {
        ParseAs("[A-Z].*", true);
    }
    return 0;
}
