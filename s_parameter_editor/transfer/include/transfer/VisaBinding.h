#pragma once
// The VISA library, bound on first use: the shared library named by
// ZUL_VISA_LIBRARY, else "libvisa.so" from the loader's search path. Null
// when it cannot be loaded or lacks one of the functions the editor calls;
// the editor then works with Ostrel alone.
#include "visa/VisaTypes.h"

struct VisaFunctions {
    ViOpenDefaultRMFn viOpenDefaultRM = nullptr;
    ViFindRsrcFn viFindRsrc = nullptr;
    ViFindNextFn viFindNext = nullptr;
    ViOpenFn viOpen = nullptr;
    ViCloseFn viClose = nullptr;
    ViGetAttributeFn viGetAttribute = nullptr;
    ViSetAttributeFn viSetAttribute = nullptr;
    ViLockFn viLock = nullptr;
    ViUnlockFn viUnlock = nullptr;
    ViReadFn viRead = nullptr;
    ViWriteFn viWrite = nullptr;
    ViStatusDescFn viStatusDesc = nullptr;
    ViClearFn viClear = nullptr;
};

// The functions of the library the environment names now (each library is
// loaded once and stays loaded), or null.
const VisaFunctions* BoundVisa();
