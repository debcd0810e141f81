// Feeds arbitrary bytes to the S-parameter exchange reader. A document that
// was read is written again, and that output must read back to the same
// document: whatever the reader accepts, the writer must be able to carry.
// Only MorvaneDLLError may leave the library.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "quorra/Quorra.h"

namespace {

std::string Exported(const CQuorra& set) {
    std::ostringstream out;
    set.ExportSPara(out);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CQuorra set;
    try {
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        set.ImportSPara(in);
    } catch (const MorvaneDLLError&) {
        return 0;
    }
    const std::string first = Exported(set);
    CQuorra again;
    std::istringstream in(first);
    again.ImportSPara(in);  // an exported document that does not read back is a fault
    if (Exported(again) != first) {
        std::abort();
    }
    return 0;
}
