/*
 * Turns the combo's entries into editable text, one non-empty entry per CRLF line, and turns
 * edited text back into entries passed to the history in line order.
 */
#include "terminal/ComboListEdit.h"

#include "terminal/TerminalText.h"

namespace terminal {

namespace {
constexpr std::size_t kMaxEntryLength = 199;
}

std::string ComboListText(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (item.empty()) continue;
        text += item;
        text += "\r\n";
    }
    return text;
}

std::string ApplyComboListText(CComboHistory& history, std::vector<std::string>& items,
                               const std::string& text) {
    items.clear();
    const std::vector<std::string> lines = EditLines(text, kMaxEntryLength);
    // Each line, cut to 199 characters, goes through Update in order. The first line then becomes
    // the history's text and is written to its target when there is one.
    for (const std::string& line : lines) history.Update(items, line.c_str());
    const std::string first = lines.front();
    history.SetText(first);
    if (history.GetTarget()) *history.GetTarget() = first;
    return first;
}

}  // namespace terminal
