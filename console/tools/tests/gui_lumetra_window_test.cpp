// The measurement display's window on a simulated sensor: it opens, goes
// through its dialogue with the sensor and shows the reading.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

#include "CUsbLayer.h"
#include "ZulDisplayDlg.h"
#include "support/WindowTest.h"
#include "simsensor/SimUsbBus.h"

namespace {

// ConsoleStub stands in for the console window: it claims to be alive, ignores timers and keeps
// only WM_TOOL_CLOSED, storing wParam + 1 so that 0 still means no message came.
class ConsoleStub : public CMessageWindow {
public:
    bool IsWindow() const override { return true; }
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t) override {
        if (message == WM_TOOL_CLOSED) closed = static_cast<int>(wParam) + 1;
    }
    void SetTimer(int, unsigned) override {}
    void KillTimer(int) override {}
    int closed = 0;  // 0 = not yet, else wParam + 1
};

using windowtest::PumpUntil;

TEST(GuiLumetra, ShowsTheSensorsReading) {
    auto bus = std::make_shared<SimUsbBus>(std::make_shared<SteadySimClock>());
    auto sensor = bus->AddSensor();
    // 5e-3 W is 5 mW, which the window shows as a value in mW containing 5.000.
    sensor->SetInputPower(5e-3);
    SetUsbBackend(bus);
    {
        ConsoleStub console;
        CUsbLayer link;
        CZulDisplayDlg tool;
        CToolContext context;
        context.console = &console;
        context.link = &link;
        tool.Attach(context);
        ASSERT_TRUE(tool.CreateToolWindow(nullptr));
        CZulDisplayWindow* window = tool.GetWindow();
        ASSERT_NE(window, nullptr);
        // The unit appears only once a first reading has been shown, so this waits for the
        // dialogue with the sensor to finish.
        ASSERT_TRUE(PumpUntil([&] { return window->GetValueText().find("mW") != std::string::npos; }))
            << "value field: " << window->GetValueText();
        EXPECT_NE(window->GetValueText().find("5.000"), std::string::npos) << window->GetValueText();
        EXPECT_FALSE(windowtest::SaveScreenshot(*window, "lumetra_reading").empty());

        window->CloseTool();
        // 1 means WM_TOOL_CLOSED came with wParam 0.
        EXPECT_EQ(console.closed, 1);
        windowtest::Pump(50);
        EXPECT_FALSE(tool.HasWindow());
    }
    SetUsbBackend(nullptr);
}

}  // namespace
