// The tools of the console, one row each, in the order of their settings in
// the settings file. A tool that is not built yet keeps its row without a
// maker: its button stays and says that it is not available.
#include "ArdenoDlg.h"
#include "CTessalyDlg.h"
#include "ConsoleIds.h"
#include "DebugDlg.h"
#include "TerminalDlg.h"
#include "UpdateSundrelDlg.h"
#include "ZulCalibration.h"
#include "ZulDisplayDlg.h"

namespace {

template <class Tool>
std::unique_ptr<CConsoleTool> Make() {
    return std::make_unique<Tool>();
}

}  // namespace

CToolTable DefaultToolTable() {
    using T = ConsoleTool;
    using D = CTessalyDlg;
    return {
        {T::Terminal, "Terminal", IDC_TERMINAL, "&Terminal", 1, &D::OpenTerminal, Make<CTerminalDlg>},
        {T::Calibration, "Calibration data transfer", 0, "", 0, &D::OpenCalibration, Make<CZulCalibration>},
        {T::Display, "Lumetra", IDC_LUMETRA, "&Lumetra", 0, &D::OpenDisplay, Make<CZulDisplayDlg>},
        {T::Debug, "USB debug window", 0, "", 0, &D::OpenDebugWindow, Make<CDebugDlg>},
        {T::FirmwareUpdate, "Firmware Update", IDC_FIRMWARE_UPDATE, "&Firmware Update", 2,
         &D::OpenFirmwareUpdate, Make<CArdenoDlg>},
        {T::SParameterUpdate, "Update S-Parameters", IDC_SPARAM_UPDATE, "&Update S-Parameters", 3,
         &D::OpenSParameterUpdate, Make<CUpdateSundrelDlg>},
    };
}
