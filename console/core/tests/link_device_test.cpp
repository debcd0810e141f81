// The link's device side over the simulated bus: scan and choice, opening
// and configuring, vendor requests, device changes and error reports.
#include <cstring>

#include "link_support.h"

namespace {
using namespace linktest;

// A new link, before Initialize, numbers its four interface entries 0 to 3 and marks none in use;
// with no sensor Initialize answers -1 and no device is current.
TEST_F(LinkFixture, NoSensorAttached) {
    // Before any configuration is read each interface entry holds its position.
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(link->GetInterfaceTable()[i].interfaceNumber, i);
        EXPECT_FALSE(link->GetInterfaceTable()[i].inUse);
    }
    sensor->Unplug();
    link->SetLogWindow(&window);
    EXPECT_EQ(link->Initialize(&window, false), -1);
    EXPECT_EQ(link->GetCurrentDeviceNumber(), -1);
    EXPECT_FALSE(link->HasDevice());
    // Each log line travels as its own copy.
    std::string log;
    for (const auto& m : window.Of(WM_USB_LOG)) log += link->TakeMessageText(m.lParam);
    EXPECT_EQ(log, "Scanning for new devices ...\r\nThere are no USB devices attached to the driver.\r\n");
    // A message's text can be taken once: taking the first log message again returns an empty
    // string.
    EXPECT_EQ(link->TakeMessageText(window.Of(WM_USB_LOG).front().lParam), "");
}

// A bus that lists one sensor the user may not open.
class DeniedBackend : public IUsbBackend {
public:
    std::string Name() const override { return "denied"; }
    std::vector<std::string> EnumerateSensors() override { return {"/dev/bus/usb/001/007"}; }
    // Opening always fails with access denied, so the scan lists one path but ends with no usable
    // device.
    std::shared_ptr<IUsbDevice> OpenDevice(const std::string&, UsbStatus& status) override {
        status = USBIO_ERR_ACCESS_DENIED;
        return nullptr;
    }
    UsbDriverVersion DriverVersion() const override { return {}; }
    int Subscribe(EventHandler) override { return 1; }
    void Unsubscribe(int) override {}
};

TEST_F(LinkFixture, AListedSensorThatCannotBeOpenedIsNamedInTheLog) {
    SetUsbBackend(std::make_shared<DeniedBackend>());
    link->SetCallback(&callback);
    EXPECT_EQ(link->Initialize(&window, false), -1);
    EXPECT_NE(
        callback.Log().find("Device 0 cannot be opened: " + CUsbLayer::GetErrorText(USBIO_ERR_ACCESS_DENIED) +
                            "\r\nThere are no USB devices attached to the driver.\r\n"),
        std::string::npos)
        << callback.Log();
    // Running off the end of the list is not mentioned.
    SetUsbBackend(bus);
    sensor->Unplug();
    EXPECT_EQ(link->Initialize(&window, false), -1);
    // Searches only after the first no-devices line, that is in the second run, where the bus is
    // empty and no open failure may be logged.
    EXPECT_EQ(callback.Log().find("Device 0 cannot be opened", callback.Log().find("no USB devices") + 1),
              std::string::npos);
}

TEST_F(LinkFixture, WhenLibusbCannotStartTheLogSaysWhy) {
    // The automatic backend choice calls this starter to start libusb; here it reports no memory
    // and returns no backend.
    SetUsbStackStarter([](UsbStatus& status) -> std::shared_ptr<IUsbBackend> {
        status = USBIO_ERR_NO_MEMORY;
        return nullptr;
    });
    SetUsbBackend(nullptr);  // the automatic choice, which starts libusb
    link->SetCallback(&callback);
    EXPECT_EQ(link->Initialize(&window, false), -1);
    // Reset so later tests do not get the failing starter.
    SetUsbStackStarter(nullptr);
    EXPECT_NE(callback.Log().find("Error creating device list.\r\nlibusb could not be started: " +
                                  UsbStatusText(USBIO_ERR_NO_MEMORY) + "\r\n"),
              std::string::npos)
        << callback.Log();
}

