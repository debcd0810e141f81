#include "CTessalyApp.h"

wxIMPLEMENT_APP(CTessalyApp);
