#pragma once
// The device editor's exchanges without any window: Touchstone and
// uncertainty files into and out of its grid, the power limits an import
// proposes, and the tab-separated clipboard text.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "editor/FlexGridModel.h"
#include "quorra/Quorra.h"
#include "touchstone/S2PDataFile.h"
#include "touchstone/S2PValueCheck.h"

// The sensor's power range (lower, upper in W) by its stock number; (0.0, 0.1) for one not listed.
std::pair<double, double> PowerLimitsByStockNumber(const std::string& stockNumber);

// `x` rounded to `digits` significant digits; 0, NaN and infinities stay as
// they are, and a negative value is rounded as its magnitude.
double RoundToSignificant(double x, int digits);

// Control characters and bytes of 0x80 and above become "_".
std::string SanitizeCommentText(std::string text);

// Writes the file whole or not at all: a failure leaves an existing file as
// it was and no partial file behind. False when it could not be written.
bool WriteWholeFile(const char* path, const std::string& content);

// The file name of `path` without its folder and its last extension.
std::wstring MnemonicFromPath(const std::wstring& path);

// The rows of an S-parameter file as the grid's rows (replacing all rows):
// frequency in Hz, the converted real and imaginary parts, uncertainty "0".
// The texts are made when shown, so a large file is not formatted up front.
void ShowTouchstoneRows(FlexGridModel& grid, std::shared_ptr<const CS2PDataFile> file);

// The power-limit texts an import proposes (lower, upper), or nothing when
// the largest transmission `gain` is 0.
std::optional<std::pair<std::wstring, std::wstring>> ProposedPowerLimits(const CQuorra& dataSet, float gain);

// The uncertainty columns of every row at the frequency the row shows.
void ApplyUncertainties(FlexGridModel& grid, const CS2PDataFile& file);

// A whole Touchstone import: the grid's rows from the file at `path` (the
// file system's own, UTF-8), the mnemonic it proposes and the power limits
// (nothing when they stay). Throws MorvaneDLLError when the file cannot be
// read and S2PValueError for a value no device may hold (CheckDeviceValues);
// the grid is only changed once the file has been read and checked.
struct TouchstoneImport {
    std::wstring mnemonic;
    std::optional<std::pair<std::wstring, std::wstring>> powerLimits;
};
TouchstoneImport ImportTouchstone(FlexGridModel& grid, const CQuorra& dataSet, const std::string& path,
                                  const CS2PDataFile::ParseErrorCallback& onParseError);
void ImportUncertainty(FlexGridModel& grid, const std::string& path,
                       const CS2PDataFile::ParseErrorCallback& onParseError);

// The export files' texts (ISO-8859-1, CR LF line ends).
std::string TouchstoneExportText(const FlexGridModel& grid, const std::wstring& mnemonic);
std::string UncertaintyExportText(const FlexGridModel& grid, const std::wstring& mnemonic);

// The selected cells as lines of tab-separated texts, each ended by CR LF.
std::wstring CopySelectionText(const FlexGridModel& grid);
// Pastes at the selection's top left cell: rows are appended as needed, a
// piece that is no number leaves its cell.
void PasteText(FlexGridModel& grid, const std::wstring& text);
