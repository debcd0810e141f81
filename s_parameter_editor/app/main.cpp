// The S-parameter editor. Its windows need a display: without one the
// program says so on standard error and exits 1, instead of leaving the
// toolkit's own complaint and status behind.
#include <cstdio>
#include <cstdlib>

#include <wx/app.h>
#include <wx/log.h>

#include "CSundrelApp.h"

wxIMPLEMENT_APP_NO_MAIN(CSundrelApp);

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

int NeedsDisplay(const char* why) {
    std::fprintf(stderr, "Sundrel needs a display for its windows: %s.\n", why);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
        return NeedsDisplay("neither DISPLAY nor WAYLAND_DISPLAY names one");
    // Until the toolkit is up its complaints go to standard error: a box
    // cannot be shown without a display.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    const int status = wxEntry(argc, argv);
    if (!CSundrelApp::HasStarted()) return NeedsDisplay("the display could not be opened");
    return status;
}
