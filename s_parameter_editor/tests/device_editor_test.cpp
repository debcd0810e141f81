// The device editor's grid without a window: Touchstone and uncertainty
// imports into the exact cell texts, the export files byte for byte, the
// clipboard text, the row operations and OK's write-back.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "editor/DeviceEditor.h"
#include "editor/DeviceExchange.h"
#include "quorra/QuorraUtil.h"
#include "support/TempDir.h"

namespace {

// Reads every column of one row, column 0 with the point number included, so a whole row can be
// compared in one expectation.
std::vector<std::wstring> RowTexts(const FlexGridModel& grid, long row) {
    std::vector<std::wstring> texts;
    for (int c = 0; c < grid.GetCols(); ++c) texts.push_back(grid.GetTextMatrix(row, c));
    return texts;
}

// A data set with one device of two points and the misc power limits given.
CQuorra OneDeviceSet(float lower, float upper) {
    CQuorra set;
    MiscNum misc = set.GetMiscNum();
    misc.lowerPowerLimit = lower;
    misc.upperPowerLimit = upper;
    set.SetMiscNum(misc);
    set.SetSParaDeviceNumber(1);
    set.SetSParaFreqNumber(0, 2);
    set.SetSParaFreq(0, 0, 1e9);
    set.SetSParaFreq(0, 1, 2.5e9);
    set.SetSParaValue(0, 1, &SParaType::S21, {0.99999999, -0.5, 0.01});
    set.SetSParaMinPower(0, 1e-6);
    set.SetSParaMaxPower(0, 0.1);
    return set;
}

// Shows device 0 of the set with the last argument false, which keeps the frequency and number
// column types (TitleAndColumns checks this). It returns the same grid so the call can be written
// inline as an import's argument.
FlexGridModel& Editor(const CQuorra& set, FlexGridModel& grid) {
    ShowDevice(grid, set, 0, false);
    return grid;
}

// Puts the current cell at row and col and stretches the selection to rowSel and colSel, which is
// how the copy, paste and row operations below read what is selected.
void Select(FlexGridModel& grid, long row, int col, long rowSel, int colSel) {
    grid.SetRow(row);
    grid.SetCol(col);
    grid.SetRowSel(rowSel);
    grid.SetColSel(colSel);
}

// One Touchstone data format: its option line keyword, a data line of S11, S21, S12 and S22 pairs,
// and the twelve texts expected in columns 2 to 13. Those columns hold real, imaginary and
// uncertainty for S11, S21, S12 and S22 in turn, and every uncertainty is expected as 0.
struct FormatCase {
    const char* keyword;
    const char* dataLine;             // frequency 1.5 in the file's unit, then four pairs
    std::vector<std::wstring> texts;  // columns 2 to 13
};

// Every unit in any letter case is tried with every format, and 1.5 is scaled by the unit, so kHz
// gives 1.5e3. Texts keep six significant digits with no rounding residue removed: MA 0.5 at 180
// degrees gives -0.5 and 6.12323e-17. In db, -20 dB gives magnitude 10^(-20/20) = 0.1, and 20 dB
// at -90 degrees gives 6.12323e-16 and -10.
TEST(DeviceImport, EveryUnitAndFormatGivesTheGridsTexts) {
    const std::pair<const char*, std::wstring> units[] = {
        {"HZ", L"1.5"}, {"kHz", L"1.5e3"}, {"mhz", L"1.5e6"}, {"GHz", L"1.5e9"}};
    const FormatCase formats[] = {
        {"RI",
         "1.5 0.5 -0.25 0.1 0.2 0.3 0.4 -0.5 0",
         {L"0.5", L"-0.25", L"0", L"0.1", L"0.2", L"0", L"0.3", L"0.4", L"0", L"-0.5", L"0", L"0"}},
        {"MA",
         "1.5 0.5 180 1 90 0.25 0 2 -90",
         {L"-0.5", L"6.12323e-17", L"0", L"6.12323e-17", L"1", L"0", L"0.25", L"0", L"0", L"1.22465e-16",
          L"-2", L"0"}},
        {"db",
         "1.5 -20 0 0 90 -6.0206 0 20 -90",
         {L"0.1", L"0", L"0", L"6.12323e-17", L"1", L"0", L"0.5", L"0", L"0", L"6.12323e-16", L"-10", L"0"}},
    };
    TempDir dir;
    const CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    for (const auto& [unit, frequency] : units) {
        for (const FormatCase& format : formats) {
            SCOPED_TRACE(std::string(unit) + " " + format.keyword);
            // The file starts with a ! comment line and mixes CRLF line ends with a final bare LF,
            // so comments and both line ends are read in every combination.
            const std::string path =
                dir.WriteFile("dut.s2p", std::string("! comment\r\n# ") + unit + " S " + format.keyword +
                                             " R 50\r\n" + format.dataLine + "\r\n" + format.dataLine + "\n");
            FlexGridModel grid;
            const TouchstoneImport result = ImportTouchstone(Editor(set, grid), set, path, nullptr);
            // A header row plus the file's two identical points; row 2 begins with its point
            // number 2 and the scaled frequency.
            ASSERT_EQ(grid.GetRows(), 3);
            std::vector<std::wstring> expected = {L"2", frequency};
            expected.insert(expected.end(), format.texts.begin(), format.texts.end());
            EXPECT_EQ(RowTexts(grid, 2), expected);
            // The mnemonic is the file name without its extension.
            EXPECT_EQ(result.mnemonic, L"dut");
        }
    }
}

TEST(DeviceImport, OtherParameterTypesAreRefusedAndTheGridStays) {
    TempDir dir;
    const CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    // Z, Y, H and G parameters in either letter case are refused with code 402, the table's wrong
    // parameter type.
    for (const char* type : {"Z", "y", "H", "g"}) {
        const std::string path =
            dir.WriteFile("other.s2p", std::string("# GHz ") + type + " RI R 50\n1 0 0 0 0 0 0 0 0\n");
        FlexGridModel grid;
        Editor(set, grid);
        try {
            ImportTouchstone(grid, set, path, nullptr);
            ADD_FAILURE() << type << " was accepted";
        } catch (const MorvaneDLLError& error) {
            EXPECT_EQ(error.code, 402) << type;
        }
        // Row 2 still shows the set's second point at 2.5e9, so nothing of the refused file
        // reached the grid.
        EXPECT_EQ(RowTexts(grid, 2)[1], L"2.5e9");
    }
    // An uncertainty file, with U on its option line, is refused by the Touchstone import.
    const std::string uncertainty = dir.WriteFile("u.txt", "# Hz U\n1 0 0 0 0\n");
    FlexGridModel grid;
    EXPECT_THROW(ImportTouchstone(Editor(set, grid), set, uncertainty, nullptr), MorvaneDLLError);
}

TEST(DeviceImport, RealFilesFillTheGrid) {
    // S2P_TEST_DATA is a macro naming the folder of sample files.
    const std::string folder = std::string(S2P_TEST_DATA) + "/touchstone/";
    const CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    struct RealCase {
        const char* name;
        // Expected point count; -1 skips that check.
        long rows;
        std::vector<std::wstring> first;
    };
    const RealCase cases[] = {
        {"01-hz-lowercase-crlf.s2p",
         4,
         {L"1", L"1", L"0.021792", L"-0.151514", L"0", L"0.926747", L"-0.170089", L"0", L"0.926747",
          L"-0.170089", L"0", L"0.0234769", L"-0.121728", L"0"}},
        {"07-bare-hash-defaults-noise.s2p",
         -1,
         {L"1", L"2e9", L"0.853854", L"-0.416453", L"0", L"-3.2862", L"1.39491", L"0", L"0.00967688",
          L"0.0388118", L"0", L"0.640395", L"-0.159668", L"0"}},
    };
    for (const RealCase& c : cases) {
        SCOPED_TRACE(c.name);
        FlexGridModel grid;
        ImportTouchstone(Editor(set, grid), set, folder + c.name, nullptr);
        if (c.rows > 0) {
            EXPECT_EQ(grid.GetRows() - 1, c.rows);
        }
        EXPECT_EQ(RowTexts(grid, 1), c.first);
    }
    // Files the import refuses, with the codes the error table names for wrong parameter type,
    // unsupported encoding and unparsable data.
    for (const auto& [name, code] : {std::pair<const char*, int>{"08-khz-h-parameters.s2p", 402},
                                     {"09-utf8-bom.s2p", 315},
                                     {"10-complex-r.s2p", 301}}) {
        FlexGridModel grid;
        std::vector<std::string> messages;
        try {
            ImportTouchstone(Editor(set, grid), set, folder + name,
                             [&](const std::string& text) { messages.push_back(text); });
            ADD_FAILURE() << name;
        } catch (const MorvaneDLLError& error) {
            EXPECT_EQ(error.code, code) << name;
        }
        // Only the unparsable file reports through the callback, and exactly one message. Each
        // refusal leaves the header and the set's two points.
        EXPECT_EQ(messages.size(), code == 301 ? 1u : 0u) << name;
        EXPECT_EQ(grid.GetRows(), 3) << name;
    }
}

// With both misc limits known, the offered limits are those limits divided by the largest |S21|^2
// in the file, here 0.1^2 = 0.01. So 1e-10 / 0.01 = 1e-8 shows as 10e-9, and 0.2 / 0.01 = 20.
TEST(DeviceImport, PowerLimitsFollowTheLargestTransmission) {
    TempDir dir;
    // |S21|^2 at most 0.01.
    const std::string path =
        dir.WriteFile("att.s2p", "# Hz S RI\n1 0 0 0.1 0 0.1 0 0 0\n2 0 0 0.05 0 0.05 0 0 0\n");
    FlexGridModel grid;
    const CQuorra known = OneDeviceSet(1e-10f, 0.2f);
    auto limits = ImportTouchstone(Editor(known, grid), known, path, nullptr).powerLimits;
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->first, L"10e-9");
    EXPECT_EQ(limits->second, L"20");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN lower limit counts as unknown; the test expects the texts 0 and 10 then.
    const CQuorra unknown = OneDeviceSet(nan, 0.2f);
    limits = ImportTouchstone(grid, unknown, path, nullptr).powerLimits;
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->first, L"0");
    EXPECT_EQ(limits->second, L"10");

    // A negative limit in the data set is rounded as its magnitude.
    const CQuorra negative = OneDeviceSet(-1.2345e-10f, 0.2f);
    // -1.2345e-10 / 0.01 = -1.2345e-8, kept to three significant digits as -12.3e-9.
    limits = ImportTouchstone(grid, negative, path, nullptr).powerLimits;
    ASSERT_TRUE(limits);
    EXPECT_EQ(limits->first, L"-12.3e-9");

    // With S21 zero at every point there is nothing to scale by, so no limits are offered.
    const std::string blocked = dir.WriteFile("open.s2p", "# Hz S RI\n1 0 0 0 0 0 0 0 0\n");
    EXPECT_FALSE(ImportTouchstone(grid, known, blocked, nullptr).powerLimits);
}

