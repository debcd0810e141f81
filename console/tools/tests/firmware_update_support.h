#pragma once
// The firmware update over a simulated sensor with a driven clock: a window
// that queues posted messages and keeps timers by due time, a recording view
// and message boxes, and a pump that moves time in 100 ms steps.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CCommandSwitches.h"
#include "CUsbLayer.h"
#include "simsensor/SimUsbBus.h"
#include "update/FirmwareUpdate.h"

namespace updatetest {

std::string DataPath(const std::string& name);
std::vector<std::uint8_t> ReadFile(const std::string& path);
std::vector<std::uint8_t> Payload(const std::string& name);  // the bytes behind the header
// Size and checksum of a sample payload, as the generator script wrote them.
struct Expected {
    std::uint32_t size = 0;
    std::uint32_t checksum = 0;
};
Expected ExpectedOf(const std::string& name);

class QueueWindow : public CMessageWindow {
public:
    struct Message {
        unsigned id;
        std::uintptr_t wParam;
        std::intptr_t lParam;
        std::uint64_t at;
    };
    explicit QueueWindow(std::function<std::uint64_t()> now) : m_now(std::move(now)) {}
    bool IsWindow() const override { return exists; }
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void SetTimer(int timerId, unsigned milliseconds) override;
    void KillTimer(int timerId) override;
    std::vector<Message> Take();
    std::vector<Message> All() const;
    // Timers due at `now`, moved on by their period.
    std::vector<int> DueTimers(std::uint64_t now);
    bool HasTimer(int id) const;
    bool exists = true;

private:
    struct Timer {
        unsigned period;
        std::uint64_t due;
    };
    std::function<std::uint64_t()> m_now;
    mutable std::mutex m_mutex;
    std::vector<Message> m_queue, m_all;
    std::map<int, Timer> m_timers;
};

class RecordingView : public CFirmwareUpdateView {
public:
    void ClearStateText() override;
    void AppendStateText(const std::string& text) override;
    void ScrollStateToEnd() override {}
    void SetProgress(int percent) override;
    void EnableControls(bool running) override { this->running = running; }
    void EnableNewUpdate(bool enable) override { newUpdate = enable; }
    void SetBusyCursor(bool) override {}
    void SetFilePath(const std::string& path) override;
    std::vector<int> Progress() const;
    std::string path;
    bool running = false;
    bool newUpdate = true;

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_progress;
};

class RecordingBox : public CMessageBox {
public:
    struct Shown {
        std::string text, caption;
        MbIcon icon;
    };
    MbResult Show(const std::string& text, const std::string& caption, MbButtons, MbIcon icon) override;
    std::vector<Shown> All() const;
    std::string Texts() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Shown> m_shown;
};

struct UpdateFixture : ::testing::Test {
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    QueueWindow window{[this] { return clock->NowMs(); }};
    QueueWindow console{[this] { return clock->NowMs(); }};
    RecordingView view;
    RecordingBox ownBox, consoleBox;
    // An unattended run's sink (standard error in the program) and the box
    // over the update's window.
    RecordingBox sinkBox, windowBox;
    CCommandSwitches switches;
    std::unique_ptr<CUsbLayer> link;
    std::unique_ptr<CFirmwareUpdate> update;
    std::string tempFolder;
    bool settle = true;  // wait for a stream's end before time moves on
    // Runs after each step's advance of the clock (a backend that reports
    // device changes from a thread of its own waits for them here).
    std::function<void()> afterAdvance;

    void SetUp() override;
    void TearDown() override;
    std::shared_ptr<SimSensor> AddSensor(const std::string& serial = "100001");
    // Builds the update (after the sensors are attached) and opens it in a
    // run of that mode, which ends by telling the console.
    void Open(const std::string& commandLine = "", RunMode mode = RunMode::Interactive);
    void StartWith(const std::string& name);
    // Waits (real time) until a stream's end has been handled.
    void Settle();
    // Hands the posted messages to the update, as its window does.
    void Deliver();
    // One 100 ms step: time, posted messages, due timers.
    void Step();
    // Steps until the condition holds or `ms` of driven time have passed.
    bool RunUntil(const std::function<bool()>& done, std::uint64_t ms = 60000);
    bool RunToEnd(std::uint64_t ms = 60000);
    void RunFor(std::uint64_t ms);
    // Control requests of the first sensor as "I<request>.<index>" and
    // "O<request>.<index>=<value>", index in hexadecimal.
    std::vector<std::string> Requests(const std::shared_ptr<SimSensor>& sensor) const;
    // The same without the percent polls and with runs of one request collapsed.
    std::vector<std::string> Milestones(const std::shared_ptr<SimSensor>& sensor) const;
    std::vector<std::string> TempEntries() const;
    std::vector<QueueWindow::Message> ToolClosed() const;
};

}  // namespace updatetest
