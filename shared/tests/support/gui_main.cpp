// Starts the toolkit on the display (the tests run under a virtual one)
// around the GUI tests. Listing the tests needs no display. A toolkit
// assertion or error fails the running test instead of waiting in a dialog
// that no one answers; the toolkit's other messages go to standard error.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <wx/app.h>
#include <wx/debug.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

namespace {

void FailOnToolkitAssertion(const wxString& file, int line, const wxString& function,
                            const wxString& condition, const wxString& message) {
    const std::string where = file.utf8_string();
    ADD_FAILURE_AT(where.c_str(), line) << "toolkit assertion \"" << condition.utf8_string() << "\" in "
                                        << function.utf8_string() << ": " << message.utf8_string();
}

// The toolkit's own log target would show its errors and warnings in a
// modal box at the next idle time, where the test would wait for ever.
class TestLog : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo&) override {
        if (level <= wxLOG_Error)
            ADD_FAILURE() << "toolkit error: " << text.utf8_string();
        else if (level <= wxLOG_Info)
            std::fprintf(stderr, "toolkit: %s\n", text.utf8_string().c_str());
    }
};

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
    delete wxLog::SetActiveTarget(new TestLog);
    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        result = RUN_ALL_TESTS();
    }
    // No test runs any more: what the toolkit says while it ends is only shown.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxEntryCleanup();
    return result;
}