// Three significant digits: 9.996 carries over to 10.0, and zero, NaN and -infinity come back
// unchanged.
TEST(DeviceImport, RoundToSignificant) {
    EXPECT_EQ(RoundToSignificant(0.0, 3), 0.0);
    EXPECT_DOUBLE_EQ(RoundToSignificant(123456.0, 3), 123000.0);
    EXPECT_DOUBLE_EQ(RoundToSignificant(-0.0012345, 3), -0.00123);
    EXPECT_DOUBLE_EQ(RoundToSignificant(9.996, 3), 10.0);
    EXPECT_TRUE(std::isnan(RoundToSignificant(std::nan(""), 3)));
    EXPECT_EQ(RoundToSignificant(-HUGE_VAL, 3), -HUGE_VAL);
}

// The imports refuse, as the console's update does, every value that no
// device may hold; the message names the file and the line, the grid stays.
TEST(DeviceImport, UnusableValuesAreRefusedByLineAndTheGridStays) {
    const struct {
        char kind;  // 's': Touchstone import, 'u': uncertainty import
        const char* text;
        const char* refusal;  // after the quoted path; null: accepted
    } cases[] = {
        {'s', "! nan\n# GHz S RI R 50\n1 0 0 nan 0 1 0 0 0\n",
         "line 3: the S21 value nan is not a finite number."},
        {'s', "# GHz S RI R 50\n1 0 0 1 0 1 0 0 0\r-1 0 0 1 0 1 0 0 0\r",
         "line 3: the frequency -1 GHz is negative."},
        {'u', "# GHz U\n\n1 0.001 -5 0.003 0.004\n", "line 3: the S21 uncertainty -5 is negative."},
        {'s', "# HZ S RI R 50\n0 0 0 1 0 1 0 0 0\n", nullptr},
        {'u', "# HZ U\n0 0 0 0 0\n", nullptr},
    };
    TempDir dir;
    const CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = dir.WriteFile(c.kind == 's' ? "dut.s2p" : "dut.txt", c.text);
        FlexGridModel grid;
        Editor(set, grid);
        // A second grid shown from the same set is the reference that a refused import must leave
        // the first grid equal to.
        FlexGridModel before;
        Editor(set, before);
        try {
            if (c.kind == 's')
                ImportTouchstone(grid, set, path, nullptr);
            else
                ImportUncertainty(grid, path, nullptr);
            EXPECT_EQ(c.refusal, nullptr) << "accepted";
        } catch (const S2PValueError& refusal) {
            ASSERT_NE(c.refusal, nullptr) << refusal.what();
            EXPECT_EQ(refusal.what(), "\"" + path + "\", " + c.refusal);
            for (long r = 0; r < before.GetRows(); ++r) EXPECT_EQ(RowTexts(grid, r), RowTexts(before, r));
            EXPECT_EQ(grid.GetRows(), before.GetRows());
        }
    }
}

