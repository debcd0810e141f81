// The S-parameter editor.
#include "CSundrelApp.h"

wxIMPLEMENT_APP(CSundrelApp);
