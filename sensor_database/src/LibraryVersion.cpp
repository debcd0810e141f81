#include "vellix/VellixExport.h"

// Version string of the library, for diagnostics.
extern "C" VELLIX_API const char* VellixLibraryVersion() { return "1.0.0"; }