// Uncertainties are placed at the grid's frequencies, not the file's. 1.0000005e9 differs from 1
// GHz by 5e-7 relative and takes its values. 1.5e9 lies between the file's points and takes the
// larger of the two in each column: 0.001 and 0.002 give 0.002, 0.004 and 0.003 give 0.004. 3e9
// lies beyond the last point and takes the 2 GHz values.
TEST(DeviceImport, UncertaintiesAtTheGridsFrequencies) {
    TempDir dir;
    const std::string path =
        dir.WriteFile("u.txt", "# GHz U\n1 0.001 0.002 0.003 0.004\n2 0.002 0.001 0.005 0.003\n");
    CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    set.SetSParaFreqNumber(0, 3);
    set.SetSParaFreq(0, 0, 1.0000005e9);
    set.SetSParaFreq(0, 1, 1.5e9);
    set.SetSParaFreq(0, 2, 3e9);
    FlexGridModel grid;
    ImportUncertainty(Editor(set, grid), path, nullptr);
    auto uncertainties = [&](long row) {
        return std::vector<std::wstring>{grid.GetTextMatrix(row, 4), grid.GetTextMatrix(row, 7),
                                         grid.GetTextMatrix(row, 10), grid.GetTextMatrix(row, 13)};
    };
    EXPECT_EQ(uncertainties(1), (std::vector<std::wstring>{L"0.001", L"0.002", L"0.003", L"0.004"}));
    EXPECT_EQ(uncertainties(2), (std::vector<std::wstring>{L"0.002", L"0.002", L"0.005", L"0.004"}));
    EXPECT_EQ(uncertainties(3), (std::vector<std::wstring>{L"0.002", L"0.001", L"0.005", L"0.003"}));
    // The frequency column keeps the grid's value.
    EXPECT_EQ(grid.GetTextMatrix(2, 1), L"1.5e9");
}

