#pragma once
// Real windows in the GUI tests: the toolkit is started once per test
// program (on the virtual display), events are pumped by hand.

#include <chrono>
#include <thread>

#include <cstdlib>
#include <filesystem>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/window.h>

namespace guitest {

// Handles what is queued for about `milliseconds`.
inline void Pump(int milliseconds = 100) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        if (wxTheApp) wxTheApp->ProcessPendingEvents();
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
            while (loop->Pending()) loop->Dispatch();
        }
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
}

// Handles events, at least once, until `done` holds; false when it still
// does not after `seconds` (a limit for a fault, never a wait that a test
// relies on).
template <typename Done>
bool PumpUntil(Done done, int seconds = 60) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        Pump(10);
        if (done()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
    }
}

// Saves what the screen shows of the window as <name>.png in the test
// artifact folder; answers the file or empty text on failure.
inline std::string SaveScreenshot(wxWindow* window, const std::string& name) {
    const wxRect rect = window->GetScreenRect();
    wxBitmap shot(rect.GetSize());
    {
        // Copy from the windows themselves: under GTK 3 every screen capture
        // after the first one of a process returns that first, stale picture.
        // A window's own picture is its client area, so a frame's menu bar,
        // which lies outside it, is copied on its own.
        wxMemoryDC memory(shot);
        const auto* frame = dynamic_cast<const wxFrame*>(window);
        wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
        const wxPoint client =
            bar ? window->ClientToScreen(wxPoint(0, 0)) - rect.GetPosition() : wxPoint(0, 0);
        {
            wxWindowDC source(window);
            memory.Blit(client.x, client.y, rect.GetWidth() - client.x, rect.GetHeight() - client.y, &source,
                        0, 0);
        }
        if (bar) {
            wxWindowDC source(bar);
            const wxPoint at = bar->GetScreenPosition() - rect.GetPosition();
            memory.Blit(at.x, at.y, bar->GetSize().x, bar->GetSize().y, &source, 0, 0);
        }
    }
    const char* dir = std::getenv("TESSALY_ARTIFACT_DIR");
    const std::filesystem::path out =
        std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / (name + ".png");
    std::error_code error;
    std::filesystem::create_directories(out.parent_path(), error);
    return shot.SaveFile(wxString::FromUTF8(out.string()), wxBITMAP_TYPE_PNG) ? out.string() : std::string();
}

}  // namespace guitest