// Opening reads the descriptor strings, sets the sensor to configuration index 0 and starts the
// read thread, each step logged and none reported as an error.
TEST_F(LinkFixture, OneSensorIsFoundOpenedAndConfigured) {
    OpenWithCallback();
    EXPECT_EQ(link->GetManufacturer(), "Velto&Marrune");
    EXPECT_EQ(link->GetProduct(), "ZUL 6G Power Sensor");
    EXPECT_EQ(link->GetSerial(), "100001");
    EXPECT_EQ(link->GetDeviceDescriptor().idProduct, 0x0010);
    EXPECT_TRUE(link->IsConfigured());
    EXPECT_TRUE(link->IsReading());
    EXPECT_EQ(link->GetCurrentPipeInfo().EndpointAddress, 0x02);  // the buffered writer was bound last
    EXPECT_EQ(sensor->ConfigurationIndex(sensor->Generation()), 0);
    const std::string log = callback.Log();
    EXPECT_NE(log.find("Sensor found -> ID:0; MAN:Velto&Marrune; SN:100001; PID:ZUL 6G Power Sensor\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Read thread started\r\n"), std::string::npos);
    EXPECT_TRUE(callback.Errors().empty());

    // After Exit the link is closed, deaf to device changes and without callback.
    EXPECT_TRUE(link->Exit(true));
    // Exit(true) has ended the read thread exactly once; unplugging afterwards posts no device
    // change, and Log text no longer reaches the callback.
    EXPECT_FALSE(link->IsReading());
    EXPECT_EQ(callback.readEnds, 1);
    window.Clear();
    sensor->Unplug();
    EXPECT_TRUE(window.Of(WM_DEVICECHANGE).empty());
    const std::string logAfterExit = callback.Log();
    link->Log("not for the callback\r\n");
    EXPECT_EQ(callback.Log(), logAfterExit);
}

struct Chooser {
    // The chooser callback: data is the Chooser itself; each call is counted and makes the
    // zero-based device number in choice current, 1 being the second sensor.
    static void Pick(CUsbLayer* link, void* data) {
        auto* self = static_cast<Chooser*>(data);
        ++self->calls;
        link->SetCurrentDeviceNumber(self->choice);
    }
    int calls = 0;
    int choice = 1;
};

TEST_F(LinkFixture, TwoSensorsNeedTheChooser) {
    SimIdentity second;
    second.serial = "100002";
    bus->AddSensor(second);
    link->SetCallback(&callback);
    // Without a chooser nothing is selected.
    EXPECT_EQ(link->Initialize(&window, false), -1);
    EXPECT_EQ(link->GetDeviceCount(), 2);

    Chooser chooser;
    link->SetChooser(&Chooser::Pick, &chooser);
    // With the chooser set and asking allowed, Initialize calls it once, answers 2 and opens the
    // sensor it picked, serial 100002.
    EXPECT_EQ(link->Initialize(&window, true), 2);
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_EQ(link->GetSerial(), "100002");
    // The second sensor is configured with configuration index 0.
    auto sensors = bus->Sensors();
    EXPECT_EQ(sensors[1]->ConfigurationIndex(sensors[1]->Generation()), 0);
    EXPECT_TRUE(link->IsConfigured());
    EXPECT_TRUE(callback.Errors().empty());

    // Without asking the user the chooser stays shut and the choice stays.
    EXPECT_EQ(link->Scan(false), 2);
    EXPECT_EQ(chooser.calls, 1);
    EXPECT_EQ(link->GetCurrentDeviceNumber(), 1);
}

// A 120-character manufacturer name is cut to 99 characters, and of six interfaces only the first
// four go into the four-entry table and get configured on the sensor.
TEST_F(LinkFixture, LongStringsAndManyInterfacesAreCut) {
    sensor->Unplug();
    SimIdentity id;
    id.manufacturer = std::string(60, 'M') + std::string(60, 'N');
    auto wide = bus->AddSensor(id);
    SimTiming timing;
    timing.interfaceCount = 6;
    wide->SetTiming(timing);
    OpenWithCallback();
    EXPECT_EQ(link->GetManufacturer(), std::string(60, 'M') + std::string(39, 'N'));
    const auto& table = link->GetInterfaceTable();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(table[static_cast<std::size_t>(i)].inUse);
        EXPECT_EQ(table[static_cast<std::size_t>(i)].interfaceNumber, i);
    }
    EXPECT_NE(callback.Log().find("The configuration has 6 interfaces; the first 4 are used\r\n"),
              std::string::npos);
    EXPECT_EQ(wide->ConfiguredInterfaces(wide->Generation()).size(), 4u);
}