// The export writes the mnemonic as a ! line, with the tab and each non-ASCII character turned
// into an underscore. Then come the option line and, per point, the frequency and four real and
// imaginary pairs with CRLF line ends. Each number is right-aligned in twelve characters and
// separated by one space. Uncertainties are left out, and six significant digits turn 123456789
// into 1.23457e8.
TEST(DeviceExport, FilesByteForByte) {
    CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    set.SetSParaValue(0, 0, &SParaType::S11, {0.5, -1.25e-5, 0.002});
    set.SetSParaValue(0, 0, &SParaType::S12, {123456789.0, 0, 0.003});
    FlexGridModel grid;
    Editor(set, grid);
    EXPECT_EQ(TouchstoneExportText(grid, L"Ant 1\t\u00fc\u4e00"),
              "! Ant 1___\r\n"
              "# HZ S RI R 50\r\n"
              "         1e9          0.5     -1.25e-5            1            0    1.23457e8            0    "
              "        0 "
              "           0\r\n"
              "       2.5e9            0            0            1         -0.5            0            0    "
              "        0 "
              "           0\r\n");
    set.SetSParaValue(0, 1, &SParaType::S11, {0, 0, 0.002});
    set.SetSParaValue(0, 1, &SParaType::S21, {0, 0, 0.003});
    set.SetSParaValue(0, 1, &SParaType::S12, {0, 0, 0.003});
    set.SetSParaValue(0, 1, &SParaType::S22, {0, 0, 0.002});
    set.SetSParaFreq(0, 1, 1.5e9);
    Editor(set, grid);
    // An empty mnemonic gives no comment line; each row is the frequency and then the S11, S21,
    // S12 and S22 uncertainties. Point 0's S21 and S22 were never set and show 0.
    EXPECT_EQ(UncertaintyExportText(grid, L""),
              "# HZ U\r\n"
              "         1e9        0.002            0        0.003            0\r\n"
              "       1.5e9        0.002        0.003        0.003        0.002\r\n");
    // With only the header row the export is the option line alone.
    grid.SetRows(1);
    EXPECT_EQ(TouchstoneExportText(grid, L""), "# HZ S RI R 50\r\n");
}

