#pragma once
// The console over a simulated sensor, for tests that type into it and its
// tool windows: it opens at one place on the screen (a switch line may open a
// tool in its stead) and is destroyed the toolkit's way at the end of each case.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/frame.h>

#include "CTessalyDlg.h"
#include "ConsoleIds.h"
#include "ProcessLauncher.h"
#include "console_settings_folder.h"
#include "simsensor/SimUsbBus.h"
#include "support/WindowTest.h"

namespace typingtest {

// Destroys a window the toolkit's way: it goes once its events are handled.
struct DestroyWindow {
    void operator()(wxWindow* window) const {
        window->Destroy();
        windowtest::Pump(50);
    }
};

class TypingConsole : public uitest::ConsoleSettingsFolder {
protected:
    void SetUp() override {
        ConsoleSettingsFolder::SetUp();
        sensor = bus->AddSensor();
        SetUsbBackend(bus);
    }
    void TearDown() override {
        console.reset();
        SetUsbBackend(nullptr);
        SetProcessLauncher(nullptr);
        ConsoleSettingsFolder::TearDown();
    }
    void OpenConsole(const std::string& commandLine) {
        console.reset(new CTessalyDlg(nullptr, commandLine));
        console->Open();
        console->Move(600, 500);
    }
    // The tool's window: opened as its button does, or by the switch the
    // console was started with; null when the tool has none.
    wxFrame* OpenTool(ConsoleTool which) {
        if (which == ConsoleTool::Terminal) console->OpenTerminal();
        if (which == ConsoleTool::Display) console->OpenDisplay();
        if (which == ConsoleTool::FirmwareUpdate) console->OpenFirmwareUpdate();
        if (which == ConsoleTool::SParameterUpdate) console->OpenSParameterUpdate();
        CConsoleTool* tool = console->GetTool(which);
        auto* window = tool ? dynamic_cast<wxFrame*>(tool->GetToolWindow()) : nullptr;
        if (window) {
            EXPECT_TRUE(windowtest::PumpUntil([&] { return window->IsShownOnScreen(); }, 20));
        }
        return window;
    }

    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(std::make_shared<SteadySimClock>());
    std::shared_ptr<SimSensor> sensor;
    std::unique_ptr<CTessalyDlg, DestroyWindow> console;
};

}  // namespace typingtest
