// The libusb backend end to end: the console's link drives a simulated
// sensor that sits behind an emulated usbdevfs, as it drives a real one.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "UsbDevfsBridge.h"
#include "link_support.h"
#include "usbio/LibUsbBackend.h"

namespace {
using namespace linktest;

// Member initializers run before SetUp and in declaration order, so the clock exists before the
// bus and the bus before the sensor; the sensor is therefore on the simulated bus before SetUp
// hands it to the bridge.
struct DevfsFixture : ::testing::Test {
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimSensor> sensor = bus->AddSensor();
    // Created only in SetUp after the umockdev check, so it stays null in a skipped test and
    // TearDown's reset is then a no-op.
    std::unique_ptr<UsbDevfsBridge> bridge;
    RecordingWindow window;
    RecordingCallback callback;
    // Built last in SetUp, after the libusb backend is installed, so the link scans through that
    // backend; TearDown drops it first.
    std::unique_ptr<CUsbLayer> link;

    void SetUp() override {
        // Without umockdev's preload there is no emulated usbdevfs to open, so the test is skipped
        // rather than failed.
        if (!UsbDevfsBridge::Available()) GTEST_SKIP() << "needs umockdev-wrapper";
        bridge = std::make_unique<UsbDevfsBridge>(sensor);
        UsbStatus status = USBIO_ERR_FAILED;
        // The status is preset so the assertion message always has a value to print when no
        // backend comes back.
        auto backend = CreateLibUsbBackend(LibUsbConfig(), status);
        ASSERT_TRUE(backend) << UsbStatusText(status);
        SetUsbBackend(backend);
        link = std::make_unique<CUsbLayer>(&window);
    }
    void TearDown() override {
        // The teardown is the reverse of SetUp: the link lets go of the device while the backend
        // is still installed, and the bridge, which owns the emulated device, goes last.
        link.reset();
        SetUsbBackend(nullptr);
        bridge.reset();
    }
    void OpenWithCallback() {
        link->SetCallback(&callback);
        // With the one sensor on the bus Initialize yields 1; AccessDeniedIsReported shows it
        // yields -1 when the device cannot be opened.
        ASSERT_EQ(link->Initialize(&window, false), 1);
    }
    // Waits for the next device change the backend reports and hands it to the link.
    void DeliverDeviceChange(std::uint32_t event) {
        // The backend posts device changes to the recording window as WM_DEVICECHANGE messages
        // from its own thread, so the test waits until one shows up.
        ASSERT_TRUE(Eventually([&] { return !window.Of(WM_DEVICECHANGE).empty(); }));
        const auto changes = window.Of(WM_DEVICECHANGE);
        // Clearing means the next call waits for a fresh message; exactly one change per call is
        // required, so a doubled or merged uevent fails here.
        window.Clear();
        ASSERT_EQ(changes.size(), 1u);
        ASSERT_EQ(changes[0].wParam, event);
        // The link learns of the change only when the test forwards the message, as a window
        // procedure would, with lParam passed through unchanged.
        link->OnDeviceChange(event, static_cast<std::uintptr_t>(changes[0].lParam), -1);
    }
    std::vector<IO_BLOCK> Blocks() {
        // The link's reader thread appends blocks to the callback, so they are copied out under
        // the callback's mutex.
        std::lock_guard<std::mutex> lock(callback.mutex);
        return callback.blocks;
    }
};

TEST_F(DevfsFixture, ScanOpenAndConfigure) {
    OpenWithCallback();
    ASSERT_EQ(link->GetDeviceCount(), 1);
    // The path the link opened is the usbfs node in the test bed, the same one the bridge reports.
    EXPECT_EQ(link->GetKitDevice().GetDevicePathName(), bridge->DeviceNode());
    EXPECT_EQ(link->GetManufacturer(), "Velto&Marrune");
    EXPECT_EQ(link->GetProduct(), "ZUL 6G Power Sensor");
    EXPECT_EQ(link->GetSerial(), "100001");
    EXPECT_EQ(link->GetDeviceDescriptor().idVendor, 0x1BC7);
    EXPECT_EQ(link->GetDeviceDescriptor().idProduct, 0x0010);
    EXPECT_TRUE(link->IsConfigured());
    EXPECT_EQ(link->GetConfigurationDescriptor().bNumInterfaces, 1);
    EXPECT_EQ(link->QueryDeviceMode(), CUsbLayer::kModeApplication);
    EXPECT_TRUE(link->IsReading());
    // Configuring through usbfs ioctls selected exactly one interface in the sensor's current
    // enumeration.
    EXPECT_EQ(sensor->ConfiguredInterfaces(sensor->Generation()).size(), 1u);
    EXPECT_TRUE(callback.Errors().empty());
}

TEST_F(DevfsFixture, VendorRequestEachWay) {
    OpenWithCallback();
    std::uint8_t reply[10] = {};
    ASSERT_TRUE(link->VendorInRequest(reply, sizeof reply, 6, 5));
    // The ten reply bytes are compared as raw bytes; the sensor sends no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), 10), "ZUL-Sensor");
    std::uint8_t masks[8] = {};
    ASSERT_TRUE(link->VendorInRequest(masks, sizeof masks, 6, 1));
    EXPECT_EQ(masks[0], 1);
    sensor->Transcript().Clear();
    ASSERT_TRUE(link->VendorOutRequest(8, 0, 0));  // device clear
    const auto out = sensor->Transcript().Entries(SimTranscriptEntry::ControlOut);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].request, 8);
    EXPECT_EQ(out[0].status, USBIO_ERR_SUCCESS);

    // A stalled control transfer makes the request return false and yields exactly one error line
    // through the callback.
    EXPECT_FALSE(link->VendorInRequest(reply, 8, 5, 1));  // a boot-loader request stalls
    EXPECT_EQ(
        callback.Errors(),
        std::vector<std::string>{"Error in sending vendor in request; The device stalled the request.\r\n"});
}

