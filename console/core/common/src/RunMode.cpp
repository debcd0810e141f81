/*
 * Builds a run context: auto-close ends with the tool, and also after success unless querying.
 */
#include "RunMode.h"

#include "CCommandSwitches.h"

CRunContext MakeRunContext(RunMode mode, const CCommandSwitches& switches) {
    CRunContext run;
    run.mode = mode;
    run.endWithTool = switches.IsAutoClose();
    run.endAfterSuccess = switches.IsAutoClose() && !switches.IsQuery();
    return run;
}
