// Loads arbitrary bytes with the version search of the loading helper (3.0
// first, then by the first failure's code 3.1, 2.x or 4.0) and writes the
// text report of whatever was loaded. Only MorvaneDLLError may leave the
// library, and a loaded set is reported in full.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "quorra/Quorra.h"
#include "quorra/QuorraUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CQuorra set;
    try {
        const auto version = CQuorraUtil::LoadQorFromBuffer2(set, reinterpret_cast<const char*>(data), size);
        (void)version;
    } catch (const MorvaneDLLError&) {
        return 0;
    }
    try {
        const std::string report = set.Visualize();
        std::ostringstream written;
        set.Write(written);
        if (written.str() != report) std::abort();  // the two forms of one report
    } catch (const MorvaneDLLError&) {}
    return 0;
}
