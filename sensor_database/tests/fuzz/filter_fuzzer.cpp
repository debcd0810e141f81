// Selects sensors of a fixed database with arbitrary name, stock number and
// attribute patterns, as regular expressions or as plain texts. The first
// byte chooses regular expressions (bit 0) and which fields are left out
// (bits 1 to 3); the rest holds the three patterns, one per line. Only
// MorvaneDLLError may leave the library.

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "vellix/SensorDB.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const CSensorDB mapped(VELLIX_FILTER_DATABASE);
    const bool useRegex = (data[0] & 1) != 0;
    std::vector<std::string> fields(3);
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    for (auto& field : fields) std::getline(lines, field);
    const char* patterns[3];
    for (int i = 0; i < 3; ++i) patterns[i] = (data[0] >> (i + 1) & 1) != 0 ? nullptr : fields[i].c_str();
    CSensorDB db(mapped);
    try {
        db.Parse([](const std::string&) {}, patterns[0], patterns[1], patterns[2], useRegex);
        std::ostringstream dump;
        db.Write(dump);
    } catch (const MorvaneDLLError&) {}
    return 0;
}
