#include "touchstone/S2PValueCheck.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "suite/FileIO.h"

namespace {

// The parameter names of the value columns: a Touchstone line holds S11,
// S21, S12 and S22 as pairs from column 1, an uncertainty line one number
// each from column 1.
const char* const kParameterNames[4] = {"S11", "S21", "S12", "S22"};

// A device keeps its frequencies, S-parameters and uncertainties as floats.
constexpr double kLargestDeviceValue = std::numeric_limits<float>::max();

bool FitsDevice(double value) { return std::fabs(value) <= kLargestDeviceValue; }

struct Finding {
    unsigned row;
    std::string what;
};

std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A frequency as the file gives it, with the file's unit.
std::string FrequencyText(const CS2PDataFile& file, double number) {
    return NumberText(number) + " " + file.m_data.option_line.frequency_unit->name;
}

std::optional<Finding> CheckFrequency(const CS2PDataFile& file, unsigned row) {
    const double number = file.GetColumnValue(row, 0);
    const std::string shown = "the frequency " + FrequencyText(file, number);
    if (!std::isfinite(number)) return Finding{row, shown + " is not a finite number"};
    if (number < 0) return Finding{row, shown + " is negative"};
    if (!FitsDevice(file.GetFrequency(row))) return Finding{row, shown + " is too large"};
    return std::nullopt;
}

std::optional<Finding> CheckRise(const CS2PDataFile& file, unsigned row) {
    if (row == 0) return std::nullopt;
    const double number = file.GetColumnValue(row, 0);
    const double before = file.GetColumnValue(row - 1, 0);
    if (number > before) return std::nullopt;
    return Finding{row, "the frequency " + FrequencyText(file, number) +
                            " is not above the frequency before it, " + FrequencyText(file, before)};
}

std::optional<Finding> CheckUncertainties(const CS2PDataFile& file, unsigned row) {
    for (unsigned k = 0; k < 4; ++k) {
        const double number = file.GetColumnValue(row, 1 + k);
        const std::string shown =
            std::string("the ") + kParameterNames[k] + " uncertainty " + NumberText(number);
        if (!std::isfinite(number)) return Finding{row, shown + " is not a finite number"};
        if (number < 0) return Finding{row, shown + " is negative"};
        if (!FitsDevice(number)) return Finding{row, shown + " is too large"};
    }
    return std::nullopt;
}

std::optional<Finding> CheckSParameters(const CS2PDataFile& file, unsigned row) {
    const CDataFormat& format = *file.m_data.option_line.data_format;
    for (unsigned k = 0; k < 4; ++k) {
        const double first = file.GetColumnValue(row, 1 + 2 * k);
        const double second = file.GetColumnValue(row, 2 + 2 * k);
        const std::string shown = std::string("the ") + kParameterNames[k] + " value ";
        if (!std::isfinite(first)) return Finding{row, shown + NumberText(first) + " is not a finite number"};
        if (!std::isfinite(second))
            return Finding{row, shown + NumberText(second) + " is not a finite number"};
        // A finite dB magnitude may still be too large for a linear one.
        const auto converted = format.convert(first, second);
        if (!FitsDevice(std::get<0>(converted)) || !FitsDevice(std::get<1>(converted)))
            return Finding{row, shown + NumberText(first) + " " + NumberText(second) + " is too large"};
    }
    return std::nullopt;
}

std::optional<Finding> CheckValues(const CS2PDataFile& file, unsigned row) {
    std::optional<Finding> found = CheckFrequency(file, row);
    if (found) return found;
    return file.m_expectedType == &CParamType::Uncertainty ? CheckUncertainties(file, row)
                                                           : CheckSParameters(file, row);
}

std::optional<Finding> FirstFinding(const CS2PDataFile& file,
                                    std::optional<Finding> (*check)(const CS2PDataFile&, unsigned)) {
    for (unsigned row = 0; row < file.GetRowCount(); ++row)
        if (std::optional<Finding> found = check(file, row)) return found;
    return std::nullopt;
}

// The line (from 1) of data row `row` in `text`, counted as the reader
// reads it: a line ends at CR LF, CR or LF, and lines that hold nothing but
// blanks and comments, or an option line ('#'), carry no data. 0 when the
// text holds fewer data lines.
unsigned LineOfDataRow(std::string_view text, unsigned row) {
    unsigned line = 1;
    unsigned dataLines = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        const std::size_t first = text.find_first_not_of(" \t", at);
        if (first < end && text[first] != '!' && text[first] != '#' && dataLines++ == row) return line;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        at = end + 1;
        ++line;
    }
    return 0;
}

[[noreturn]] void Refuse(const char* path, const Finding& found) {
    // The reader keeps no line numbers; they are looked up only for a refusal.
    std::string text;
    const unsigned line = path && suite::ReadWholeFile(path, text) ? LineOfDataRow(text, found.row) : 0;
    if (line > 0) throw S2PValueError(RefusalText(path, line, found.what));
    throw S2PValueError("\"" + std::string(path ? path : "") + "\", data line " +
                        std::to_string(found.row + 1) + ": " + found.what + ".");
}

}  // namespace

void CheckDeviceValues(const CS2PDataFile& file, const char* path) {
    if (const std::optional<Finding> found = FirstFinding(file, &CheckValues)) Refuse(path, *found);
}

void CheckFitForDevice(const CS2PDataFile& file, const char* path) {
    CheckDeviceValues(file, path);
    if (const std::optional<Finding> found = FirstFinding(file, &CheckRise)) Refuse(path, *found);
}

std::string RefusalText(const char* path, unsigned line, const std::string& reason) {
    return "\"" + std::string(path ? path : "") + "\", line " + std::to_string(line) + ": " + reason + ".";
}
