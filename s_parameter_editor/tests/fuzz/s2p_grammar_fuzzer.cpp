// Feeds arbitrary bytes to the Touchstone grammar and reads every accepted
// row back through the accessors' converters.

#include <cstddef>
#include <cstdint>
#include <string>

#include "../../touchstone/src/S2PGrammar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    content += "\r\n";
    s2p_data_t parsed;
    std::string message;
    const bool accepted = ParseS2PText(content, parsed, [&](const std::string& text) { message = text; });
    if (!accepted) {
        // Every rejection after the option line was found is described.
        if (!message.empty() && message.compare(0, 10, "Expecting ") != 0) {
            __builtin_trap();
        }
        return 0;
    }
    const std::size_t columns = parsed.option_line.param_type == &CParamType::Uncertainty ? 5 : 9;
    for (const auto& row : parsed.data_lines) {
        if (row.size() != columns) {
            __builtin_trap();  // every row holds the file's column count
        }
        parsed.option_line.data_format->convert(row[1], row[2]);
    }
    return 0;
}
