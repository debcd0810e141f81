#pragma once
// Event pumping for the window tests: they wait for conditions, never for
// a time.

#include <chrono>
#include <functional>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

namespace guipump {

// Handles every event queued so far (the grid's messages are queued).
inline void Flush() {
    for (int round = 0; round < 20 && wxTheApp->HasPendingEvents(); ++round) wxTheApp->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        while (loop->Pending()) loop->Dispatch();
    }
}

// Handles the toolkit's events until `done` holds (false when it never does).
inline bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Flush();
        wxTheApp->Yield(true);
        wxMilliSleep(2);
    }
    return true;
}

}  // namespace guipump
