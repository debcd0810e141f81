#pragma once
// The transfer tools' windows on the virtual display over a simulated
// sensor: events are pumped by hand, message boxes are recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>

#include "CUsbLayer.h"
#include "transfer_test_support.h"
#include "simsensor/SimUsbBus.h"

namespace guitransfer {

// Handles what is queued for a few milliseconds.
inline void Pump() {
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
        for (int i = 0; i < 200 && loop->Pending(); ++i) loop->DispatchTimeout(1);
        loop->ProcessIdle();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Pumps until `done` holds; false after 60 s.
inline bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Pump();
    }
    return true;
}

inline void Click(wxWindow* window, int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(window->FindWindow(id));
    window->GetEventHandler()->ProcessEvent(event);
}

// A simulated sensor with its flash in a temporary folder, the link, and
// recorded message boxes.
struct SimulatedSensorFixture : ::testing::Test {
    transfertest::TempFolder folder;
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimFlash> flash = std::make_shared<SimFlash>(folder / "flash");
    std::shared_ptr<SimSensor> sensor = bus->AddSensor(SimIdentity(), flash);
    transfertest::FakeWindow console;
    transfertest::RecordingBox boxes;
    std::unique_ptr<CUsbLayer> link;

    void SetUp() override {
        SetUsbBackend(bus);
        link = std::make_unique<CUsbLayer>(&console);
        SetMessageBox(&boxes);
    }
    void TearDown() override {
        SetMessageBox(nullptr);
        link.reset();
        SetUsbBackend(nullptr);
    }
};

}  // namespace guitransfer