TEST_F(DevfsFixture, ScpiLineAndItsReplyBlocks) {
    OpenWithCallback();
    ASSERT_TRUE(link->SendCommand("sens:aver:coun?"));
    ASSERT_TRUE(Eventually([&] { return Blocks().size() == 2; }));
    EXPECT_EQ(Blocks()[0].Type(), 'N');
    EXPECT_EQ(Blocks()[0].I32(4), 16);
    EXPECT_EQ(Blocks()[1].Type(), 'R');
    EXPECT_EQ(Blocks()[1].Error(), 0);
    // A reply of a whole packet (four blocks) and one cut into short packets.
    ASSERT_TRUE(link->SendCommand("*rst\n*rst\n*rst\n*rst"));
    // Four commands in one line add four 'R' blocks to the earlier two, six in all.
    ASSERT_TRUE(Eventually([&] { return Blocks().size() == 6; }));
    SimTiming timing;
    timing.inPacketSize = 16;
    // With 16-byte IN packets each read ends early on a short packet, so the link must put the
    // reply blocks together from several reads.
    sensor->SetTiming(timing);
    ASSERT_TRUE(link->SendCommand("*rst\n*rst"));
    ASSERT_TRUE(Eventually([&] { return Blocks().size() == 8; }));
    // Indices 2 to 7 are the six reply blocks of the two later SendCommand calls (4 + 2).
    for (std::size_t i = 2; i < 8; ++i) EXPECT_EQ(Blocks()[i].Type(), 'R') << i;
    // The transcript keeps every bulk OUT byte in order, so the first command starts at offset 0.
    EXPECT_EQ(sensor->Transcript().BulkOutText().find("sens:aver:coun?"), 0u);
    EXPECT_TRUE(callback.Errors().empty());
}