TEST_F(LinkFixture, VendorRequestsCarryTheirExactValues) {
    OpenWithCallback();
    sensor->Transcript().Clear();
    // QueryDeviceMode is a control-in of 10 bytes with request 6 and index 5, the first of the
    // four transfers expected below.
    EXPECT_EQ(link->QueryDeviceMode(), CUsbLayer::kModeApplication);
    EXPECT_TRUE(link->StartApplication());  // nothing is sent in the application
    // VendorOutRequest takes request, index, value; VendorInRequest takes buffer, length, request,
    // index, as the transcript entries show.
    EXPECT_TRUE(link->VendorOutRequest(8, 0, 0));
    std::uint8_t status[8];
    EXPECT_FALSE(link->VendorInRequest(status, 8, 4, 1));  // a boot-loader request stalls
    EXPECT_FALSE(link->VendorOutRequest(2, 0x21, 0xBEEF));
    const auto entries = sensor->Transcript().Entries();
    struct Expected {
        SimTranscriptEntry::Kind kind;
        int request, index, value;
        std::uint32_t length;
    };
    const Expected expected[] = {
        {SimTranscriptEntry::ControlIn, 6, 5, 0, 10},
        {SimTranscriptEntry::ControlOut, 8, 0, 0, 0},
        {SimTranscriptEntry::ControlIn, 4, 1, 0, 8},
        {SimTranscriptEntry::ControlOut, 2, 0x21, 0xBEEF, 0},
    };
    ASSERT_EQ(entries.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].kind, expected[i].kind);
        EXPECT_EQ(entries[i].request, expected[i].request);
        EXPECT_EQ(entries[i].index, expected[i].index);
        EXPECT_EQ(entries[i].value, expected[i].value);
        EXPECT_EQ(entries[i].length, expected[i].length);
    }
    // Each stall reaches the callback as one error line naming the request direction and the stall
    // text.
    EXPECT_EQ(
        callback.Errors(),
        (std::vector<std::string>{"Error in sending vendor in request; The device stalled the request.\r\n",
                                  "Error in sending out request; The device stalled the request.\r\n"}));
}

TEST_F(LinkFixture, BootLoaderSwitchAndReturnWithDeviceChanges) {
    OpenWithCallback();
    const std::string applicationPath = link->GetKitDevice().GetDevicePathName();
    // Not-responding is tolerated for the switch because the sensor leaves the bus on it; the read
    // pipes are stopped first.
    link->SetToleratedError(kTolerateNotResponding);
    link->StopPipes();
    EXPECT_FALSE(link->IsReading());
    sensor->Transcript().Clear();
    link->RegisterNotification();  // again, as the chooser does: still one message per event
    ASSERT_TRUE(link->StartBootLoader());
    link->SetToleratedError(kTolerateCancel);
    const auto sent = sensor->Transcript().Entries(SimTranscriptEntry::ControlOut);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].request, 0);
    EXPECT_EQ(sent[0].index, 1);
    EXPECT_EQ(sent[0].value, 0);

    // Only one removal message although notification was registered twice; delivering it drops the
    // mode to unknown and logs the removed path.
    auto removal = window.Of(WM_DEVICECHANGE);
    ASSERT_EQ(removal.size(), 1u);
    EXPECT_EQ(removal[0].wParam, DBT_DEVICEREMOVECOMPLETE);
    DeliverDeviceChanges();
    EXPECT_EQ(link->GetMode(), CUsbLayer::kModeUnknown);
    EXPECT_NE(callback.Log().find("USB device " + applicationPath + " removed.\r\n"), std::string::npos);

    // After 200 simulated milliseconds the sensor returns under product 0x0011 and reports
    // boot-loader mode.
    clock->Advance(200);
    auto arrival = window.Of(WM_DEVICECHANGE);
    ASSERT_EQ(arrival.size(), 1u);
    EXPECT_EQ(arrival[0].wParam, DBT_DEVICEARRIVAL);
    DeliverDeviceChanges();
    EXPECT_EQ(link->GetDeviceDescriptor().idProduct, 0x0011);
    EXPECT_EQ(link->QueryDeviceMode(), CUsbLayer::kModeBootLoader);
    EXPECT_TRUE(link->StartBootLoader());  // nothing is sent to the boot loader

    link->SetToleratedError(kTolerateNotResponding);
    // Request 1 sends the boot loader back to the application; the removal and, 200 ms later, the
    // arrival are delivered before the device is opened again and reading resumes.
    ASSERT_TRUE(link->VendorOutRequest(1, 0, 0));
    link->SetToleratedError(0);
    DeliverDeviceChanges();
    clock->Advance(200);
    DeliverDeviceChanges();
    EXPECT_EQ(link->QueryDeviceMode(), CUsbLayer::kModeApplication);
    EXPECT_TRUE(link->Open(-1));
    EXPECT_TRUE(link->IsReading());
    EXPECT_TRUE(callback.Errors().empty());
}

