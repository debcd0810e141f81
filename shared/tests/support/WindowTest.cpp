#include "support/WindowTest.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/menu.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "support/XWindows.h"

namespace windowtest {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds of one Flush: handlers that queue further events are followed a
// few times, a stream of events that never ends is not.
constexpr int kFlushRounds = 20;
constexpr int kDispatchesPerRound = 200;
// The longest single wait for the display's next event.
constexpr auto kEventWait = std::chrono::milliseconds(10);
// From the left edge of the menu bar to a point on its first title.
constexpr int kFirstTitleOffset = 16;

// Waits at most `limit` for the next event of the display and handles it.
// The toolkit's blocking Dispatch is never used: when Pending saw an event
// that the dispatch then does not find, it would wait for the next one
// without an end.
void WaitForEvent(Clock::duration limit) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(limit).count();
    if (milliseconds <= 0) return;
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
        loop->DispatchTimeout(static_cast<unsigned long>(milliseconds));
    else
        std::this_thread::sleep_for(limit);
}

// The X window of a top-level window, asked of GTK, which the toolkit does
// not wrap; 0 where there is none.
xwindows::WindowId XWindowOf(wxTopLevelWindow& window) {
    using WindowOf = void* (*)(void*);
    using IdOf = unsigned long (*)(void*);
    const auto windowOf = reinterpret_cast<WindowOf>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    const auto idOf = reinterpret_cast<IdOf>(dlsym(RTLD_DEFAULT, "gdk_x11_window_get_xid"));
    void* native = windowOf ? windowOf(window.GetHandle()) : nullptr;
    return native && idOf ? idOf(native) : 0;
}

}  // namespace

void Flush() {
    for (int round = 0; round < kFlushRounds; ++round) {
        bool handled = false;
        if (wxTheApp && wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            handled = true;
        }
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
            for (int i = 0; i < kDispatchesPerRound && loop->Pending(); ++i) {
                loop->DispatchTimeout(1);
                handled = true;
            }
            loop->ProcessIdle();
        }
        if (!handled) return;
    }
}

void Pump(int milliseconds) {
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        Flush();
        const auto left = until - Clock::now();
        if (left <= Clock::duration::zero()) return;
        WaitForEvent(std::min<Clock::duration>(left, kEventWait));
    }
}

bool PumpUntil(const std::function<bool()>& done, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        Flush();
        if (done()) return true;
        if (Clock::now() > end) return false;
        WaitForEvent(kEventWait);
    }
}

bool FocusTo(wxWindow& window) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(&window));
    if (top) top->Raise();
    window.SetFocus();
    return PumpUntil([&window, top] {
        if (top && !top->IsActive()) return false;
        for (const wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
            if (focus == &window) return true;
        return false;
    });
}

bool EndsModal(wxDialog& dialog, int seconds) {
    if (PumpUntil([&dialog] { return !dialog.IsModal(); }, seconds)) return true;
    dialog.EndModal(wxID_ABORT);
    return false;
}

wxPoint FirstMenuTitle(const wxFrame& frame) {
    const wxMenuBar* bar = frame.GetMenuBar();
    if (!bar) return wxDefaultPosition;
    return bar->GetScreenPosition() + wxPoint(kFirstTitleOffset, bar->GetSize().y / 2);
}

bool ClickFirstMenuTitle(const wxFrame& frame) {
    if (!frame.GetMenuBar()) return false;
    wxUIActionSimulator mouse;
    mouse.MouseMove(FirstMenuTitle(frame));
    return mouse.MouseClick();
}

bool ClickCloseBox(wxTopLevelWindow& window) {
    const xwindows::WindowId id = XWindowOf(window);
    xwindows::Screen screen;
    if (!id || !screen.IsOpen()) return false;
    const std::optional<xwindows::FrameExtents> frame = screen.Frame(id);
    if (!frame || frame->top <= 0) return screen.AskToClose(id);
    const std::optional<xwindows::ShownWindow> shown = screen.Shown(id);
    if (!shown) return false;
    // The box is as high as the title bar, at its right end.
    const int right = shown->x + shown->width + frame->right;
    wxUIActionSimulator mouse;
    return mouse.MouseMove(right - frame->top / 2 - 1, shown->y - frame->top / 2) && mouse.MouseClick();
}

MenuWatch::MenuWatch(wxWindow& window) : m_window(&window) {
    window.Bind(wxEVT_MENU_OPEN, &MenuWatch::OnOpen, this);
    window.Bind(wxEVT_MENU_CLOSE, &MenuWatch::OnClose, this);
}

MenuWatch::~MenuWatch() {
    if (!m_window) return;
    m_window->Unbind(wxEVT_MENU_OPEN, &MenuWatch::OnOpen, this);
    m_window->Unbind(wxEVT_MENU_CLOSE, &MenuWatch::OnClose, this);
}

void MenuWatch::OnOpen(wxMenuEvent& event) {
    ++m_opened;
    event.Skip();
}

void MenuWatch::OnClose(wxMenuEvent& event) {
    ++m_closed;
    event.Skip();
}

std::string SaveScreenshot(wxWindow& window, const std::string& name) {
    const wxRect rect = window.GetScreenRect();
    wxBitmap shot(rect.GetSize());
    {
        wxMemoryDC memory(shot);
        const auto* frame = dynamic_cast<const wxFrame*>(&window);
        wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
        const wxPoint client =
            bar ? window.ClientToScreen(wxPoint(0, 0)) - rect.GetPosition() : wxPoint(0, 0);
        {
            wxWindowDC source(&window);
            memory.Blit(client.x, client.y, rect.GetWidth() - client.x, rect.GetHeight() - client.y, &source,
                        0, 0);
        }
        if (bar) {
            wxWindowDC source(bar);
            const wxPoint at = bar->GetScreenPosition() - rect.GetPosition();
            memory.Blit(at.x, at.y, bar->GetSize().x, bar->GetSize().y, &source, 0, 0);
        }
    }
    const char* folder = std::getenv("SUITE_ARTIFACT_DIR");
    const std::filesystem::path out =
        std::filesystem::path(folder && *folder ? folder : std::filesystem::temp_directory_path().string()) /
        (name + ".png");
    std::error_code error;
    std::filesystem::create_directories(out.parent_path(), error);
    return shot.SaveFile(wxString::FromUTF8(out.string()), wxBITMAP_TYPE_PNG) ? out.string() : std::string();
}

}  // namespace windowtest
