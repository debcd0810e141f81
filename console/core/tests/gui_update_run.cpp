// The firmware update and USB debug windows on a virtual display over a
// simulated sensor in real time: the progress bar moves, the final log
// shows, and screenshots of both go into the build folder. The toolkit is
// started by the console's GUI test main.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include "ArdenoDlg.h"
#include "gui_test_support.h"
#include "CCommandSwitches.h"
#include "CUsbLayer.h"
#include "DebugDlg.h"
#include "simsensor/SimUsbBus.h"
#include "update/DebugCommands.h"

namespace {

void Pump() { guitest::Pump(5); }

bool PumpUntil(const std::function<bool()>& done, int seconds = 40) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    Pump();
  }
  return true;
}

// What the window shows, grabbed from the screen. The toolkit stops drawing
// on the screen once it has been read, so each program takes one.
bool Screenshot(wxWindow* window, const std::string& name, int settleMs = 1500) {
  window->Raise();
  window->Refresh();
  window->Update();
  const auto settled = std::chrono::steady_clock::now() + std::chrono::milliseconds(settleMs);
  while (std::chrono::steady_clock::now() < settled) Pump();
  const wxRect rect = window->GetScreenRect();
  wxBitmap bitmap(rect.width, rect.height);
  wxMemoryDC memory(bitmap);
  wxScreenDC screen;
  memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
  memory.SelectObject(wxNullBitmap);
  return bitmap.SaveFile(std::string(UPDATE_SCREENSHOT_DIR) + "/" + name, wxBITMAP_TYPE_PNG);
}

class ConsoleRecorder : public CMessageWindow {
 public:
  bool IsWindow() const override { return true; }
  void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.push_back({message, wParam, lParam});
  }
  void SetTimer(int, unsigned) override {}
  void KillTimer(int) override {}
  struct Message {
    unsigned id;
    std::uintptr_t wParam;
    std::intptr_t lParam;
  };
  std::mutex mutex;
  std::vector<Message> messages;
};

struct UpdateWindows : ::testing::Test {
  std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>();
  std::shared_ptr<SimSensor> sensor = bus->AddSensor();
  ConsoleRecorder console;
  CCommandSwitches switches;
  std::unique_ptr<CUsbLayer> link;
  wxFrame* frame = nullptr;

  void SetUp() override {
    // A slow return after the reset keeps the bar at 90 long enough to be seen.
    SimTiming timing;
    timing.reattachMs = 1500;
    sensor->SetTiming(timing);
    SetUsbBackend(bus);
    link = std::make_unique<CUsbLayer>(&console);
    frame = new wxFrame(nullptr, wxID_ANY, "ZUL Control Console", wxPoint(20, 20), wxSize(200, 120));
    frame->Show();
  }
  void TearDown() override {
    frame->Destroy();
    for (int i = 0; i < 10; ++i) Pump();
    link.reset();
    SetUsbBackend(nullptr);
  }
};

TEST_F(UpdateWindows, FirmwareUpdateShowsProgressAndTheFinalLog) {
  CArdenoDlg tool;
  tool.Attach({nullptr, &console, link.get(), &switches, false});
  ASSERT_TRUE(tool.CreateToolWindow(frame));
  CArdenoWindow* window = tool.GetWindow();
  ASSERT_NE(window, nullptr);
  window->ChooseFile(std::string(UPDATE_TEST_DATA_DIR) + "/sample.zul");
  window->Move(40, 40);
  for (int i = 0; i < 10; ++i) Pump();
  EXPECT_EQ(window->GetStatePaneText(), "Click 'Start' to write 'sample.zul'\n");

  window->Start();
  EXPECT_FALSE(frame->IsEnabled()) << "the console is disabled while the update runs";
  // The bar runs up to 90 with the image manifested and the sensor reset;
  // the sensor's return then brings it back to 0.
  ASSERT_TRUE(PumpUntil([&] {
    return window->GetGaugeValue() == 90 &&
           window->GetStatePaneText().find("*** Do not unplug the device ***") != std::string::npos;
  }));
  EXPECT_TRUE(Screenshot(window, "gui_update_progress.png", 20));
  ASSERT_TRUE(PumpUntil([&] {
    return window->GetStatePaneText().find("It is now safe to unplug the device") != std::string::npos;
  }));
  EXPECT_EQ(window->GetGaugeValue(), 0);
  EXPECT_EQ(window->GetUpdate().GetOutcome(), CFirmwareUpdate::Outcome::Success);
  EXPECT_TRUE(frame->IsEnabled());
  EXPECT_EQ(window->GetStatePaneText(),
            "sample.zul...\nActivating bootloader ...\nWriting file ...\nWriting finished\nChecksum OK\n"
            "Erasing ...\nErasing finished\nProgramming ...\nResetting device...\nWaiting for device reset...\n"
            "\n*** Do not unplug the device ***\n\nDevice <ZUL> serial <100001> is active\n"
            "Programming finished!\nIt is now safe to unplug the device\n");

  window->CloseTool();
  for (int i = 0; i < 10; ++i) Pump();
  EXPECT_FALSE(tool.HasWindow());
}

TEST_F(UpdateWindows, DebugWindowShowsTheLinksLog) {
  ASSERT_EQ(link->Initialize(nullptr, false), 1);
  CDebugDlg tool;
  tool.Attach({nullptr, &console, link.get(), &switches, false});
  ASSERT_TRUE(tool.CreateToolWindow(frame));
  CDebugWindow* window = tool.GetWindow();
  window->RunCommand(DebugCommand::kConfigurationDescriptor);
  window->RunCommand(DebugCommand::kHardwareVersion);
  ASSERT_TRUE(PumpUntil([&] { return window->GetLogText().find("Endpoint Descriptor:") != std::string::npos; }));
  const std::string log = window->GetLogText();
  EXPECT_NE(log.find("Configuration Descriptor:\nbLength            :   09\n"), std::string::npos) << log;
  EXPECT_NE(log.find("HW version    : 1.02\n"), std::string::npos) << log;
  window->Destroy();
  for (int i = 0; i < 10; ++i) Pump();
}

}  // namespace
