// The measurement display's dialogue with the simulated sensor over the
// real USB link: reset to measuring, readings, a lost reply and zeroing.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cmath>
#include <memory>
#include <thread>

#include "CUsbLayer.h"
#include "lumetra_support.h"
#include "simsensor/SimUsbBus.h"

namespace lumetratest {
namespace {

using E = CZulDisplayEngine;

// The USB link, counting the blocks the dialogue took.
class CountingLink : public CUsbDisplayLink {
public:
    using CUsbDisplayLink::CUsbDisplayLink;
    // Counts each block before handing it on, so Settle can compare the blocks taken with the
    // blocks the sensor sent.
    IO_BLOCK GetNextBlock() override {
        ++m_taken;
        return CUsbDisplayLink::GetNextBlock();
    }
    // The count is atomic because the reader thread raises it while the test thread reads it in
    // Settle.
    std::uint64_t Taken() const { return m_taken.load(); }

private:
    std::atomic<std::uint64_t> m_taken{0};
};

// Runs the dialogue over a real CUsbLayer on a simulated bus. Step moves the bus's manual clock
// and the engine's tick clock together, 100 ms at a time, so timeouts on both sides stay in step.
class SimulatedSensor : public ::testing::Test {
protected:
    // Declared before bus so that it is already built when bus is initialised with it.
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimSensor> sensor;
    // Constructing it resets the shared tick count to 1000 and installs it as the source for every
    // stopwatch.
    DrivenTicks ticks;
    TimerWindow window;
    RecordingView view;
    std::unique_ptr<CUsbLayer> usb;
    std::unique_ptr<CountingLink> link;
    std::unique_ptr<E> engine;
    std::mutex traceMutex;
    std::vector<int> trace;

    // The bus becomes the USB backend and gains its sensor before the layer, link and engine are
    // built on it. The engine is opened as the window would open it.
    void SetUp() override {
        SetUsbBackend(bus);
        sensor = bus->AddSensor();
        usb = std::make_unique<CUsbLayer>(&window);
        link = std::make_unique<CountingLink>(*usb);
        engine = std::make_unique<E>(*link, window, view);
        // The observer and Trace both hold traceMutex, so a copy is never taken halfway through a
        // push.
        engine->SetStateObserver([this](int state) {
            std::lock_guard<std::mutex> lock(traceMutex);
            trace.push_back(state);
        });
        engine->OnCreate();
        engine->OnInitDialog();
    }
    // Tears down in reverse order of building: the engine uses the link and the link uses the
    // layer. The backend is cleared last.
    void TearDown() override {
        engine->OnDestroy();
        engine.reset();
        link.reset();
        usb.reset();
        SetUsbBackend(nullptr);
    }
    // Adds up the bytes of every bulk-in transfer and converts them to whole blocks. For example,
    // three replies of one block each give 3 * kSize bytes, so 3; a partial block is dropped by
    // the integer division.
    std::uint64_t RepliedBlocks() const {
        std::uint64_t bytes = 0;
        for (const auto& e : sensor->Transcript().Entries(SimTranscriptEntry::BulkIn)) bytes += e.length;
        return bytes / IO_BLOCK::kSize;
    }
    // Real time: the writer and the reader threads have done their work.
    void Settle() {
        // Bounded by real time, because the writer and reader are real threads. A failed ASSERT_LT
        // returns from Settle and fails the test.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (usb->IsWriting() || sensor->PendingReplyBytes() != 0 || link->Taken() != RepliedBlocks()) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << "the link never settled";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The reader handles its blocks under the dialogue's lock: taking it
        // waits until the last one is handled.
        engine->GetPendingAction();
    }
    // One 100 ms step of driven time with the timers that fall due.
    void Step() {
        // Settles first so that lines written in the previous step have been answered before time
        // moves.
        Settle();
        clock->Advance(100);
        ticks.Advance(100);
        Settle();
        // DueTimers also moves each due timer on by one period. HasTimer skips a timer that an
        // earlier OnTimer in this loop has killed.
        for (int id : window.DueTimers(DrivenTicks::Now()))
            if (window.HasTimer(id)) {
                engine->OnTimer(id);
                Settle();
            }
    }
    // Checks done before each step, so a goal already met costs no time. With the default 20000 ms
    // it allows 200 steps, then returns false.
    bool RunUntil(const std::function<bool()>& done, std::uint32_t ms = 20000) {
        for (std::uint32_t passed = 0; !done(); passed += 100) {
            if (passed >= ms) return false;
            Step();
        }
        return true;
    }
    std::vector<int> Trace() {
        std::lock_guard<std::mutex> lock(traceMutex);
        return trace;
    }
    std::vector<std::string> Commands() const {
        std::vector<std::string> lines;
        for (const auto& e : sensor->Transcript().Entries(SimTranscriptEntry::CommandLine))
            lines.push_back(e.Text());
        return lines;
    }
};

// The expected states are compared with the tail of the trace, because states seen before the last
// reset may come first.
TEST_F(SimulatedSensor, ResetToMeasuringAndReadings) {
    sensor->SetInputPower(2.5e-3);
    // Waits for the first non-zero reading as the sign that the dialogue reached measuring.
    ASSERT_TRUE(RunUntil([&] { return engine->GetLastValue() != 0.0f; }));
    const std::vector<int> expected = {E::kReset,     E::kWaitReset, E::kResetDone,
                                       E::kRestart,   E::kQueryInfo, E::kWaitInfo,
                                       E::kConfigure, E::kTrigger,   E::kMeasuring};
    const auto states = Trace();
    ASSERT_GE(states.size(), expected.size());
    // Takes the last nine states, as many as expected holds.
    EXPECT_EQ(std::vector<int>(states.end() - static_cast<long>(expected.size()), states.end()), expected);
    EXPECT_FLOAT_EQ(engine->GetLastValue(), 2.5e-3f);
    // The sensor took every configuration line without an error.
    EXPECT_TRUE(view.ErrorQueue().empty());
    EXPECT_EQ(sensor->Setting(3, 19), 4.0);  // resolution
    EXPECT_EQ(sensor->Setting(3, 9), 5e7);   // frequency
    EXPECT_EQ(engine->WithSettings([](CZulMeasState& s) { return s.GetMaxPower(); }),
              sensor->Identity().maxPowerW);

    // Readings follow the input, with the sensor's noise.
    SimReading reading;
    reading.powerW = 1e-6;
    reading.noiseW = 1e-8;
    sensor->SetReading(reading);
    // The tolerance is 10 % of 1e-6 W, well above the 1e-8 W noise.
    ASSERT_TRUE(RunUntil([&] { return std::fabs(engine->GetLastValue() - 1e-6f) < 1e-7f; }));
    const float first = engine->GetLastValue();
    // Waiting for a different value shows that a later reading arrived and that the display keeps
    // following the sensor.
    ASSERT_TRUE(RunUntil([&] { return engine->GetLastValue() != first; }));
    EXPECT_NEAR(engine->GetLastValue(), 1e-6, 1e-7);
    // The sensor's name is shown as the USB product and serial joined by two spaces.
    EXPECT_EQ(view.SensorNames().back(), usb->GetProduct() + "  " + usb->GetSerial());
}

// With one reply withheld, the dialogue must first show "No sensor" in the restart state, then
// reach measuring again with the new power.
TEST_F(SimulatedSensor, LostReplyRestartsAfterSilence) {
    ASSERT_TRUE(RunUntil([&] { return engine->GetLastValue() != 0.0f; }));
    SimReading reading;
    reading.powerW = 4e-3;
    reading.missingReplies = 1;
    sensor->SetReading(reading);
    ASSERT_TRUE(
        RunUntil([&] { return !view.ValueTexts().empty() && view.ValueTexts().back() == "No sensor"; }));
    EXPECT_EQ(engine->GetState(), E::kRestart);
    ASSERT_TRUE(RunUntil([&] { return engine->GetLastValue() == 4e-3f; }));
    EXPECT_EQ(engine->GetState(), E::kMeasuring);
}

// The fault makes the sensor answer the zeroing command with error 140. The dialogue must show the
// calibration message and queue that error.
TEST_F(SimulatedSensor, ZeroingFailureIsReported) {
    ASSERT_TRUE(RunUntil([&] { return engine->GetState() == E::kMeasuring; }));
    SimFaults faults;
    faults.commandErrors["cal:zero:auto"] = 140;
    sensor->SetFaults(faults);
    engine->Zero();
    ASSERT_TRUE(RunUntil([&] { return !view.ErrorBoxes().empty(); }));
    EXPECT_EQ(view.ErrorBoxes().front(),
              "Error during calibration.\nPlease disconnect any signal source from the sensor input and try "
              "again.");
    EXPECT_EQ(view.ErrorQueue(), std::vector<int>{140});
    const auto lines = Commands();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "cal:zero:auto once"), lines.end());
    // The measurement goes on.
    const float before = engine->GetLastValue();
    // Doubling the input and waiting for the exact doubled value shows that readings still arrive
    // after the failed zeroing.
    sensor->SetInputPower(before * 2);
    ASSERT_TRUE(RunUntil([&] { return engine->GetLastValue() == before * 2; }));
}