TEST(DeviceExport, AFailedWriteLeavesNoFileAndAnOldOneAsItWas) {
    TempDir dir;
    const std::string missing = dir.Path() + "/no such folder/out.s2p";
    EXPECT_FALSE(WriteWholeFile(missing.c_str(), "text"));
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A folder where the file should be: the write fails and the folder stays.
    const std::string folder = dir.Path() + "/taken.s2p";
    std::filesystem::create_directory(folder);
    EXPECT_FALSE(WriteWholeFile(folder.c_str(), "text"));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // The folder is the directory's only entry, so the failed write left no other file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
    const std::string good = dir.Path() + "/good.s2p";
    EXPECT_TRUE(WriteWholeFile(good.c_str(), "text"));
    EXPECT_EQ(ReadFileBytes(good), "text");
}

TEST(DeviceClipboard, CopyAndPasteTexts) {
    const CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    FlexGridModel grid;
    Editor(set, grid);
    Select(grid, 1, 1, 2, 3);
    // Cells are joined by tabs, and every row, the last one included, ends with CRLF.
    EXPECT_EQ(CopySelectionText(grid), L"1e9\t0\t0\r\n2.5e9\t0\t0\r\n");

    // Three lines into the last row: two rows are appended with their numbers.
    Select(grid, 2, 2, 2, 2);
    // The empty line between the two CRLFs uses up no row, and 1E-3 is stored as 0.001. Appended
    // rows get their numbers and start as the default point: S21 and S12 real parts 1, everything
    // else 0.
    PasteText(grid, L"0.5\t0.25\r\n\r\n1E-3\n7\r");
    ASSERT_EQ(grid.GetRows(), 5);
    EXPECT_EQ(RowTexts(grid, 2)[2], L"0.5");
    EXPECT_EQ(RowTexts(grid, 2)[3], L"0.25");
    EXPECT_EQ(RowTexts(grid, 3), (std::vector<std::wstring>{L"3", L"0", L"0.001", L"0", L"0", L"1", L"0",
                                                            L"0", L"1", L"0", L"0", L"0", L"0", L"0"}));
    EXPECT_EQ(RowTexts(grid, 4)[2], L"7");

    // A piece that is no number leaves its cell; the frequency column is normalised as one.
    Select(grid, 1, 1, 1, 1);
    // Surrounding blanks are dropped and 1500000 in the frequency column becomes 1.5e6. x is
    // skipped, so column 2 keeps 0 and 0.5 still lands in column 3.
    PasteText(grid, L" 1500000 \tx\t0.5");
    EXPECT_EQ(RowTexts(grid, 1)[1], L"1.5e6");
    EXPECT_EQ(RowTexts(grid, 1)[2], L"0");
    EXPECT_EQ(RowTexts(grid, 1)[3], L"0.5");

    // An empty grid gets a row first.
    grid.SetRows(1);
    PasteText(grid, L"");
    EXPECT_EQ(grid.GetRows(), 2);
}

