// Starts the toolkit on the display (the tests run under a virtual one)
// around the GUI tests. Listing the tests needs no display. A toolkit
// assertion fails the running test instead of waiting in a dialog.
#include <gtest/gtest.h>

#include <string>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>

namespace {

void FailOnToolkitAssertion(const wxString& file, int line, const wxString& function,
                            const wxString& condition, const wxString& message) {
    const std::string where = file.utf8_string();
    ADD_FAILURE_AT(where.c_str(), line) << "toolkit assertion \"" << condition.utf8_string() << "\" in "
                                        << function.utf8_string() << ": " << message.utf8_string();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    wxApp::SetInstance(new wxApp());
    if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "no display for the GUI tests\n");
        return 1;
    }
    wxInitAllImageHandlers();
    wxSetAssertHandler(FailOnToolkitAssertion);
    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    wxEntryCleanup();
    return result;
}
