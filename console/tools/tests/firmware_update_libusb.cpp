// Firmware updates over the libusb backend: the sensor sits behind an
// emulated usbdevfs, and the update must ask and stream exactly what it does
// over the simulated backend.
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "UsbDevfsBridge.h"
#include "firmware_update_support.h"
#include "usbio/LibUsbBackend.h"

namespace updatetest {
namespace {

struct UpdateOverLibusb : UpdateFixture {
    struct Result {
        CFirmwareUpdate::Outcome outcome = CFirmwareUpdate::Outcome::None;
        std::vector<std::string> milestones;
        std::string stateText;
        std::vector<std::uint8_t> firmware;
        int enumerations = 0;  // over libusb: arrivals of the sensor on the emulated bus
    };
    std::unique_ptr<UsbDevfsBridge> bridge;

    void SetUp() override {
        if (!UsbDevfsBridge::Available()) GTEST_SKIP() << "needs umockdev-wrapper";
        UsbDevfsBridge::KeepTemporaryFolder();
        UpdateFixture::SetUp();
    }
    void TearDown() override {
        UpdateFixture::TearDown();
        bridge.reset();
    }

    int PostedDeviceChanges() const {
        int n = 0;
        for (const auto* w : {&window, &console})
            for (const auto& m : w->All()) n += m.id == WM_DEVICECHANGE;
        return n;
    }
    // libusb reports device changes from its own thread: time moves on only
    // once every change of the sensor has reached the update's windows.
    void WaitForDeviceChanges() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (PostedDeviceChanges() < bridge->Changes() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    Result Update(const std::string& file, const std::string& commandLine, bool overLibusb) {
        auto sensor = AddSensor();
        if (overLibusb) {
            bridge = std::make_unique<UsbDevfsBridge>(sensor);
            UsbStatus status = USBIO_ERR_FAILED;
            auto backend = CreateLibUsbBackend(LibUsbConfig(), status);
            EXPECT_TRUE(backend) << UsbStatusText(status);
            SetUsbBackend(backend);
            afterAdvance = [this] { WaitForDeviceChanges(); };
        } else {
            SetUsbBackend(bus);
        }
        Open(commandLine);
        StartWith(file);
        EXPECT_TRUE(RunToEnd(120000));
        RunFor(8000);  // the sensor's return
        Result r{update->GetOutcome(), Milestones(sensor), update->GetStateText(), sensor->Flash()->firmware,
                 bridge ? bridge->Enumerations() : 0};
        update.reset();
        link.reset();
        SetUsbBackend(nullptr);
        afterAdvance = nullptr;
        bridge.reset();
        return r;
    }
    // The same update over libusb and then over the simulated backend, each
    // on a sensor of its own.
    void Compare(const std::string& file, const std::string& commandLine, const std::string& finalImage,
                 int images) {
        const Result real = Update(file, commandLine, true);
        bus = std::make_shared<SimUsbBus>(clock);
        const Result simulated = Update(file, commandLine, false);
        EXPECT_EQ(real.outcome, CFirmwareUpdate::Outcome::Success);
        EXPECT_EQ(simulated.outcome, CFirmwareUpdate::Outcome::Success);
        EXPECT_EQ(real.enumerations, 1 + 2 * images);  // into the boot loader and back, per image
        EXPECT_GE(real.milestones.size(), 20u * static_cast<std::size_t>(images));
        EXPECT_EQ(real.milestones, simulated.milestones);
        EXPECT_EQ(real.stateText, simulated.stateText);
        EXPECT_EQ(real.firmware, Payload(finalImage));
    }
};

TEST_F(UpdateOverLibusb, PlainImageAsOverTheSimulatedBackend) { Compare("sample.zul", "", "sample.zul", 1); }

TEST_F(UpdateOverLibusb, ContainerAsOverTheSimulatedBackend) {
    Compare("container3.zul", "", "part3.zul", 3);
}

}  // namespace
}  // namespace updatetest