TEST_F(DevfsFixture, BootLoaderReEnumerationAndBack) {
    OpenWithCallback();
    const std::string applicationNode = bridge->DeviceNode();
    // Starting the boot loader makes the sensor leave the bus, so a missing answer is tolerated
    // here and cancelled transfers during the removal after it; the final Errors check shows
    // neither was reported.
    link->SetToleratedError(kTolerateNotResponding);
    // The pipes are stopped first so no reader thread still has a transfer pending when the device
    // goes away.
    link->StopPipes();
    ASSERT_TRUE(link->StartBootLoader());
    link->SetToleratedError(kTolerateCancel);
    DeliverDeviceChange(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_NE(callback.Log().find("USB device " + applicationNode + " removed.\r\n"), std::string::npos);

    // The sensor re-enumerates only after the simulated clock moves on; 200 is enough for the
    // arrival awaited next.
    clock->Advance(200);
    DeliverDeviceChange(DBT_DEVICEARRIVAL);
    // Each enumeration gets a new usbfs node, so the boot loader is not at the application's node.
    EXPECT_NE(bridge->DeviceNode(), applicationNode);
    EXPECT_EQ(link->GetDeviceDescriptor().idProduct, 0x0011);
    EXPECT_EQ(link->QueryDeviceMode(), CUsbLayer::kModeBootLoader);

    link->SetToleratedError(kTolerateNotResponding);
    // In boot loader mode this request sends the sensor back to the application, again as a
    // removal followed by an arrival.
    ASSERT_TRUE(link->VendorOutRequest(1, 0, 0));
    DeliverDeviceChange(DBT_DEVICEREMOVECOMPLETE);
    clock->Advance(200);
    DeliverDeviceChange(DBT_DEVICEARRIVAL);
    link->SetToleratedError(0);
    EXPECT_EQ(link->GetDeviceDescriptor().idProduct, 0x0010);
    EXPECT_EQ(link->QueryDeviceMode(), CUsbLayer::kModeApplication);
    // After the arrival the link is opened again explicitly before its reader runs.
    EXPECT_TRUE(link->Open(-1));
    EXPECT_TRUE(link->IsReading());
    // Construction counts 1, the boot loader arrival 2 and the application arrival 3.
    EXPECT_EQ(bridge->Enumerations(), 3);
    EXPECT_TRUE(callback.Errors().empty());
}

TEST_F(DevfsFixture, ResetKeepsTheSensorUsable) {
    OpenWithCallback();
    // The pipes are stopped before the reset and the link is reopened after it; a complete reply
    // then shows the sensor still answers.
    link->StopPipes();
    ASSERT_TRUE(link->ResetDevice());
    ASSERT_TRUE(link->Open(-1));
    ASSERT_TRUE(link->SendCommand("sens:aver:coun?"));
    ASSERT_TRUE(Eventually([&] { return Blocks().size() == 2; }));
    EXPECT_EQ(Blocks()[1].Type(), 'R');
    EXPECT_TRUE(callback.Errors().empty());
}

// The boot loader, ready for a payload of `size` bytes through the file writer.
struct StreamFixture : DevfsFixture {
    // Named with the process id so parallel test processes do not share a file; it stays empty if
    // SetUp returns early, which TearDown checks.
    std::filesystem::path image;
    void SetUp() override {
        DevfsFixture::SetUp();
        // When the base SetUp skipped or failed, no link exists, so no image is written.
        if (IsSkipped() || HasFatalFailure()) return;
        image =
            std::filesystem::temp_directory_path() / ("devfs-image-" + std::to_string(::getpid()) + ".bin");
        std::ofstream out(image, std::ios::binary);
        // The file holds 236 bytes more than the 200000 announced to the boot loader; i * 7
        // truncated to char gives a varying pattern, so misplaced bytes would not match.
        for (int i = 0; i < 236 + 200000; ++i) out.put(static_cast<char>(i * 7));
    }
    void TearDown() override {
        DevfsFixture::TearDown();
        // The base teardown runs first, so the link and its writer are gone before the file is
        // removed.
        if (!image.empty()) std::filesystem::remove(image);
    }
    void IntoBootLoader() {
        OpenWithCallback();
        link->SetToleratedError(kTolerateNotResponding);
        link->StopPipes();
        ASSERT_TRUE(link->StartBootLoader());
        link->SetToleratedError(kTolerateCancel);
        DeliverDeviceChange(DBT_DEVICEREMOVECOMPLETE);
        clock->Advance(200);
        DeliverDeviceChange(DBT_DEVICEARRIVAL);
        link->SetToleratedError(0);
        ASSERT_EQ(link->QueryDeviceMode(), CUsbLayer::kModeBootLoader) << callback.Log();
        // The 200000-byte size goes over as two 16-bit halves: 200000 & 0xFFFF is 3392 and 200000
        // >> 16 is 3, and 3 × 65536 + 3392 = 200000.
        ASSERT_TRUE(link->VendorOutRequest(2, 1, 200000 & 0xFFFF));
        ASSERT_TRUE(link->VendorOutRequest(2, 2, 200000 >> 16));
        ASSERT_TRUE(link->VendorOutRequest(3, 0x40, 0));
        // The boot loader is a new enumeration, so it is configured again before the file writer
        // pipe can be bound.
        ASSERT_TRUE(link->SetConfiguration(-1));
        ASSERT_TRUE(link->BindPipe(CUsbLayer::kFileWriter));
    }
};

TEST_F(StreamFixture, WholeImageArrives) {
    IntoBootLoader();
    // The 236 passed here matches the bytes the file holds beyond the 200000 announced.
    ASSERT_TRUE(link->StartFileWrite(image.string().c_str(), 236));
    ASSERT_TRUE(Eventually([&] { return callback.writeEnds == 1; }));
    std::uint8_t status[8] = {};
    ASSERT_TRUE(link->VendorInRequest(status, 8, 4, 1));
    EXPECT_EQ(status[0], 1);  // all bytes arrived
    EXPECT_TRUE(callback.Errors().empty());
}

TEST_F(StreamFixture, UnplugDuringStreaming) {
    IntoBootLoader();
    SimFaults faults;
    // The sensor leaves the bus after 50000 payload bytes, so the writer thread ends with the
    // image unfinished.
    faults.unplugAfterPayloadBytes = 50000;
    sensor->SetFaults(faults);
    ASSERT_TRUE(link->StartFileWrite(image.string().c_str(), 236));
    ASSERT_TRUE(Eventually([&] { return callback.writeEnds == 1; }));
    // The removal is delivered only after the writer ended, and the link must then report less
    // than 100 percent and no write in progress.
    DeliverDeviceChange(DBT_DEVICEREMOVECOMPLETE);
    EXPECT_LT(link->GetWritePercent(), 100);
    EXPECT_FALSE(link->IsWriting());
    EXPECT_FALSE(sensor->IsAttached());
}

TEST_F(DevfsFixture, AbortDuringStreamingLeavesNoUrbBehind) {
    OpenWithCallback();
    ASSERT_TRUE(link->IsReading());  // a bulk IN transfer waits in the sensor
    // Closing must discard the URB waiting in the sensor; the reader thread then ends once and the
    // abort counts as no error.
    link->Close();
    EXPECT_EQ(callback.readEnds, 1);
    EXPECT_TRUE(callback.Errors().empty());  // the abort is no error
    // The next reader gets the next reply whole: no cancelled transfer ate it.
    ASSERT_TRUE(link->Open(-1));
    ASSERT_TRUE(link->SendCommand("sens:aver:coun?"));
    ASSERT_TRUE(Eventually([&] { return Blocks().size() == 2; }));
    EXPECT_EQ(Blocks()[0].Type(), 'N');
    EXPECT_EQ(Blocks()[1].Type(), 'R');
}

TEST_F(DevfsFixture, BulkTransfersOfTheBackend) {
    UsbStatus status = USBIO_ERR_FAILED;
    auto device = CurrentUsbBackend()->OpenDevice(bridge->DeviceNode(), status);
    ASSERT_TRUE(device) << UsbStatusText(status);
    // Interface 0 with alternate setting 0; the third field becomes the pipes' maximum transfer
    // size, as the layer test reads back 4096.
    ASSERT_EQ(device->SetConfiguration(0, {{0, 0, 4096}}), USBIO_ERR_SUCCESS);
    std::uint8_t buffer[64];
    std::uint32_t len = sizeof buffer;
    // Nothing to read: the time runs out, nothing moved.
    EXPECT_EQ(device->BulkTransfer(SimSensor::kInEndpoint, buffer, len, 20), USBIO_ERR_TIMEOUT);
    // On a timeout the length is set to the bytes moved, here none.
    EXPECT_EQ(len, 0u);
    // A zero-length packet out reaches the sensor as one.
    sensor->Transcript().Clear();
    len = 0;
    // A length of 0 sends a zero-length packet, which the transcript records as one entry of
    // length 0.
    EXPECT_EQ(device->BulkTransfer(SimSensor::kOutEndpoint, buffer, len, 1000), USBIO_ERR_SUCCESS);
    const auto out = sensor->Transcript().Entries(SimTranscriptEntry::BulkOut);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].length, 0u);
    // A short packet ends a read with what came.
    SimTiming timing;
    timing.inPacketSize = 16;
    sensor->SetTiming(timing);
    const std::string line = "*rst\n";
    len = static_cast<std::uint32_t>(line.size());
    std::memcpy(buffer, line.data(), line.size());
    ASSERT_EQ(device->BulkTransfer(SimSensor::kOutEndpoint, buffer, len, 1000), USBIO_ERR_SUCCESS);
    // The length is reset because each BulkTransfer overwrites it with the count actually moved.
    len = sizeof buffer;
    ASSERT_EQ(device->BulkTransfer(SimSensor::kInEndpoint, buffer, len, 1000), USBIO_ERR_SUCCESS);
    // A 64-byte read returns only the 16 bytes of the first short packet.
    EXPECT_EQ(len, 16u);
    EXPECT_EQ(buffer[0], 'R');
}

// Runs f on a thread that has no right to pass over file permissions, as a
// user without the udev rule (the tests run as root).
void WithoutPermissionOverride(const std::function<void()>& f) {
    // Capabilities belong to a thread, so dropping them on a thread of its own leaves the test's
    // other threads as they were; join keeps f's references valid until it has run.
    std::thread t([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        ASSERT_EQ(syscall(SYS_capget, &header, data), 0);
        // Only the effective set loses the two file-permission overrides; both numbers are below
        // 32, so they sit in data[0].
        data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        ASSERT_EQ(syscall(SYS_capset, &header, data), 0);  // this thread only
        f();
    });
    t.join();
}

TEST_F(DevfsFixture, AccessDeniedIsReported) {
    // Mode 0 leaves no one able to open the node unless a thread may pass over file permissions.
    bridge->SetNodeMode(0);
    link->SetCallback(&callback);
    int found = 0;
    WithoutPermissionOverride([&] { found = link->Initialize(&window, false); });
    EXPECT_EQ(found, -1);
    EXPECT_NE(callback.Log().find("Device 0 cannot be opened: Access to the device was denied (is the udev "
                                  "rule for the sensors installed?).\r\n"),
              std::string::npos)
        << callback.Log();
}

}  // namespace