TEST_F(LinkFixture, DeviceChangeWithATimerOrAShortName) {
    OpenWithCallback();
    // With a timer the owner reconnects on its tick; the link only arms it.
    EXPECT_TRUE(link->OnDeviceChange(DBT_DEVICEARRIVAL, link->MakeDeviceBroadcast("sim:other#9"), 5));
    ASSERT_FALSE(window.timers.empty());
    // Timer id 5 is armed with 100 ms, and the current device is left alone.
    EXPECT_EQ(window.timers.back(), std::make_pair(5, 100u));
    EXPECT_EQ(link->GetCurrentDeviceNumber(), 0);
    // A name shorter than five characters is only logged.
    EXPECT_FALSE(link->OnDeviceChange(DBT_DEVICEARRIVAL, link->MakeDeviceBroadcast("usb"), -1));
    // Node changes are not handled either; the log shows each event code as eight hex digits with
    // its name, and an unknown code is named unknown.
    EXPECT_FALSE(link->OnDeviceChange(DBT_DEVNODES_CHANGED, 0, -1));
    const std::string log = callback.Log();
    EXPECT_NE(log.find("OnDeviceChange message: 00008000 (DBT_DEVICEARRIVAL)\r\n"), std::string::npos);
    EXPECT_NE(log.find("OnDeviceChange message: 00000007 (DBT_DEVNODES_CHANGED)\r\n"), std::string::npos);
    EXPECT_EQ(log.find("usb is available"), std::string::npos);
    EXPECT_STREQ(CUsbLayer::GetDeviceEventName(0x1234), "unknown");
}

TEST_F(LinkFixture, ToleratedCodeLeavesNoTraceOtherErrorsReachEveryListener) {
    OpenWithCallback();
    QuietPipes();
    RecordingWindow errors;
    link->SetErrorWindow(&errors);
    const std::string logBefore = callback.Log();
    // While a stall is tolerated the failed request leaves no error, no log line and no posted
    // error message.
    link->SetToleratedError(USBIO_ERR_STALL);
    std::uint8_t buf[8];
    EXPECT_FALSE(link->VendorInRequest(buf, 8, 5, 1));
    EXPECT_TRUE(callback.Errors().empty());
    EXPECT_EQ(callback.Log(), logBefore);
    EXPECT_TRUE(errors.Of(WM_USB_ERROR).empty());

    // After restoring, the same stall goes to the callback's errors, to the log behind an empty
    // line and to the error window, whose message carries the text length in wParam and the text
    // handle in lParam.
    link->RestoreToleratedError();
    EXPECT_FALSE(link->VendorInRequest(buf, 8, 5, 1));
    const std::string text = "Error in sending vendor in request; The device stalled the request.\r\n";
    EXPECT_EQ(callback.Errors(), std::vector<std::string>{text});
    EXPECT_EQ(link->GetLastErrorCode(), USBIO_ERR_STALL);
    EXPECT_EQ(callback.Log().substr(logBefore.size()), "\r\n" + text);
    const auto posted = errors.Of(WM_USB_ERROR);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].wParam, text.size());
    EXPECT_EQ(link->TakeMessageText(posted[0].lParam), text);
    link->SetErrorWindow(nullptr);
}