TEST(DeviceRows, InsertDeleteSetNumber) {
    CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    set.SetSParaFreqNumber(0, 6);
    // Six points at 1e6 to 6e6.
    for (int p = 0; p < 6; ++p) set.SetSParaFreq(0, p, (p + 1) * 1e6);
    FlexGridModel grid;
    Editor(set, grid);
    Select(grid, 3, 1, 5, 13);
    // Rows 3 to 5 are selected, so three default points go in before row 3, making 1 + 6 + 3 = 10
    // rows. The old 3e6 point moves to row 6 and the numbers are rewritten up to 9.
    InsertPointsBeforeSelection(grid);
    ASSERT_EQ(grid.GetRows(), 10);
    EXPECT_EQ(grid.GetTextMatrix(3, 1), L"0");
    EXPECT_EQ(grid.GetTextMatrix(5, 8), L"1");
    EXPECT_EQ(grid.GetTextMatrix(6, 1), L"3e6");
    EXPECT_EQ(grid.GetTextMatrix(9, 0), L"9");

    // Whole rows by the Delete key; part of rows become "0".
    Select(grid, 2, 2, 3, 4);
    // Columns 2 to 4 of rows 2 and 3 are only part of those rows, so their cells become 0 and the
    // row count stays.
    DeleteKeyOnPoints(grid);
    EXPECT_EQ(grid.GetRows(), 10);
    EXPECT_EQ(grid.GetTextMatrix(2, 1), L"2e6");
    EXPECT_EQ(grid.GetTextMatrix(2, 2), L"0");
    Select(grid, 1, 1, 5, 13);
    // Columns 1 to 13 cover every data column, so rows 1 to 5 go and 10 - 5 = 5 rows remain. The
    // old row 6 point, 3e6, is now row 1 and numbered 1.
    DeleteKeyOnPoints(grid);
    EXPECT_EQ(grid.GetRows(), 5);
    EXPECT_EQ(grid.GetTextMatrix(1, 1), L"3e6");
    EXPECT_EQ(grid.GetTextMatrix(1, 0), L"1");

    SelectAllPoints(grid);
    DeleteSelectedPoints(grid);
    EXPECT_EQ(grid.GetRows(), 1);
    // On a grid with only the header the insert adds one default point.
    InsertPointsBeforeSelection(grid);
    EXPECT_EQ(RowTexts(grid, 1), (std::vector<std::wstring>{L"1", L"0", L"0", L"0", L"0", L"1", L"0", L"0",
                                                            L"1", L"0", L"0", L"0", L"0", L"0"}));

    // Growing to three points appends default rows numbered on from the last.
    SetPointCount(grid, 3);
    EXPECT_EQ(grid.GetRows(), 4);
    EXPECT_EQ(RowTexts(grid, 3)[0], L"3");
    EXPECT_EQ(RowTexts(grid, 3)[8], L"1");
}

