// The calibration data transfer end to end on the simulated sensor: read the
// calibration data, write a file back, read the target descriptor.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CUsbLayer.h"
#include "calibration_test_support.h"
#include "simsensor/SimUsbBus.h"

namespace {

using namespace transfertest;

// Polls a condition that the link's threads make true; gives up after 10 s.
template <typename Condition>
bool Eventually(Condition condition) {
    // The deadline is fixed once before the loop, so a condition that never holds returns false
    // after 10 s instead of hanging the test; each caller wraps this in ASSERT_TRUE, which turns a
    // stuck link into a test failure.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        // The 1 ms sleep between checks keeps the loop from spinning while the link's threads
        // deliver data.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Wires a real CUsbLayer to a simulated bus that holds one sensor, so commands and replies pass
// through the whole USB path rather than a fake link.
struct SimCalibrationFixture : ::testing::Test {
    TempFolder folder;
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    // The fixture keeps the flash so the test can compare what was read or written with what the
    // sensor holds; its contents live in a file in the temp folder.
    std::shared_ptr<SimFlash> flash = std::make_shared<SimFlash>(folder / "flash");
    std::shared_ptr<SimSensor> sensor;
    FakeWindow window;
    FakeView view;
    RecordingBox own, console;
    std::unique_ptr<CUsbLayer> usb;
    std::unique_ptr<CUsbTransferLink> link;
    std::unique_ptr<CCalibrationTransfer> transfer;

    void SetUp() override {
        // The sensor is added and the backend set before the CUsbLayer is built, so the layer is
        // created over a bus that already carries the sensor.
        sensor = bus->AddSensor(SimIdentity(), flash);
        SetUsbBackend(bus);
        usb = std::make_unique<CUsbLayer>(&window);
        link = std::make_unique<CUsbTransferLink>(*usb);
        // The transfer keeps references to the link, window and view, so all three must outlive
        // it; TearDown resets in the reverse order.
        transfer = std::make_unique<CCalibrationTransfer>(*link, window, view);
        transfer->SetBoxes(&own, &console);
        // Descriptor reads send this code in their unlock command;
        // WrongServiceCodeSavesNoDescriptor replaces it with one the sensor refuses.
        transfer->SetServiceCode("8062");
        transfer->OnInitDialog();
    }
    void TearDown() override {
        // OnDestroy runs while the link still exists, then the transfer goes before the link it
        // refers to and the link before the layer; the global backend is cleared last so the next
        // test starts without this bus.
        transfer->OnDestroy();
        transfer.reset();
        link.reset();
        usb.reset();
        SetUsbBackend(nullptr);
    }
    // Handles replies as the window would until a message box was shown.
    void AwaitBoxes(std::size_t count) {
        // No message pump runs here, so the loop itself calls OnUsbData to handle whatever replies
        // the link's threads have queued by then.
        ASSERT_TRUE(Eventually([&] {
            transfer->OnUsbData();
            // Both boxes are counted because a result can be reported in either one.
            return own.shown.size() + console.shown.size() >= count;
        }));
    }
    void SendAllPieces() {
        // Each OnTimer call sends the next piece of the file; the loop ends once IsSending is
        // false, after the last piece has gone out.
        ASSERT_TRUE(Eventually([&] {
            transfer->OnTimer(CCalibrationTransfer::kSendTimer);
            return !transfer->IsSending();
        }));
    }
};

TEST_F(SimCalibrationFixture, ReadWriteBackAndDescriptor) {
    // Copied before any transfer, so the read can be compared with the flash as it was at the
    // start.
    const Bytes original = flash->calibrationData;
    ASSERT_FALSE(original.empty());

    ASSERT_TRUE(transfer->ReadCalibrationData(folder / "read.bin"));
    AwaitBoxes(1);
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Operation successful !"});
    EXPECT_EQ(ReadBytes(folder / "read.bin"), original);

    // A changed data set written back arrives whole in the sensor's flash.
    Bytes changed = original;
    // Flipping every bit of byte 40 makes a data set that differs from the original in exactly one
    // byte.
    changed[40] ^= 0xFF;
    WriteBytes(folder / "changed.bin", changed);
    // Cleared so AwaitBoxes(1) waits for the write's own box and does not count the box left over
    // from the read.
    own.shown.clear();
    ASSERT_TRUE(transfer->WriteCalibrationData(folder / "changed.bin"));
    // The sensor answers only after the last piece, so all pieces are sent before the test waits
    // for the box.
    SendAllPieces();
    AwaitBoxes(1);
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Operation successful !"});
    // A fresh SimFlash reloads the flash file, so the check covers what was persisted and not only
    // the sensor's copy in memory.
    SimFlash stored(folder / "flash");
    stored.Load();
    EXPECT_EQ(stored.calibrationData, changed);

    own.shown.clear();
    ASSERT_TRUE(transfer->ReadTargetDescriptor(folder / "tdes.bin"));
    AwaitBoxes(1);
    // The success box can appear before all three results (unlock, query, re-lock) have been
    // counted, so the test also waits until all three have arrived.
    ASSERT_TRUE(Eventually([&] {
        transfer->OnUsbData();
        return transfer->GetResultCount() == 3;
    }));
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Operation successful !"});
    EXPECT_EQ(ReadBytes(folder / "tdes.bin"), flash->targetDescriptor);
}

TEST_F(SimCalibrationFixture, WrongServiceCodeSavesNoDescriptor) {
    // This replaces the code set in SetUp; the unlock sent with it fails, and the descriptor query
    // fails after it.
    transfer->SetServiceCode("1234");
    ASSERT_TRUE(transfer->ReadTargetDescriptor(folder / "tdes.bin"));
    ASSERT_TRUE(Eventually([&] {
        transfer->OnUsbData();
        return transfer->GetResultCount() == 3;
    }));
    // The test waited for all three results, so the missing file means nothing was saved at all,
    // not merely that saving had not happened yet.
    EXPECT_FALSE(std::filesystem::exists(folder / "tdes.bin"));
    ASSERT_EQ(own.shown.size(), 2u);  // the unlock and the descriptor query failed
    EXPECT_EQ(own.shown[0].caption, "Error");
}

}  // namespace
