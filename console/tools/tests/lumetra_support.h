#pragma once
// The measurement display's dialogue without a window: a scripted link, a
// recording view, a window that keeps its timers, and a driven tick clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lumetra/CZulDisplayEngine.h"

namespace lumetratest {

// The tick clock of every stopwatch, moved by hand.
class DrivenTicks {
public:
    DrivenTicks();
    ~DrivenTicks();
    void Advance(std::uint32_t ms);
    static std::uint32_t Now();
};

class ScriptedLink : public CDisplayLink {
public:
    bool SendCommand(const std::string& line) override;
    bool AddCommand(const std::string& line) override;
    bool Flush() override;
    bool IsWriting() override { return false; }
    void Log(const std::string& text) override;
    int Initialize(CMessageWindow*, bool) override { return deviceCount; }
    bool OpenDevice(int) override { return true; }
    void Reconnect(bool) override { ++reconnects; }
    bool SwitchSensor() override {
        ++choices;
        selecting = true;
        if (whileChoosing) whileChoosing();
        selecting = false;
        return otherSensorChosen;
    }
    bool Exit(bool) override { return true; }
    bool IsSelecting() const override { return selecting; }
    bool IsReading() override { return reading; }
    void StartReader() override { ++readerStarts; }
    void SetCallback(CCallbackInterface*) override {}
    void SetOwnerWindow(CMessageWindow*) override {}
    bool OnDeviceChange(unsigned, std::uintptr_t, int) override { return true; }
    int QueryDeviceMode() override { return 1; }
    int GetDeviceCount() const override { return deviceCount; }
    std::string GetProduct() const override { return "NRP-Sim"; }
    std::string GetSerial() const override { return "100001"; }
    bool FetchBlocks() override;
    int GetBlockCount() override;
    IO_BLOCK GetNextBlock() override;

    void Queue(const IO_BLOCK& block);
    // Lines written to the sensor (each flushed line or sent command).
    std::vector<std::string> Sent() const;
    std::vector<std::string> TakeSent();
    std::string LogText() const;

    int deviceCount = 1;
    bool reading = true;
    int reconnects = 0;
    // The chooser's answer: another sensor than the one in use.
    bool otherSensorChosen = false;
    int choices = 0;
    std::function<void()> whileChoosing;
    std::atomic<bool> selecting{false};
    int readerStarts = 0;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_pending, m_sent;
    std::string m_log;
    std::deque<IO_BLOCK> m_incoming, m_decoder;
    int m_fetched = 0;  // blocks moved by the last fetch
};

class RecordingView : public CDisplayView {
public:
    void ShowValueText(const std::string& text) override { Add(valueTexts, text); }
    void ShowReading(float watts) override { reading = watts; }
    void ShowSensorName(const std::string& text) override { Add(sensorNames, text); }
    void ClearMessageField() override {}
    void SetFrequencyText(const std::string& text) override { Set(frequency, text); }
    void SetCountText(const std::string& text) override { Set(count, text); }
    void SetOffsetText(const std::string& text) override { Set(offset, text); }
    void EnableApply(bool enable) override { applyEnabled = enable; }
    void SetBusyCursor(bool busy) override { this->busy = busy; }
    void ShowManualAveraging(bool manual) override { this->manual = manual; }
    void ShowOffsetCorrection(bool on) override { offsetOn = on; }
    void CheckResolution(int resolution) override { checkedResolution = resolution; }
    void EnableSelectSensor(bool enable) override { selectEnabled = enable; }
    void AddErrorQueueEntry(std::uint8_t error) override;
    void AppendStatusText(const std::string& text) override { Add(statusLines, text); }
    void OpenErrorQueue() override { ++errorQueueOpened; }
    void OpenSensorStatus() override { ++statusOpened; }
    void ShowError(const std::string& text) override { Add(errorBoxes, text); }

    std::vector<std::string> ValueTexts() const { return Get(valueTexts); }
    std::vector<std::string> SensorNames() const { return Get(sensorNames); }
    std::vector<std::string> StatusLines() const { return Get(statusLines); }
    std::vector<std::string> ErrorBoxes() const { return Get(errorBoxes); }
    std::vector<int> ErrorQueue() const;
    void Clear();
    std::string Frequency() const { return Get(frequency); }
    std::string Count() const { return Get(count); }
    std::string Offset() const { return Get(offset); }

    std::atomic<float> reading{0.0f};
    std::atomic<bool> applyEnabled{false}, busy{false}, manual{false}, offsetOn{false}, selectEnabled{false};
    std::atomic<int> checkedResolution{0}, errorQueueOpened{0}, statusOpened{0};

private:
    void Add(std::vector<std::string>& list, const std::string& text);
    void Set(std::string& field, const std::string& text);
    std::vector<std::string> Get(const std::vector<std::string>& list) const;
    std::string Get(const std::string& field) const;

    mutable std::mutex m_mutex;
    std::vector<std::string> valueTexts, sensorNames, statusLines, errorBoxes;
    std::vector<int> m_errorQueue;
    std::string frequency, count, offset;
};

// Timers by due time on the driven clock; posted messages are kept.
class TimerWindow : public CMessageWindow {
public:
    bool IsWindow() const override { return exists; }
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void SetTimer(int timerId, unsigned milliseconds) override;
    void KillTimer(int timerId) override;
    std::vector<int> DueTimers(std::uint32_t now);
    bool HasTimer(int id) const;
    std::atomic<bool> exists{true};

private:
    struct Timer {
        unsigned period;
        std::uint32_t due;
    };
    mutable std::mutex m_mutex;
    std::map<int, Timer> m_timers;
};

// Reply blocks as the sensor sends them.
IO_BLOCK Response(std::uint8_t group, std::uint8_t param, std::uint8_t error = 0);
IO_BLOCK FloatValue(std::uint8_t group, std::uint8_t param, float value);
IO_BLOCK MaskValue(std::uint8_t group, std::uint8_t param, std::uint32_t value);
IO_BLOCK IntValue(std::uint8_t group, std::uint8_t param, std::int32_t value);
IO_BLOCK Measurement(float watts, std::uint8_t state = 0);
std::vector<IO_BLOCK> InfoText(const std::string& text);

// The dialogue over the scripted link.
struct EngineFixture : ::testing::Test {
    DrivenTicks ticks;
    ScriptedLink link;
    RecordingView view;
    TimerWindow window;
    std::unique_ptr<CZulDisplayEngine> engine;
    std::mutex traceMutex;
    std::vector<int> trace;

    void SetUp() override;
    void TearDown() override;
    std::vector<int> Trace();
    // Lets `ms` of time pass in 100 ms steps, firing the due timers.
    void RunFor(std::uint32_t ms);
    // One step of the state machine (its timer) after 500 ms.
    void Step();
    void Reply(const std::vector<IO_BLOCK>& blocks);
    // A new dialogue with an empty view.
    void Fresh();
    // From the window's opening through reset, information and
    // configuration to the first trigger; answers the configuration lines.
    std::vector<std::string> OpenToMeasuring();
};

}  // namespace lumetratest