TEST_F(LinkFixture, RescanWithALogWindowShowsTheDeviceDescriptor) {
    ASSERT_EQ(link->Initialize(&window, false), 1);
    QuietPipes();
    link->SetLogWindow(&window);
    window.Clear();
    // Rescan with a log window dumps the device descriptor: counts in decimal right-aligned to the
    // width of the hex codes, followed by the string descriptors spelled out.
    ASSERT_TRUE(link->Rescan(false));
    std::string log;
    for (const auto& m : window.Of(WM_USB_LOG)) log += link->TakeMessageText(m.lParam);
    const std::string expected =
        "\r\nDevice number: 0\r\n"
        "\r\nDevice Descriptor:\r\n"
        "bLength            :   18\r\n"
        "bDescriptorType    : 0x01\r\n"
        "bcdUSB             : 0x0200\r\n"
        "bDeviceClass       : 0x00\r\n"
        "bDeviceSubClass    : 0x00\r\n"
        "bDeviceProtocol    : 0x00\r\n"
        "bMaxPacketSize0    :   64\r\n"
        "idVendor           : 0x1BC7\r\n"
        "idProduct          : 0x0010\r\n"
        "bcdDevice          : 0x0100\r\n"
        "iManufacturer      :   01\r\n"
        "iProduct           :   02\r\n"
        "iSerialNumber      :   03\r\n"
        "Manufacturer       : Velto&Marrune\r\n"
        "Product            : ZUL 6G Power Sensor\r\n"
        "Serialnumber       : 100001\r\n"
        "bNumConfigurations :   01\r\n";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
    link->SetLogWindow(nullptr);
}

TEST_F(LinkFixture, HexDumpLines) {
    OpenWithCallback();
    QuietPipes();
    const std::string before = callback.Log();
    std::uint8_t bytes[20];
    // Bytes 0x3E to 0x51, with 0x0A at position 1, which shows as a dot in the text column.
    for (int i = 0; i < 20; ++i) bytes[i] = static_cast<std::uint8_t>(0x3E + i);
    bytes[1] = 0x0A;
    link->LogHexDump(bytes, sizeof bytes);
    link->LogHexDump(nullptr, 0);
    // Sixteen bytes per line behind a four-digit hex offset, in groups of four split by two
    // spaces, then the bytes as text; the last line holds the four remaining bytes without
    // padding, and an empty buffer only logs its length.
    EXPECT_EQ(callback.Log().substr(before.size()),
              "0000: 3E 0A 40 41  42 43 44 45  46 47 48 49  4A 4B 4C 4D  >.@ABCDEFGHIJKLM\r\n"
              "0010: 4E 4F 50 51  NOPQ\r\n"
              "HexDump buffer length: 0\r\n");
}

TEST_F(LinkFixture, AnOtherDriverVersionIsOnlyLogged) {
    // API version 0x0140 is not the one the link expects, yet opening and reading go on with only
    // a log line.
    bus->SetApiVersion(0x0140);
    OpenWithCallback();
    EXPECT_EQ(link->GetDriverInfo().APIVersion, 0x0140);
    EXPECT_NE(callback.Log().find("mismatching driver version\r\n"), std::string::npos);
    EXPECT_TRUE(link->IsReading());
}

TEST_F(LinkFixture, PortResetOnlyOnceUntilTheNextOpen) {
    OpenWithCallback();
    // A second reset before reopening is refused and logged.
    EXPECT_TRUE(link->ResetDevice());
    EXPECT_FALSE(link->ResetDevice());
    EXPECT_NE(callback.Log().find("Device already reset !\r\n"), std::string::npos);
}

TEST_F(LinkFixture, LogTextStaysBounded) {
    struct Hoarder : RecordingCallback {
        void OnLog(std::string& text) override { size = text.size(); }  // never empties it
        std::size_t size = 0;
    } hoarder;
    link->SetCallback(&hoarder);
    const std::string line(100, 'x');
    // Lines of 104 to 107 characters, 212890 characters in all, which the link must trim itself
    // since the callback never takes any.
    for (int i = 0; i < 2000; ++i) link->Log("%s %d\r\n", line.c_str(), i);
    EXPECT_LE(hoarder.size, CUsbLayer::kMaxLogText);
    // Trimming drops from the front, so the last line written is kept.
    const std::string kept = link->GetLogText();
    EXPECT_EQ(kept.substr(kept.size() - 7), " 1999\r\n");
    EXPECT_EQ(kept.compare(0, 100, line), 0);  // the text starts at a line start
    link->SetCallback(nullptr);
}

}  // namespace
