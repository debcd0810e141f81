/*
 * Gives each link test a CUsbLayer over a simulated bus with one sensor, whose time moves only
 * when a test advances the manual clock. A recording window and a recording callback stand in for
 * the link's owner. The pipe threads call them, so each guards its lists with its own mutex, and
 * tests read copies. Tests open the link, then poll with Eventually for what the threads produce.
 * The sleeper records requested pauses instead of sleeping.
 */
#pragma once
// A link over a simulated bus with a recording owner window and callback.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CUsbLayer.h"
#include "simsensor/SimUsbBus.h"

namespace linktest {

using namespace std::chrono_literals;

// Polls a condition that another thread makes true; gives up after 5 s.
inline bool Eventually(const std::function<bool()>& condition) {
    // The condition is tried before the deadline is checked, so one that is already true returns
    // at once.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class RecordingWindow : public CMessageWindow {
public:
    struct Message {
        unsigned id;
        std::uintptr_t wParam;
        std::intptr_t lParam;
    };
    // `exists` lets a test make the owner look gone.
    bool IsWindow() const override { return exists; }
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({message, wParam, lParam});
    }
    void SetTimer(int timerId, unsigned milliseconds) override {
        std::lock_guard<std::mutex> lock(mutex);
        timers.push_back({timerId, milliseconds});
    }
    void KillTimer(int timerId) override {
        std::lock_guard<std::mutex> lock(mutex);
        killed.push_back(timerId);
    }
    // A copy of the messages with this id, in posting order, so the caller reads them without
    // holding the lock.
    std::vector<Message> Of(unsigned id) const {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Message> out;
        for (const auto& m : messages)
            if (m.id == id) out.push_back(m);
        return out;
    }
    // Only messages are cleared; timers and killed ids are kept.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        messages.clear();
    }
    bool exists = true;
    mutable std::mutex mutex;
    std::vector<Message> messages;
    std::vector<std::pair<int, unsigned>> timers;
    std::vector<int> killed;
};

class RecordingCallback : public CCallbackInterface {
public:
    void OnReadThreadEnd() override { ++readEnds; }
    void OnWriteThreadEnd() override { ++writeEnds; }
    void OnDataReceived(const IO_BLOCK* first, int byteCount) override {
        std::lock_guard<std::mutex> lock(mutex);
        // Copies each whole 16-byte block: 32 bytes give two, and a trailing part under 16 is
        // skipped. The byte count is kept as delivered.
        for (int i = 0; i + 16 <= byteCount; i += 16) blocks.push_back(first[i / 16]);
        byteCounts.push_back(byteCount);
    }
    void OnError(const char* text) override {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(text);
    }
    void OnLog(std::string& text) override {
        std::lock_guard<std::mutex> lock(mutex);
        log += text;
        // Empties the caller's string after appending it.
        text.clear();
    }
    std::string Log() const {
        std::lock_guard<std::mutex> lock(mutex);
        return log;
    }
    std::vector<std::string> Errors() const {
        std::lock_guard<std::mutex> lock(mutex);
        return errors;
    }
    // Atomic and outside the mutex, so tests read them while the threads raise them.
    std::atomic<int> readEnds{0};
    std::atomic<int> writeEnds{0};
    mutable std::mutex mutex;
    std::vector<IO_BLOCK> blocks;
    std::vector<int> byteCounts;
    std::vector<std::string> errors;
    std::string log;
};

// Members are built in order: the clock first, the bus on it, then the sensor on the bus. The link
// comes last, in SetUp.
struct LinkFixture : ::testing::Test {
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimSensor> sensor = bus->AddSensor();
    RecordingWindow window;
    RecordingCallback callback;
    std::vector<unsigned> sleeps;
    std::unique_ptr<CUsbLayer> link;

    void SetUp() override {
        // The bus becomes the backend before the link is made, and TearDown destroys the link
        // before removing the bus.
        SetUsbBackend(bus);
        link = std::make_unique<CUsbLayer>(&window);
        // Records each requested pause instead of sleeping, so tests run without real delays and
        // can check them.
        link->SetSleeper([this](unsigned ms) { sleeps.push_back(ms); });
    }
    void TearDown() override {
        link.reset();
        SetUsbBackend(nullptr);
    }
    // Opens the sensor with the callback in use (it collects the log).
    void OpenWithCallback() {
        link->SetCallback(&callback);
        ASSERT_EQ(link->Initialize(&window, false), 1);
    }
    // Stops the pipe threads: from here on only the test's thread writes to
    // the log, so a part of it can be compared exactly.
    void QuietPipes() { link->StopPipes(); }
    void WaitWritten() {
        ASSERT_TRUE(Eventually([&] { return !link->IsWriting(); }));
    }
    // Feeds the device-change messages posted so far back into the link, as
    // the owner window's handler does.
    void DeliverDeviceChanges(int timerId = -1) {
        // Passes each message's wParam and lParam with timerId, -1 by default. The Clear after it
        // drops every posted message, not only the device changes.
        for (const auto& m : window.Of(WM_DEVICECHANGE))
            link->OnDeviceChange(static_cast<unsigned>(m.wParam), static_cast<std::uintptr_t>(m.lParam),
                                 timerId);
        window.Clear();
    }
};

}  // namespace linktest
