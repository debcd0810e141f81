/*
 * Moves device points between the grid and the outside world: Touchstone S-parameter and
 * uncertainty files, text exports, and tab-separated copy and paste. A Touchstone import keeps the
 * parsed file alive inside a TouchstoneSource, so the grid converts rows only when it shows them.
 * An uncertainty import instead writes into the rows already shown, matching each row by its
 * frequency. Power limits proposed on import come from the sensor's limits, or from the
 * stock-number table when those are NaN, divided by the file's maximum S21 power gain.
 */
#include "editor/DeviceExchange.h"

#include "suite/FileIO.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "editor/DeviceEditor.h"
#include "editor/DevicePointTable.h"
#include "editor/GridEditLogic.h"
#include "quorra/QuorraUtil.h"
#include "sundrel/NumberText.h"
#include "sundrel/TextConversion.h"
#include "touchstone/S2PValueCheck.h"

namespace {

struct StockNumberGroup {
    std::vector<const char*> stockNumbers;
    double lower;
    double upper;
};

// The sensor maker's stock numbers by power range, searched in this order.
// The lists are filled from the maker's product list; a stock number that
// is in none of them gets the default range.
const StockNumberGroup kStockNumberGroups[] = {
    {{}, 1e-10, 0.2},
    {{}, 1e-10, 0.1},
    {{}, 3e-7, 0.1},
    {{}, 1e-9, 0.1},
};

// The rows of a Touchstone file, converted when a cell is shown.
class TouchstoneSource : public CellTextSource {
public:
    // The shared pointer keeps the parsed file alive for as long as the grid uses this source.
    // Column 0 shows 1-based point numbers, Re and Im come from the file, and every Unc column
    // shows "0".
    explicit TouchstoneSource(std::shared_ptr<const CS2PDataFile> file) : m_file(std::move(file)) {}
    std::wstring Text(long sourceRow, int col) const override {
        const auto row = static_cast<unsigned>(sourceRow);
        if (col == 0) return std::to_wstring(sourceRow + 1);
        if (col == 1) return FormatEngineering(m_file->GetFrequency(row));
        const SParaType* selector = SelectorOfColumn(col);
        if (!selector) return {};
        switch ((col - 2) % 3) {
        case 0:
            return FormatValue(std::get<0>(m_file->GetSParameter(row, selector)));
        case 1:
            return FormatValue(std::get<1>(m_file->GetSParameter(row, selector)));
        default:
            return L"0";
        }
    }

private:
    std::shared_ptr<const CS2PDataFile> m_file;
};

// Right-aligns the Latin-1 bytes of a cell into 12 characters. For example, "1.5" gets 9 leading
// spaces. Text of 12 bytes or more is kept whole and never cut.
std::string Field(const std::wstring& text) {
    const std::string bytes = ToLatin1(text);
    return bytes.size() >= 12 ? bytes : std::string(12 - bytes.size(), ' ') + bytes;
}

// Writes an optional "!" comment with the mnemonic, then the option line, then one CRLF-ended line
// per point row. Each line holds the chosen columns as fields separated by single spaces.
std::string ExportText(const FlexGridModel& grid, const std::wstring& mnemonic, const char* optionLine,
                       const std::vector<int>& columns) {
    std::string text;
    if (!mnemonic.empty()) {
        // Characters outside ISO-8859-1 become "_" as all others outside ASCII.
        std::string bytes;
        // Characters above 0xFF become byte 0x80, which SanitizeCommentText then replaces with
        // "_".
        for (wchar_t c : mnemonic) bytes += c <= 0xFF ? static_cast<char>(c) : '\x80';
        text += "! " + SanitizeCommentText(bytes) + "\r\n";
    }
    text += optionLine;
    for (long r = 1; r < grid.GetRows(); ++r) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            if (k > 0) text += ' ';
            text += Field(grid.GetTextMatrix(r, columns[k]));
        }
        text += "\r\n";
    }
    return text;
}

}  // namespace

// Scans the groups in table order and returns the first match. A stock number found in no list
// gets 0 to 0.1.
std::pair<double, double> PowerLimitsByStockNumber(const std::string& stockNumber) {
    for (const StockNumberGroup& group : kStockNumberGroups) {
        for (const char* listed : group.stockNumbers) {
            if (stockNumber == listed) return {group.lower, group.upper};
        }
    }
    return {0.0, 0.1};
}

// Scales x so that the wanted digits sit before the decimal point, rounds half up, and scales
// back. For example, 0.012345 with 3 digits: p = 0.01, k = 100, 123.45 + 0.5 floors to 123, giving
// 0.0123. Zero, NaN and infinities come back unchanged, negatives are rounded by magnitude, and
// digits below 1 count as 1.
double RoundToSignificant(double x, int digits) {
    if (x == 0 || !std::isfinite(x)) return x;
    if (x < 0) return -RoundToSignificant(-x, digits);
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    const double k = std::pow(10.0, std::max(digits, 1) - 1);
    return std::floor(x / p * k + 0.5) / k * p;
}

std::string SanitizeCommentText(std::string text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes and every byte from 0x80 upward become "_", so the comment line holds no
        // line breaks and no non-ASCII bytes.
        if (byte < 0x20 || byte >= 0x80) c = '_';
    }
    return text;
}

bool WriteWholeFile(const char* path, const std::string& content) {
    // Temporary file beside the target, then rename: a failed write leaves
    // the old file as it was and no partial one.
    return static_cast<bool>(suite::WriteFileAtomically(path, content.data(), content.size()));
}

// Only "/" counts as a separator, and only the last dot is cut. For example, "dir/amp.v2.s2p"
// gives "amp.v2", and a name without a dot is kept whole.
std::wstring MnemonicFromPath(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L'/');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

