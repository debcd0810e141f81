// Reads arbitrary bytes as the editor's options file and writes what was
// read back (reading that again gives the same options), and checks them as
// typed number texts: a number that was accepted is shown in a form that is
// accepted again.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sundrel/NumberText.h"
#include "sundrel/OptionsFile.h"

namespace {

bool Same(const SundrelOptions& a, const SundrelOptions& b) {
    return a.calLab == b.calLab && a.calEng == b.calEng && a.timeout == b.timeout &&
           a.calDataTimeout == b.calDataTimeout && a.includeNetworkResources == b.includeNetworkResources &&
           a.alwaysUseFactoryDataSet == b.alwaysUseFactoryDataSet;
}

void OptionsFile(const std::string& text) {
    static const std::string path = "/tmp/options-fuzz-" + std::to_string(::getpid()) + ".cfg";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    SundrelOptions read;
    read.timeout = 7;  // a start that no file gives, to see what was kept
    ReadOptions(read, path);
    WriteOptions(read, path);
    SundrelOptions again;
    ReadOptions(again, path);
    if (!Same(read, again)) std::abort();
}

void NumberText(const std::string& text) {
    const std::wstring wide(text.begin(), text.end());  // each byte one character
    double value = 0.0;
    if (ParseNumberText(wide, value) && std::isfinite(value)) {
        double shown = 0.0;
        if (!ParseNumberText(FormatValue(value), shown)) std::abort();
        if (!ParseNumberText(FormatEngineering(value), shown)) std::abort();
    }
    for (bool frequency : {false, true}) {
        std::wstring edited = wide;
        if (NormalizeNumberText(edited, frequency) && !ParseNumberText(edited, value)) std::abort();
    }
    ReadEditDouble(wide, 0.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    OptionsFile(text);
    NumberText(text);
    return 0;
}
