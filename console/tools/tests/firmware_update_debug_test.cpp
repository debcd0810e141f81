// The USB debug window's commands: descriptor and configuration dumps,
// driver information, single vendor requests, over a simulated sensor.
#include <gmock/gmock.h>

#include "CFormat.h"
#include "update/DebugCommands.h"
#include "firmware_update_support.h"

namespace updatetest {
namespace {

using ::testing::HasSubstr;

// Runs the debug commands over a real CUsbLayer on a simulated bus; the window queues posted
// messages so the test can read them back.
struct DebugWindow : ::testing::Test {
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    // The window reads time from the simulated clock rather than from wall time.
    QueueWindow window{[this] { return clock->NowMs(); }};
    RecordingBox box;
    // Gathers the text the commands write to the output pane through the callback passed at
    // construction.
    std::string pane;
    std::unique_ptr<CUsbLayer> link;
    std::unique_ptr<CDebugCommands> commands;

    void SetUp() override {
        SetUsbBackend(bus);
        link = std::make_unique<CUsbLayer>(&window);
        // The link posts its log text to the window as WM_USB_LOG messages; Logged drains them.
        link->SetLogWindow(&window);
        commands = std::make_unique<CDebugCommands>(
            *link, &window, [this](const std::string& t) { pane += t; }, &box);
    }
    void TearDown() override {
        // The commands are destroyed before the link they refer to, and the backend is cleared
        // last.
        commands.reset();
        link.reset();
        SetUsbBackend(nullptr);
    }
    // Opens the sensor and stops the link's pipe threads: from here on only
    // this thread writes to the log, so what a command logs can be compared
    // exactly (a reader that sees its pipe fail would report it at any time).
    void OpenQuiet() {
        // Initialize returns 1 when it finds the sensor; with no sensor it returns -1.
        ASSERT_EQ(link->Initialize(&window, false), 1);
        link->StopPipes();
        // Drains what opening logged, so the next call to Logged returns only the command's own
        // output.
        Logged();
    }
    // What the link logged since the last call, as the window's pane shows it.
    std::string Logged() {
        std::string text;
        // Take empties the queue; messages other than WM_USB_LOG are dropped, and each log
        // message's lParam is traded for its text.
        for (const auto& m : window.Take())
            if (m.id == WM_USB_LOG) text += link->TakeMessageText(m.lParam);
        return text;
    }
};

TEST_F(DebugWindow, ConfigurationDescriptorIsDumpedDescriptorByDescriptor) {
    bus->AddSensor();
    OpenQuiet();
    ASSERT_TRUE(commands->Execute(DebugCommand::kConfigurationDescriptor));
    const char* endpoint =
        "\r\nEndpoint Descriptor:\r\n"
        "bLength            :   07\r\n"
        "bDescriptorType    : 0x05\r\n"
        "bEndpointAddress   : 0x%02X\r\n"
        "bmAttributes       : 0x02\r\n"
        "wMaxPacketSize     :   0064\r\n"
        "bInterval          :   00\r\n";
    // wTotalLength 32 is the configuration (9), the interface (9) and two endpoints (7 each).
    const std::string expected = std::string(
                                     "\r\nConfiguration Descriptor:\r\n"
                                     "bLength            :   09\r\n"
                                     "bDescriptorType    : 0x02\r\n"
                                     "wTotalLength       :   0032\r\n"
                                     "bNumInterfaces     :   01\r\n"
                                     "bConfigurationValue:   01\r\n"
                                     "iConfiguration     :   00\r\n"
                                     "bmAttributes       : 0x80\r\n"
                                     "MaxPower           :   32\r\n"
                                     "\r\nInterface Descriptor:\r\n"
                                     "bLength            :   09\r\n"
                                     "bDescriptorType    : 0x04\r\n"
                                     "bInterfaceNumber   :   00\r\n"
                                     "bAlternateSetting  :   00\r\n"
                                     "bNumEndpoints      :   02\r\n"
                                     "bInterfaceClass    : 0xFF\r\n"
                                     "bInterfaceSubClass : 0x00\r\n"
                                     "bInterfaceProtocol : 0x00\r\n"
                                     "iInterface         :   00\r\n") +
                                 FormatC(endpoint, 0x81) + FormatC(endpoint, 0x02);
    EXPECT_EQ(Logged(), expected);
    EXPECT_TRUE(box.All().empty());
}

TEST_F(DebugWindow, OddDescriptorsAreShownAsHexAndTheWalkGoesOn) {
    const std::uint8_t block[] = {4, 0x99, 0xAA, 0x41,                          // unknown type
                                  9, 5,    0x83, 3,    0x10, 0, 5, 0x7E, 0x21,  // endpoint two bytes too long
                                  4, 3,    'O',  0,                             // string "O"
                                  0, 1,    2};                                  // length 0: the rest as hex
    // The walk steps on by each descriptor's length: 4, 9, then 4 bytes; the length 0 that follows
    // cannot advance it, so the last 3 bytes are dumped as hex.
    commands->DumpDescriptors(block, sizeof block);
    // The endpoint's length of 9 is two bytes more than the 7 shown, so the extra 7E 21 follow as
    // hex; max packet 0x0010 is printed as 0016.
    EXPECT_EQ(Logged(),
              "\r\nUnknown Descriptor:\r\n"
              "Descriptor length:   04\r\n"
              "Descriptor Type:   0x99\r\n"
              "0000: 04 99 AA 41  ...A\r\n"
              "\r\nEndpoint Descriptor:\r\n"
              "bLength            :   09\r\n"
              "bDescriptorType    : 0x05\r\n"
              "bEndpointAddress   : 0x83\r\n"
              "bmAttributes       : 0x03\r\n"
              "wMaxPacketSize     :   0016\r\n"
              "bInterval          :   05\r\n"
              "Descriptor size is to large!\r\n"
              "0000: 7E 21 ~!\r\n"
              "\r\nString Descriptor:\r\n"
              "bLength            :   04\r\n"
              "bDescriptorType    : 0x03\r\n"
              "DescriptorContents :   O\r\n"
              "0000: 00 01 02 ...\r\n");
}

TEST_F(DebugWindow, WithoutASensorTheConfigurationDescriptorIsRefused) {
    // With no sensor on the bus the link does not open, so the command has no device to ask.
    ASSERT_EQ(link->Initialize(&window, false), -1);
    commands->Execute(DebugCommand::kConfigurationDescriptor);
    const auto shown = box.All();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "No Device found !");
    EXPECT_EQ(shown[0].caption, "Error");
    EXPECT_EQ(shown[0].icon, MbIcon::Stop);
}

TEST_F(DebugWindow, DriverInfoAndConfigurationInformation) {
    bus->AddSensor();
    OpenQuiet();
    commands->Execute(DebugCommand::kDriverInfo);
    EXPECT_EQ(Logged(),
              "\r\nAPI    Version:      1.41\r\nDriver Version:      1.00\r\n"
              "Driver Build Number: 1\r\nFlags:               0000\r\n");
    commands->Execute(DebugCommand::kPipeInfo);
    const std::string info = Logged();
    EXPECT_THAT(info, HasSubstr("Configuration Information:\r\n\r\nNbOfInterfaces      :   01\r\n\r\n"
                                "Interface 0 Information:   \r\nInterfaceNumber     :   00\r\n"));
    EXPECT_THAT(info, HasSubstr("\r\n\r\nNbOfPipes           :   02\r\n"));
    EXPECT_THAT(info, HasSubstr("\r\nPipe 1 Information:   \r\nMaximumPacketSize   :   0064\r\n"
                                "EndpointAddress     : 0x02\r\n"));
    EXPECT_THAT(info, HasSubstr("MaximumTransferSize :   4096\r\nPipeType            : 0x02\r\n"));
}

TEST_F(DebugWindow, SingleRequestsReachTheSensorAndTheirRepliesThePane) {
    auto sensor = bus->AddSensor();
    ASSERT_EQ(link->Initialize(&window, false), 1);
    commands->Execute(DebugCommand::kHardwareVersion);
    EXPECT_EQ(
        pane,
        "HW version    : 1.02\r\nHW variant    : A\r\nHW sub variant: 0\r\nDevice Name   : ZUL-Sensor\r\n");

    // The boot loader's requests: switch, then ask for the status words.
    commands->Execute(DebugCommand::kStartBootLoader);
    // After 300 ms of simulated time the bus has queued WM_DEVICECHANGE messages; they are passed
    // to the link as the window procedure would pass them.
    clock->Advance(300);
    for (const auto& m : window.Take())
        if (m.id == WM_DEVICECHANGE)
            link->OnDeviceChange(static_cast<unsigned>(m.wParam), static_cast<std::uintptr_t>(m.lParam), -1);
    ASSERT_EQ(sensor->CurrentMode(), SimSensor::Mode::BootLoader);
    pane.clear();
    // The four status requests each append one line of eight status bytes to the pane.
    for (int id : {DebugCommand::kDownloadStatus, DebugCommand::kChecksumStatus, DebugCommand::kEraseStatus,
                   DebugCommand::kProgressStatus})
        commands->Execute(id);
    // Nothing was announced or sent: the download is complete at 0 bytes, but
    // the register of no bytes (0xFFFFFFFF) is not the announced checksum 0.
    EXPECT_EQ(pane,
              "Download finished ?: 01, 00, 00, 00, 00, 00, 00, 00, \r\n"
              "Checksum OK ?: 02, 00, 00, 00, 00, 00, 00, 00, \r\n"
              "Manif.status 1 ?: 00, 00, 00, 00, 00, 00, 00, 00, \r\n"
              "Manif.status 3 ?: 00, 00, 00, 00, 00, 00, 00, 00, \r\n");
    commands->Execute(DebugCommand::kResetAll);
    commands->Execute(DebugCommand::kDeviceClear);
    std::vector<std::string> sent;
    // Only control-out requests are collected, formatted as request.index=value; the run so far
    // sends exactly these three.
    for (const auto& e : sensor->Transcript().Entries())
        if (e.kind == SimTranscriptEntry::ControlOut)
            sent.push_back(FormatC("%u.%u=%u", e.request, e.index, e.value));
    EXPECT_EQ(sent, (std::vector<std::string>{"0.1=0", "1.0=0", "8.0=0"}));
}

TEST_F(DebugWindow, SecondDeviceResetIsRefused) {
    bus->AddSensor();
    OpenQuiet();
    commands->Execute(DebugCommand::kResetDevice);
    // The first reset succeeds and logs nothing.
    EXPECT_EQ(Logged(), "");
    commands->Execute(DebugCommand::kResetDevice);
    EXPECT_EQ(Logged(), "Device already reset !\r\n");
}

TEST_F(DebugWindow, ScanWithoutSensorsSaysSo) {
    // No sensor was added and the link was never opened before the scan.
    commands->Execute(DebugCommand::kScan);
    const std::string log = Logged();
    EXPECT_THAT(log, HasSubstr("Scanning for attached USB devices:\r\n"));
    EXPECT_THAT(log, HasSubstr("There are no USB devices attached to the driver.\r\n"));
}

}  // namespace
}  // namespace updatetest
