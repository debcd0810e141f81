#include "quorra/QuorraExport.h"

// Version string of the library, for diagnostics.
extern "C" QUORRA_API const char* QuorraLibraryVersion() { return "1.0.0"; }
