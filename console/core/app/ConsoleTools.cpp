// The tools of this build. A tool that is not built yet keeps its button
// and says that it is not available.
#include "CTessalyDlg.h"

#ifdef TESSALY_WITH_FIRMWARE_UPDATE
#include "ArdenoDlg.h"
#include "DebugDlg.h"
#endif

CToolFactory CToolFactory::Default() {
    CToolFactory factory;
    factory.terminal = [] { return std::make_unique<CUnavailableTool>("Terminal"); };
    factory.calibration = [] { return std::make_unique<CUnavailableTool>("Calibration data transfer"); };
    factory.display = [] { return std::make_unique<CUnavailableTool>("Lumetra"); };
#ifdef TESSALY_WITH_FIRMWARE_UPDATE
    factory.debug = [] { return std::make_unique<CDebugDlg>(); };
    factory.firmwareUpdate = [] { return std::make_unique<CArdenoDlg>(); };
#else
    factory.debug = [] { return std::make_unique<CUnavailableTool>("USB debug window"); };
    factory.firmwareUpdate = [] { return std::make_unique<CUnavailableTool>("Firmware Update"); };
#endif
    factory.sParameterUpdate = [] { return std::make_unique<CUnavailableTool>("Update S-Parameters"); };
    return factory;
}
