#pragma once
// Real windows in the GUI tests: the toolkit is started once per test
// program (on the virtual display), events are pumped by hand.

#include <chrono>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

namespace guitest {

// Handles what is queued for about `milliseconds`.
inline void Pump(int milliseconds = 100)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
            while (loop->Pending())
                loop->Dispatch();
        }
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
}

}  // namespace guitest