// Each action is followed by a wait for measuring, so the lines of one action have reached the
// sensor before the next action starts.
TEST_F(SimulatedSensor, SensorTakesEveryLineOfTheUserActions) {
    ASSERT_TRUE(RunUntil([&] { return engine->GetState() == E::kMeasuring; }));
    const std::vector<std::function<void()>> actions = {
        [&] { engine->ToggleOffsetCorrection(); }, [&] { engine->ToggleManualAveraging(); },
        [&] { engine->OnCountEdited("8"); },       [&] { engine->Apply(); },
        [&] { engine->SetResolution(2); },         [&] { engine->ReadSensorStatus(); },
    };
    for (const auto& action : actions) {
        action();
        ASSERT_TRUE(RunUntil([&] { return engine->GetState() == E::kMeasuring; }));
    }
    EXPECT_TRUE(view.ErrorQueue().empty());
    EXPECT_EQ(sensor->Setting(3, 7), 0.0);   // offset correction off
    EXPECT_EQ(sensor->Setting(3, 2), 0.0);   // manual averaging
    EXPECT_EQ(sensor->Setting(3, 1), 8.0);   // its count
    EXPECT_EQ(sensor->Setting(3, 19), 2.0);  // resolution

    // A value below the sensor's range is refused, reported and read back.
    engine->OnFrequencyEdited("0.0001");
    engine->Apply();
    ASSERT_TRUE(RunUntil([&] { return !view.ErrorBoxes().empty(); }));
    EXPECT_EQ(view.ErrorBoxes().front(), "Value is smaller than limit !");
    ASSERT_TRUE(RunUntil([&] { return engine->GetState() == E::kMeasuring; }));
    EXPECT_EQ(engine->GetFrequencyText(), "50");  // the sensor's own value
    EXPECT_EQ(view.ErrorQueue(), std::vector<int>{130});
}

}  // namespace
}  // namespace lumetratest