void ShowTouchstoneRows(FlexGridModel& grid, std::shared_ptr<const CS2PDataFile> file) {
    // The row count is read before the file pointer is moved into the source.
    const long rows = static_cast<long>(file->GetRowCount());
    grid.ShowSource(std::make_shared<TouchstoneSource>(std::move(file)), rows);
}

// Gives no proposal when the gain is exactly zero. If either stored limit is NaN, both come from
// the stock-number table. For example, an upper limit of 0.1 with gain 2 proposes 0.05, formatted
// in engineering notation.
std::optional<std::pair<std::wstring, std::wstring>> ProposedPowerLimits(const CQuorra& dataSet, float gain) {
    if (gain == 0.0f) return std::nullopt;
    const MiscNum& misc = dataSet.GetMiscNum();
    double lower = misc.lowerPowerLimit;
    double upper = misc.upperPowerLimit;
    if (std::isnan(lower) || std::isnan(upper)) {
        std::tie(lower, upper) = PowerLimitsByStockNumber(dataSet.GetStockNumber());
    }
    return std::make_pair(FormatEngineering(RoundToSignificant(lower / gain, 3)),
                          FormatEngineering(RoundToSignificant(upper / gain, 3)));
}

void ApplyUncertainties(FlexGridModel& grid, const CS2PDataFile& file) {
    for (long r = 1; r < grid.GetRows(); ++r) {
        double u11 = 0, u12 = 0, u21 = 0, u22 = 0;
        // Looks up the uncertainties at the row's frequency, where an unparsable frequency reads
        // as 0. u21 goes to the S21 block (column 7) and u12 to the S12 block (column 10),
        // following the column layout.
        file.GetUncertainties(ReadCellDouble(grid, r, 1, 0), u11, u12, u21, u22);
        grid.SetTextMatrix(r, 4, FormatValue(u11));
        grid.SetTextMatrix(r, 7, FormatValue(u21));
        grid.SetTextMatrix(r, 10, FormatValue(u12));
        grid.SetTextMatrix(r, 13, FormatValue(u22));
    }
}

TouchstoneImport ImportTouchstone(FlexGridModel& grid, const CQuorra& dataSet, const std::string& path,
                                  const CS2PDataFile::ParseErrorCallback& onParseError) {
    auto file = std::make_shared<const CS2PDataFile>('s', path.c_str(), onParseError);
    // Values are checked before the grid is touched. The mnemonic comes from the file name without
    // its extension.
    CheckDeviceValues(*file, path.c_str());
    TouchstoneImport result;
    result.mnemonic = MnemonicFromPath(FromUtf8(path));
    result.powerLimits = ProposedPowerLimits(dataSet, file->GetMaxS21PowerGain());
    ShowTouchstoneRows(grid, std::move(file));
    return result;
}

void ImportUncertainty(FlexGridModel& grid, const std::string& path,
                       const CS2PDataFile::ParseErrorCallback& onParseError) {
    const CS2PDataFile file('u', path.c_str(), onParseError);
    CheckDeviceValues(file, path.c_str());
    ApplyUncertainties(grid, file);
}

std::string TouchstoneExportText(const FlexGridModel& grid, const std::wstring& mnemonic) {
    // Writes the frequency and the Re and Im columns of S11, S21, S12 and S22, in Touchstone
    // two-port order, and leaves out the Unc columns.
    return ExportText(grid, mnemonic, "# HZ S RI R 50\r\n", {1, 2, 3, 5, 6, 8, 9, 11, 12});
}

std::string UncertaintyExportText(const FlexGridModel& grid, const std::wstring& mnemonic) {
    // Writes the frequency followed by the four Unc columns.
    return ExportText(grid, mnemonic, "# HZ U\r\n", {1, 4, 7, 10, 13});
}

// Header rows are skipped. Cells are joined by tabs and every row ends with CRLF, which is the
// layout PasteText reads back.
std::wstring CopySelectionText(const FlexGridModel& grid) {
    const PointSelection s = SelectionOf(grid);
    std::wstring text;
    for (long r = std::max(s.firstRow, 1L); r <= s.lastRow; ++r) {
        for (int c = s.firstCol; c <= s.lastCol; ++c) {
            if (c > s.firstCol) text += L'\t';
            text += grid.GetTextMatrix(r, c);
        }
        text += L"\r\n";
    }
    return text;
}

// Splits the text into lines at CR or LF and skips empty pieces, so CRLF counts as a single line
// break. Each line fills cells from the first selected column rightward, one tab-separated piece
// per cell, and appends a point when it runs past the last row. A selection on the header row
// appends a point and starts at row 1.
void PasteText(FlexGridModel& grid, const std::wstring& text) {
    const PointSelection s = SelectionOf(grid);
    long r = s.firstRow;
    if (r < 1) {
        AppendPoint(grid);
        r = 1;
    }
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) end = text.size();
        if (end > start) {
            if (r == grid.GetRows()) AppendPoint(grid);
            const std::wstring line = text.substr(start, end - start);
            std::size_t piece = 0;
            // The limit piece <= size stops the loop once the last piece has been used, because
            // piece is then size+1. Extra pieces beyond the last column are dropped.
            for (int c = s.firstCol; c < grid.GetCols() && piece <= line.size(); ++c) {
                std::size_t tab = line.find(L'\t', piece);
                if (tab == std::wstring::npos) tab = line.size();
                std::wstring number = line.substr(piece, tab - piece);
                // Column 1 is normalized as a frequency. A piece that fails normalization leaves
                // its cell unchanged.
                if (NormalizeNumberText(number, c == 1)) grid.SetTextMatrix(r, c, number);
                piece = tab + 1;
            }
            ++r;
        }
        start = end + 1;
    }
}