// Write-back reads the texts as shown, not the set's values. 0.99999999 was shown as 1 and is
// stored as 1, a cell that is no number stores 0, and the mnemonic is stored as UTF-8.
TEST(DeviceWriteBack, OkStoresTheGridAsShown) {
    CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    FlexGridModel grid;
    Editor(set, grid);
    EXPECT_EQ(grid.GetTextMatrix(2, 5), L"1");  // 0.99999999 shown with six digits
    // Column 11 of row 1 is the S22 real part of point 0.
    grid.SetTextMatrix(1, 11, L"not a number");
    grid.SetTextMatrix(1, 2, L"0.25");
    // Column 8 of row 2 is the S12 real part of point 1.
    grid.SetTextMatrix(2, 8, L"0.75");
    DeviceEdits edits{L"Att 10 dB \u00e4", L"1e-6", L"1e-3", false, false};
    // A lower limit below the upper one raises no question; equal limits raise one, as the end of
    // this test shows.
    EXPECT_FALSE(PowerLimitsNeedQuestion(edits));
    WriteDeviceBack(set, 0, grid, edits);
    EXPECT_EQ(set.GetSPDMnemonic(0), "Att 10 dB \xC3\xA4");
    // The maximum power is the upper limit edit, 1e-3.
    EXPECT_DOUBLE_EQ(set.GetSParaMaxPower(0), 1e-3);
    EXPECT_EQ(set.GetSParaValue(0, 1, &SParaType::S21), (CQuorra::Triple{1, -0.5, 0.01}));
    EXPECT_EQ(set.GetSParaValue(0, 1, &SParaType::S12), (CQuorra::Triple{0.75, 0, 0}));
    EXPECT_EQ(set.GetSParaValue(0, 0, &SParaType::S22), (CQuorra::Triple{0, 0, 0}));

    // The check boxes copy S21 into S12 and S11 into S22 whatever those columns show.
    edits.useS11ForS22 = edits.useS21ForS12 = true;
    WriteDeviceBack(set, 0, grid, edits);
    EXPECT_EQ(set.GetSParaValue(0, 1, &SParaType::S12), set.GetSParaValue(0, 1, &SParaType::S21));
    // S22 of point 0 takes S11 of point 0, which holds 0.25 from the edit of column 2.
    EXPECT_EQ(set.GetSParaValue(0, 0, &SParaType::S22), (CQuorra::Triple{0.25, 0, 0}));

    grid.SetRows(1);
    // A grid of only the header stores a device with no points.
    WriteDeviceBack(set, 0, grid, edits);
    EXPECT_EQ(set.GetSParaFreqNumber(0), 0);
    EXPECT_TRUE(PowerLimitsNeedQuestion(DeviceEdits{L"", L"1e-3", L"1e-3", false, false}));
}

// The set holds one device, so writing back device 3 throws; the set serialised before and after
// must be identical byte for byte.
TEST(DeviceWriteBack, ALibraryErrorLeavesTheDataSetAsItWas) {
    CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    std::string before;
    CQuorraUtil::StoreQorToBuffer2(set, before, '3', '1');
    FlexGridModel grid;
    Editor(set, grid);
    grid.SetTextMatrix(1, 1, L"5e9");
    EXPECT_THROW(WriteDeviceBack(set, 3, grid, DeviceEdits{L"x", L"0", L"1", false, false}), MorvaneDLLError);
    std::string after;
    CQuorraUtil::StoreQorToBuffer2(set, after, '3', '1');
    EXPECT_EQ(after, before);
}

TEST(DeviceGrid, TitleAndColumns) {
    CQuorra set = OneDeviceSet(1e-10f, 0.2f);
    EXPECT_EQ(DeviceTitleNumber(set, 0), 1001);
    FlexGridModel grid;
    // With the last argument true every column becomes text, the type the edit logic refuses to
    // edit.
    ShowDevice(grid, set, 0, true);
    for (int c = 0; c < grid.GetCols(); ++c) EXPECT_EQ(grid.GetColumnType(c), kColumnText);
    Editor(set, grid);
    EXPECT_EQ(grid.GetColumnType(1), kColumnFrequency);
    // Locking the block from column 11 reaches column 13, so the S22 real, imaginary and
    // uncertainty columns are all locked. Unlocking gives column 11 back its number type.
    LockColumnBlock(grid, 11, true);
    EXPECT_EQ(grid.GetColumnType(13), kColumnText);
    LockColumnBlock(grid, 11, false);
    EXPECT_EQ(grid.GetColumnType(11), kColumnNumber);
    EXPECT_EQ(RowTexts(grid, 0)[13], L"S22-Unc");
}

}  // namespace
