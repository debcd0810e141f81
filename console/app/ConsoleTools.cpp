// The tools of the console. A tool that is not built yet keeps its button
// and says that it is not available.
#include "ArdenoDlg.h"
#include "CTessalyDlg.h"
#include "DebugDlg.h"
#include "TerminalDlg.h"
#include "ZulDisplayDlg.h"

CToolFactory CToolFactory::Default() {
    CToolFactory factory;
    factory.terminal = [] { return std::make_unique<CTerminalDlg>(); };
    factory.calibration = [] { return std::make_unique<CUnavailableTool>("Calibration data transfer"); };
    factory.display = [] { return std::make_unique<CZulDisplayDlg>(); };
    factory.debug = [] { return std::make_unique<CDebugDlg>(); };
    factory.firmwareUpdate = [] { return std::make_unique<CArdenoDlg>(); };
    factory.sParameterUpdate = [] { return std::make_unique<CUnavailableTool>("Update S-Parameters"); };
    return factory;
}
