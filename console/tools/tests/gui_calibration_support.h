#pragma once
// The transfer tools' windows on the virtual display over a simulated
// sensor: events are pumped by hand, message boxes are recorded.
#include <gtest/gtest.h>

#include <string>

#include <wx/button.h>

#include "CUsbLayer.h"
#include "ConsoleTool.h"
#include "support/WindowTest.h"
#include "simsensor/SimUsbBus.h"
#include "transfer_test_support.h"

namespace guitransfer {

// The shared event pump of the window tests.
using windowtest::Pump;
using windowtest::PumpUntil;

// Saves a screenshot of the window once it has drawn what it shows now.
inline std::string Screenshot(wxWindow* window, const std::string& name) {
    window->Refresh();
    window->Update();
    Pump(300);
    return windowtest::SaveScreenshot(*window, name);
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

    // Attaches the tool to this fixture's console and link and opens its
    // window over `parent`; null when it does not open.
    template <class Tool>
    auto* OpenWindow(Tool& tool, wxWindow* parent = nullptr) {
        CToolContext context;
        context.console = &console;
        context.link = link.get();
        tool.Attach(context);
        return tool.CreateToolWindow(parent) ? tool.GetWindow() : nullptr;
    }
};

}  // namespace guitransfer
