#include "S2PSyntaxReason.h"

#include "FromCharsReal.h"

namespace {

using suite_parsing::detail::ReadReal;
using suite_parsing::detail::RealRead;

// Noise parameter lines hold five numbers.
constexpr unsigned kNoiseNumbers = 5;
constexpr unsigned kSParameterNumbers = 9;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The text from `at` up to a blank, a comment or the line end.
std::string_view WordAt(std::string_view line, std::size_t at) {
    std::size_t end = at;
    while (end < line.size() && !IsBlank(line[end]) && line[end] != '!') ++end;
    return line.substr(at, end - at);
}

// The numbers of a data line read as the grammar reads them (a sign right
// after a number starts the next one); a reason for the first word that is
// no number, or an empty one with the count in `count`.
std::string ReadNumbers(std::string_view line, unsigned& count) {
    count = 0;
    std::size_t at = 0;
    for (;;) {
        while (at < line.size() && IsBlank(line[at])) ++at;
        if (at == line.size() || line[at] == '!') return std::string();
        const char* const begin = line.data() + at;
        const char* p = begin;
        double value = 0.0;
        const RealRead read = ReadReal(p, line.data() + line.size(), value, true);
        if (read == RealRead::kOutOfRange)
            return "the number " + std::string(WordAt(line, at)) + " is out of range";
        if (read != RealRead::kRead) return "\"" + std::string(WordAt(line, at)) + "\" is not a number";
        at += static_cast<std::size_t>(p - begin);
        ++count;
    }
}

std::string NumberCountReason(unsigned count, unsigned numbersPerLine) {
    std::string reason = "the line holds " + std::to_string(count) + " numbers where a data line holds " +
                         std::to_string(numbersPerLine);
    if (count == kNoiseNumbers && numbersPerLine == kSParameterNumbers)
        reason += "; noise data may only start at a frequency not above the last S-parameter frequency";
    return reason;
}

}  // namespace

S2PSyntaxError DescribeSyntaxError(std::string_view text, std::size_t where, unsigned numbersPerLine,
                                   const std::string& expected) {
    if (where > text.size()) where = text.size();
    // Lines end at CR LF, CR or LF. At the end of the text the final line end
    // closes the last line rather than opening one more.
    unsigned line = 1;
    std::size_t lineStart = 0;
    const std::size_t counted = where == text.size() && where > 0 && IsLineEnd(text[where - 1])
                                    ? where - (where > 1 && text.compare(where - 2, 2, "\r\n") == 0 ? 2 : 1)
                                    : where;
    for (std::size_t at = 0; at < counted; ++at) {
        if (!IsLineEnd(text[at])) continue;
        if (text[at] == '\r' && at + 1 < counted && text[at + 1] == '\n') ++at;
        ++line;
        lineStart = at + 1;
    }
    std::size_t lineEnd = where;
    while (lineEnd < text.size() && !IsLineEnd(text[lineEnd])) ++lineEnd;
    if (counted < where) lineStart = lineEnd = where;
    const std::string_view content = text.substr(lineStart, lineEnd - lineStart);

    const std::size_t first = content.find_first_not_of(" \t");
    if (expected == "<option_line>")
        return {line, "the option line is missing: the first line that is no comment must start with \"#\""};
    if (first == std::string_view::npos || content[first] == '!')
        return {line, "the file ends where a data line of " + std::to_string(numbersPerLine) +
                          " numbers must follow"};
    if (content[first] == '#' && expected == "<eoi>")
        return {line, "an option line may only stand before the data lines"};
    if (content[first] == '#')
        return {line, "the option line is not understood at \"" +
                          std::string(WordAt(content, where - lineStart)) + "\""};
    unsigned count = 0;
    const std::string wrongWord = ReadNumbers(content, count);
    if (!wrongWord.empty()) return {line, wrongWord};
    if (count != numbersPerLine) return {line, NumberCountReason(count, numbersPerLine)};
    return {line, "the line does not fit the file's syntax (expecting " + expected + ")"};
}
