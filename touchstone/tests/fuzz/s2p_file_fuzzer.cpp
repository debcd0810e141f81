// Reads arbitrary bytes as a Touchstone or uncertainty file from disk, with
// the kind chosen by the first byte ('U' uncertainties, 'O' other, else
// S-parameters), asks every accessor about every row and checks the values
// as on their way to a device. Only MorvaneDLLError and the checks'
// S2PValueError may leave; a syntax error always names a line and a reason.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "touchstone/S2PDataFile.h"
#include "touchstone/S2PValueCheck.h"

namespace {

// Shaped like the program's S-parameter selectors.
struct Selector {
    const char* name;
    static const Selector S11, S12, S21, S22, Unknown;
};
const Selector Selector::S11{"S11"};
const Selector Selector::S12{"S12"};
const Selector Selector::S21{"S21"};
const Selector Selector::S22{"S22"};
const Selector Selector::Unknown{"unknown"};

template <typename F>
void Tolerate(F&& f) {
    try {
        f();
    } catch (const MorvaneDLLError&) {}
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::string path = "/tmp/s2p-file-fuzz-" + std::to_string(::getpid()) + ".s2p";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const char kind = data[0] == 'U' ? 'U' : data[0] == 'O' ? 'O' : 'S';
    std::unique_ptr<CS2PDataFile> file;
    bool described = false;
    try {
        file = std::make_unique<CS2PDataFile>(
            kind, path.c_str(), [](const std::string&) {},
            [&](const S2PSyntaxError& error) {
                if (error.line == 0 || error.reason.empty()) __builtin_trap();
                described = true;
            });
    } catch (const MorvaneDLLError& error) {
        if ((error.code == 301 || error.code == 401) && !described) __builtin_trap();
        return 0;
    }
    try {
        CheckFitForDevice(*file, path.c_str());
    } catch (const S2PValueError&) {}
    const unsigned rows = file->GetRowCount();
    for (unsigned row = 0; row <= rows; ++row) {
        Tolerate([&] { file->GetFrequency(row); });
        for (unsigned column = 0; column <= 9; ++column) Tolerate([&] { file->GetColumnValue(row, column); });
        for (const Selector* which :
             {&Selector::S11, &Selector::S12, &Selector::S21, &Selector::S22, &Selector::Unknown})
            Tolerate([&] { file->GetSParameter(row, which); });
        Tolerate([&] {
            double u11, u12, u21, u22;
            file->GetUncertainties(row < rows ? file->GetFrequency(row) * 1.5 : -1.0, u11, u12, u21, u22);
        });
    }
    Tolerate([&] { file->GetMaxS21PowerGain(); });
    return 0;
}
