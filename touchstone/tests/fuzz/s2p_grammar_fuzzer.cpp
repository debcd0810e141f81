// Feeds arbitrary bytes to the Touchstone grammar and reads every accepted
// row back through the accessors' converters. A text that ends with a line
// feed must parse in place exactly as with the line end the reader appends
// to a copy. A refusal names a line of the text (or the one after its last)
// and a reason.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "../../src/S2PGrammar.h"

namespace {

// Rows alike bit for bit (NaN read from the text equals itself).
bool SameRows(const s2p_data_t& a, const s2p_data_t& b) {
    if (a.data_lines.size() != b.data_lines.size()) return false;
    for (std::size_t row = 0; row < a.data_lines.size(); ++row) {
        const auto& x = a.data_lines[row];
        const auto& y = b.data_lines[row];
        if (x.size() != y.size() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) != 0)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    content += "\r\n";
    s2p_data_t parsed;
    std::string message;
    S2PSyntaxError syntax{0, std::string()};
    const bool accepted = ParseS2PText(
        content, parsed, [&](const std::string& text) { message = text; },
        [&](const S2PSyntaxError& error) { syntax = error; });
    if (size > 0 && data[size - 1] == '\n') {
        s2p_data_t inPlace;
        const bool acceptedInPlace = ParseS2PText(std::string_view(reinterpret_cast<const char*>(data), size),
                                                  inPlace, nullptr, nullptr);
        if (acceptedInPlace != accepted || (accepted && !SameRows(inPlace, parsed))) {
            __builtin_trap();
        }
    }
    if (!accepted) {
        // Every rejection after the option line was found is described.
        if (!message.empty() && message.compare(0, 10, "Expecting ") != 0) {
            __builtin_trap();
        }
        const std::size_t lines = static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n') +
                                                           std::count(content.begin(), content.end(), '\r'));
        if (!message.empty() && (syntax.line == 0 || syntax.line > lines + 1 || syntax.reason.empty())) {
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
