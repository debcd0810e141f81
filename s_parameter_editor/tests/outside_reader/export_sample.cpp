// Writes the device editor's two export files for a sample device into the
// folder given, then prints what our own reader reads back from them, one
// line per row with every number in full precision:
//   S <frequency Hz> <S11 re> <S11 im> <S21 re> <S21 im> <S12 re> <S12 im> <S22 re> <S22 im>
//   U <frequency Hz> <S11 unc> <S21 unc> <S12 unc> <S22 unc>
// read_exports.py reads the same files on its own and compares.
#include <cstdio>
#include <string>

#include "editor/DeviceEditor.h"
#include "editor/DeviceExchange.h"
#include "touchstone/S2PDataFile.h"

namespace {

CQuorra SampleSet() {
    CQuorra set;
    set.SetSParaDeviceNumber(1);
    set.SetSPDMnemonic(0, "Att 20 dB \xC3\xA4");
    const double frequencies[] = {0, 9e3, 1.23456789e6, 2.5e9, 67e9};
    set.SetSParaFreqNumber(0, 5);
    for (int p = 0; p < 5; ++p) {
        set.SetSParaFreq(0, p, frequencies[p]);
        const double x = p + 1;
        set.SetSParaValue(0, p, &SParaType::S11, {0.0123456789 * x, -1.5e-7 * x, 0.001 * x});
        set.SetSParaValue(0, p, &SParaType::S21, {-0.987654321 / x, 123456.789 * x, 0.002});
        set.SetSParaValue(0, p, &SParaType::S12, {1e-4 * x, -99999.5, 0.0031415926});
        set.SetSParaValue(0, p, &SParaType::S22, {-0.5, 0.25 / x, 7.77e-9});
    }
    return set;
}

void PrintRows(const CS2PDataFile& file, bool uncertainty) {
    for (unsigned row = 0; row < file.GetRowCount(); ++row) {
        std::printf("%s %.17g", uncertainty ? "U" : "S", file.GetFrequency(row));
        if (uncertainty) {
            double u11, u12, u21, u22;
            file.GetUncertainties(file.GetFrequency(row), u11, u12, u21, u22);
            std::printf(" %.17g %.17g %.17g %.17g", u11, u21, u12, u22);
        } else {
            for (const SParaType* s : {&SParaType::S11, &SParaType::S21, &SParaType::S12, &SParaType::S22}) {
                const auto value = file.GetSParameter(row, s);
                std::printf(" %.17g %.17g", std::get<0>(value), std::get<1>(value));
            }
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const CQuorra set = SampleSet();
    FlexGridModel grid;
    ShowDevice(grid, set, 0, false);
    const std::wstring mnemonic = L"Att 20 dB \u00e4";
    const std::string s2p = folder + "/sample.s2p";
    const std::string txt = folder + "/sample.txt";
    if (!WriteWholeFile(s2p.c_str(), TouchstoneExportText(grid, mnemonic)) ||
        !WriteWholeFile(txt.c_str(), UncertaintyExportText(grid, mnemonic))) {
        std::fprintf(stderr, "the export files could not be written\n");
        return 1;
    }
    try {
        PrintRows(CS2PDataFile('s', s2p.c_str(), nullptr), false);
        PrintRows(CS2PDataFile('u', txt.c_str(), nullptr), true);
    } catch (const MorvaneDLLError& error) {
        std::fprintf(stderr, "our reader refused an export file: code %d\n", static_cast<int>(error.code));
        return 1;
    }
    return 0;
}
