// The window-test support itself, on a display of its own: nothing a test
// meets there may leave it waiting for ever, and a screenshot shows what the
// window shows now, not what it showed at the first capture.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include <wx/colour.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>

#include "support/WindowTest.h"

namespace {

TEST(WindowTestSupport, AToolkitErrorFailsTheTestInsteadOfWaitingInABox) {
    EXPECT_NONFATAL_FAILURE(wxLogError("the file could not be read"),
                            "toolkit error: the file could not be read");
    // The toolkit's own log target would show its box now, at idle time.
    windowtest::Pump(50);
    for (const wxWindow* window : wxTopLevelWindows) EXPECT_FALSE(window->IsShown()) << window->GetLabel();
}

TEST(WindowTestSupport, AModalRunThatTheAnswerLeavesOpenEndsWithAbort) {
    wxDialog dialog(nullptr, wxID_ANY, "Question");
    bool ended = true;
    dialog.CallAfter([&] { ended = windowtest::EndsModal(dialog, 1); });
    EXPECT_EQ(dialog.ShowModal(), wxID_ABORT);
    EXPECT_FALSE(ended);

    dialog.CallAfter([&] {
        dialog.EndModal(wxID_OK);
        ended = windowtest::EndsModal(dialog, 1);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(ended);
}

// A window painted in one colour that the test chooses.
class ColourWindow : public wxFrame {
public:
    ColourWindow() : wxFrame(nullptr, wxID_ANY, "Colour", wxPoint(100, 100), wxSize(200, 150)) {
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            dc.SetBackground(wxBrush(m_colour));
            dc.Clear();
            ++m_paints;
        });
    }
    // Paints the window anew in `colour`; true once it has.
    bool PaintIn(const wxColour& colour) {
        m_colour = colour;
        const int before = m_paints;
        Refresh();
        return windowtest::PumpUntil([&] { return m_paints > before; });
    }

private:
    wxColour m_colour = *wxWHITE;
    int m_paints = 0;
};

// The colour in the middle of the picture, as #RRGGBB.
std::string CentreOf(const std::string& file) {
    const wxImage picture(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    if (!picture.IsOk()) return "no picture";
    const int x = picture.GetWidth() / 2, y = picture.GetHeight() / 2;
    return wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y))
        .GetAsString(wxC2S_HTML_SYNTAX)
        .utf8_string();
}

TEST(WindowTestSupport, EveryScreenshotShowsWhatTheWindowShowsNow) {
    auto* window = new ColourWindow;
    window->Show();
    ASSERT_TRUE(windowtest::PumpUntil([&] { return window->IsShownOnScreen(); }));
    for (const wxColour& colour : {*wxRED, *wxBLUE, *wxGREEN}) {
        const std::string expected = colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string();
        ASSERT_TRUE(window->PaintIn(colour));
        const std::string file = windowtest::SaveScreenshot(*window, "window_test_support_colour");
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(CentreOf(file), expected);
    }
    window->Destroy();
    windowtest::Flush();
}

}  // namespace
