// The simulated sensor as a device: descriptors, vendor requests of both
// personalities, re-enumeration, the firmware download and SCPI replies; and
// the programs' sensor: data sets that name it, the calibration dates it
// answers from them, and readings with a little noise.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "quorra/Quorra.h"
#include "quorra/QuorraUtil.h"
#include "simsensor/SimDataSet.h"
#include "simsensor/SimUsbBus.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The members are built in declaration order, and this order is needed: the bus needs the clock,
// and the sensor comes from the bus. The bus runs on the manual clock, so timed events happen only
// when a test calls Advance.
struct SimFixture : ::testing::Test {
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimSensor> sensor = bus->AddSensor();
    std::vector<UsbDeviceEvent> events;

    void SetUp() override {
        // Subscribing in SetUp, before any test step, records every removal and arrival the test
        // causes.
        bus->Subscribe([this](const UsbDeviceEvent& e) { events.push_back(e); });
    }

    // Expects exactly one sensor on the bus, so tests that swap the sensor unplug the old one
    // first. status starts as a failure, so an open that never sets it still fails the check. With
    // no path, null is returned after the failure is recorded.
    std::shared_ptr<IUsbDevice> Open() {
        UsbStatus status = USBIO_ERR_FAILED;
        auto paths = bus->EnumerateSensors();
        EXPECT_EQ(paths.size(), 1u);
        auto device = paths.empty() ? nullptr : bus->OpenDevice(paths[0], status);
        EXPECT_EQ(status, USBIO_ERR_SUCCESS);
        if (device) {
            EXPECT_EQ(device->SetConfiguration(0, {{0, 0, 4096}}), USBIO_ERR_SUCCESS);
        }
        return device;
    }

    // Sends a vendor request, host to device (0x40), with no data stage. The argument order
    // differs from the setup packet: here index comes before value, while the setup packet takes
    // value before index.
    static UsbStatus Out(IUsbDevice& d, std::uint8_t request, std::uint16_t index, std::uint16_t value) {
        std::uint32_t len = 0;
        return d.ControlTransfer({0x40, request, value, index}, nullptr, len, 1000);
    }
    // Sends a vendor request, device to host (0xC0), with value 0. The transfer lowers len to the
    // bytes it actually moved, and the vector is cut to that, so a short answer gives a short
    // vector. status, when given, receives the transfer's result.
    static Bytes In(IUsbDevice& d, std::uint8_t request, std::uint16_t index, std::uint32_t length,
                    UsbStatus* status = nullptr) {
        Bytes data(length);
        std::uint32_t len = length;
        const UsbStatus s = d.ControlTransfer({0xC0, request, 0, index}, data.data(), len, 1000);
        if (status) *status = s;
        data.resize(len);
        return data;
    }
    // Writes the text to bulk OUT endpoint 0x02 in one transfer. A failed ASSERT here returns from
    // this helper only; the calling test goes on but is marked failed.
    static void Send(IUsbDevice& d, const std::string& text) {
        Bytes bytes(text.begin(), text.end());
        std::uint32_t len = static_cast<std::uint32_t>(bytes.size());
        ASSERT_EQ(d.BulkTransfer(0x02, bytes.data(), len, 1000), USBIO_ERR_SUCCESS);
    }
    // Every reply byte waiting now, read packet by packet; sizes gets each packet's size.
    static Bytes Replies(IUsbDevice& d, std::vector<std::uint32_t>* sizes = nullptr) {
        Bytes all;
        for (;;) {
            std::uint8_t packet[512];
            std::uint32_t len = sizeof packet;
            // Any non-success on endpoint 0x81, including a 1 ms timeout, ends the read. The
            // result is what is queued now; replies still due on the clock are not waited for.
            if (d.BulkTransfer(0x81, packet, len, 1) != USBIO_ERR_SUCCESS) return all;
            if (sizes) sizes->push_back(len);
            all.insert(all.end(), packet, packet + len);
        }
    }
};

// Builds one 16-byte reply block. head fills bytes 0 to 3 (kind, error, group, parameter) and
// payload starts at byte 4. Bytes left unset stay zero, and the comparisons expect the same zeros
// from the sensor.
Bytes Block(std::initializer_list<int> head, std::initializer_list<int> payload = {}) {
    Bytes b(16, 0);
    std::size_t i = 0;
    for (int v : head) b[i++] = static_cast<std::uint8_t>(v);
    i = 4;
    for (int v : payload) b[i++] = static_cast<std::uint8_t>(v);
    return b;
}

// Joins the expected blocks in the order the sensor sends them.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST_F(SimFixture, DescriptorsDescribeOneBulkInterface) {
    auto d = Open();
    std::uint8_t buf[64];
    std::uint32_t len = sizeof buf;
    ASSERT_EQ(d->GetDescriptor(USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, buf, len), USBIO_ERR_SUCCESS);
    // The descriptor is compared byte for byte. len is reset before each call because
    // GetDescriptor lowers it to the length returned.
    EXPECT_EQ(Bytes(buf, buf + len),
              (Bytes{18, 1, 0x00, 0x02, 0, 0, 0, 64, 0xC7, 0x1B, 0x10, 0x00, 0x00, 0x01, 1, 2, 3, 1}));
    len = sizeof buf;
    ASSERT_EQ(d->GetDescriptor(USB_CONFIGURATION_DESCRIPTOR_TYPE, 0, 0, buf, len), USBIO_ERR_SUCCESS);
    EXPECT_EQ(Bytes(buf, buf + len), (Bytes{9, 2, 32,   0, 1,  1,    0, 0x80, 50,  //
                                            9, 4, 0,    0, 2,  0xFF, 0, 0,    0,   //
                                            7, 5, 0x81, 2, 64, 0,    0, 7,    5,  0x02, 2, 64, 0, 0}));
    len = sizeof buf;
    // String descriptor 3 is read in language 0x409. Its characters are UTF-16LE, so each is
    // followed by a zero byte.
    ASSERT_EQ(d->GetDescriptor(USB_STRING_DESCRIPTOR_TYPE, 3, 0x409, buf, len), USBIO_ERR_SUCCESS);
    EXPECT_EQ(Bytes(buf, buf + len), (Bytes{14, 3, '1', 0, '0', 0, '0', 0, '0', 0, '0', 0, '1', 0}));
    // One configuration only: index 1 stalls.
    EXPECT_EQ(d->SetConfiguration(1, {{0, 0, 4096}}), USBIO_ERR_STALL);
}

TEST_F(SimFixture, DeviceInformationRequestsInBothPersonalities) {
    auto d = Open();
    // Request 6 answers with the device information chosen by index, filled to exactly the
    // requested length.
    EXPECT_EQ(In(*d, 6, 1, 8), (Bytes{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(In(*d, 6, 2, 10), (Bytes{'1', '.', '0', '2', 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(In(*d, 6, 5, 10), (Bytes{'Z', 'U', 'L', '-', 'S', 'e', 'n', 's', 'o', 'r'}));
    // Asked for no data (and given no buffer), a request moves nothing.
    for (int index : {1, 5}) {
        UsbStatus none = USBIO_ERR_FAILED;
        EXPECT_TRUE(In(*d, 6, static_cast<std::uint16_t>(index), 0, &none).empty());
        EXPECT_EQ(none, USBIO_ERR_SUCCESS);
    }
    // Boot-loader requests stall in the application.
    UsbStatus status;
    // Request 4 (status) and request 2 (parameter write) both belong to the download below, and
    // both stall in the application. status is set by In before it is read.
    In(*d, 4, 1, 8, &status);
    EXPECT_EQ(status, USBIO_ERR_STALL);
    EXPECT_EQ(Out(*d, 2, 1, 5), USBIO_ERR_STALL);
}

TEST_F(SimFixture, BootLoaderSwitchReEnumeratesAndResetReturns) {
    auto d = Open();
    const std::string appPath = sensor->Path();
    // Vendor request 0 with index 1 restarts the sensor as the boot loader. The removal is
    // reported at once, and the sensor is off the bus until it arrives 200 ms later on the manual
    // clock.
    ASSERT_EQ(Out(*d, 0, 1, 0), USBIO_ERR_SUCCESS);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, USB_EVENT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(events[0].devicePath, appPath);
    EXPECT_TRUE(bus->EnumerateSensors().empty());
    clock->Advance(199);
    EXPECT_EQ(events.size(), 1u);
    // At 199 ms nothing more has happened. The step to 200 ms brings the arrival, under a new
    // path.
    clock->Advance(1);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].code, USB_EVENT_DEVICEARRIVAL);
    EXPECT_NE(events[1].devicePath, appPath);
    // The old device object is stale; the new one is the boot loader.
    EXPECT_EQ(Out(*d, 8, 0, 0), USBIO_ERR_DEV_NOT_RESPONDING);
    auto boot = Open();
    EXPECT_EQ(In(*boot, 6, 5, 10), (Bytes{'B', 'o', 'o', 't', 'L', 'o', 'a', 'd', 'e', 'r'}));
    std::uint8_t dd[18];
    std::uint32_t len = sizeof dd;
    boot->GetDescriptor(USB_DEVICE_DESCRIPTOR_TYPE, 0, 0, dd, len);
    // Bytes 10 and 11 of a device descriptor hold the product id, little-endian. The boot loader's
    // differs from the application's 0x0010.
    EXPECT_EQ(dd[10] | (dd[11] << 8), 0x0011);
    // The boot loader refuses the switch to itself.
    EXPECT_EQ(Out(*boot, 0, 1, 0), USBIO_ERR_STALL);
    SimTiming timing;
    // With nodesChangedEvents set, each removal and each arrival is followed by a DEVNODES_CHANGED
    // event.
    timing.nodesChangedEvents = true;
    sensor->SetTiming(timing);
    // Request 1 in the boot loader returns to the application after the same 200 ms.
    ASSERT_EQ(Out(*boot, 1, 0, 0), USBIO_ERR_SUCCESS);
    clock->Advance(200);
    std::vector<std::uint32_t> codes;
    // Events 0 and 1 came from the first switch, so only the return trip is compared.
    for (std::size_t i = 2; i < events.size(); ++i) codes.push_back(events[i].code);
    EXPECT_EQ(codes, (std::vector<std::uint32_t>{USB_EVENT_DEVICEREMOVECOMPLETE, USB_EVENT_DEVNODES_CHANGED,
                                                 USB_EVENT_DEVICEARRIVAL, USB_EVENT_DEVNODES_CHANGED}));
    EXPECT_EQ(sensor->CurrentMode(), SimSensor::Mode::Application);
}

struct Download {
    Bytes image;
    std::uint32_t checksum;
};

// Builds the image from four runs of 0 to 255, 1024 bytes in all. The checksum constant belongs to
// exactly these bytes and must be recomputed if the image changes.
Download MakeImage() {
    Download d;
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 256; ++b) d.image.push_back(static_cast<std::uint8_t>(b));
    d.checksum = 0x48F4B3D9;  // zlib.crc32(image) ^ 0xFFFFFFFF
    return d;
}

void SendParameters(IUsbDevice& d, std::uint32_t size, std::uint32_t checksum, std::uint32_t a,
                    std::uint8_t type) {
    // Each 32-bit value goes out as two request-2 writes, the low half at one index and the high
    // half at the next. For example, size 1024 sends 0x0400 at index 1 and 0 at index 2. The type
    // goes last, at index 0x10.
    const std::pair<std::uint16_t, std::uint16_t> params[] = {{1, size & 0xFFFF},
                                                              {2, size >> 16},
                                                              {0x20, checksum & 0xFFFF},
                                                              {0x21, checksum >> 16},
                                                              {0x30, a & 0xFFFF},
                                                              {0x31, a >> 16},
                                                              {0x32, 0},
                                                              {0x33, 0},
                                                              {0x10, type}};
    // The first write that fails returns from this helper.
    for (const auto& p : params) ASSERT_EQ(SimFixture::Out(d, 2, p.first, p.second), USBIO_ERR_SUCCESS);
}

TEST_F(SimFixture, FirmwareDownloadRunsThroughItsPhasesAndPersists) {
    // The pid gives each test process its own folder. remove_all clears a folder left behind by an
    // earlier run.
    const auto folder = std::filesystem::temp_directory_path() / ("simflash-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    // The fixture's sensor has no flash folder, so it is swapped for one that persists to folder.
    // Unplugging first keeps Open's one-sensor expectation.
    sensor->Unplug();
    bus->AddSensor(SimIdentity(), std::make_shared<SimFlash>(folder.string()));
    Download image = MakeImage();
    auto d = Open();
    ASSERT_EQ(Out(*d, 0, 1, 0), USBIO_ERR_SUCCESS);
    clock->Advance(200);
    d = Open();
    // With a = 0x00020005, the stored firmware version reads "2.05" at the end of this test.
    SendParameters(*d, 1024, image.checksum, 0x00020005, 0);
    // Request 3 with index 0x40 opens the payload phase. Request 4 index 1 stays 0 until all 1024
    // bytes are in.
    ASSERT_EQ(Out(*d, 3, 0x40, 0), USBIO_ERR_SUCCESS);
    EXPECT_EQ(In(*d, 4, 1, 8)[0], 0);  // busy until the payload is in
    // The payload arrives in two bulk writes of 1000 and 24 bytes, which the sensor must join.
    Send(*d, std::string(image.image.begin(), image.image.begin() + 1000));
    Send(*d, std::string(image.image.begin() + 1000, image.image.end()));
    EXPECT_EQ(In(*d, 4, 1, 8)[0], 1);
    // Request 4 index 2 reports the checksum check: 1 here, and 2 in the wrong-checksum case
    // below.
    EXPECT_EQ(In(*d, 4, 2, 8)[0], 1);
    // Request 3 with index 0x41 starts the phases, which run on the manual clock.
    ASSERT_EQ(Out(*d, 3, 0x41, 0), USBIO_ERR_SUCCESS);
    // erase 300 ms, program 600 ms, manifestation 200 ms
    EXPECT_EQ(In(*d, 5, 1, 8)[0], 0);
    clock->Advance(300);
    EXPECT_EQ(In(*d, 5, 1, 8)[0], 1);
    EXPECT_EQ(In(*d, 5, 2, 8)[0], 0);
    // Progress is an integer percent of the 1100 ms: 300 * 100 / 1100 = 27.27, cut to 27.
    EXPECT_EQ(In(*d, 5, 3, 8)[0], 27);  // 300 of 1100 ms
    clock->Advance(800);
    EXPECT_EQ(In(*d, 5, 2, 8)[0], 1);
    EXPECT_EQ(In(*d, 5, 4, 8)[0], 1);
    EXPECT_EQ(In(*d, 5, 3, 8)[0], 100);
    // A fresh SimFlash on the same folder shows the download reached the files, not only memory.
    SimFlash reread(folder.string());
    reread.Load();
    EXPECT_EQ(reread.firmware, image.image);
    EXPECT_EQ(reread.firmwareVersion, "2.05");
    std::filesystem::remove_all(folder);
}

// SimFlash must create the removed folder, or mkfifo fails. Opening a FIFO for reading with no
// writer blocks, so a Load that opened it would stall the test. Here firmware stays empty, and
// SaveFirmware fails without putting a regular file in the FIFO's place.
TEST(SimFlashTest, AFifoInTheFlashFolderIsNeitherWaitedForNorReplaced) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("simflash-fifo-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    SimFlash flash(folder.string());
    ASSERT_EQ(::mkfifo((folder / "firmware.bin").c_str(), 0600), 0);
    flash.Load();
    EXPECT_TRUE(flash.firmware.empty());
    flash.firmware = {1, 2, 3};
    EXPECT_FALSE(flash.SaveFirmware());
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "firmware.bin"));
    std::filesystem::remove_all(folder);
}

TEST_F(SimFixture, InjectedDownloadFaults) {
    // Each case injects one fault, runs a whole download of the same image and reads one status
    // byte two seconds later, past the 1100 ms the phases take.
    struct Case {
        const char* name;
        SimFaults faults;
        std::uint8_t type;
        int request, index;
        std::uint8_t expected;
    };
    SimFaults wrong;
    wrong.wrongChecksum = true;
    SimFaults busy;
    // busyUntilMs lies far beyond the 2000 ms each case advances, so the status stays busy (0).
    busy.busyUntilMs = 1000000;
    SimFaults program;
    program.failPhase = 2;
    const Case cases[] = {
        {"wrong checksum", wrong, 0, 4, 2, 2},
        {"busy", busy, 0, 4, 1, 0},
        {"program error", program, 0, 5, 2, 255},
        {"type 2 skips erase", SimFaults(), 2, 5, 1, 1},
    };
    const Download image = MakeImage();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the faults each round keeps one case's fault out of the next; the last case
        // clears them with a default SimFaults.
        sensor->SetFaults(c.faults);
        auto d = Open();
        // The sensor stays in the boot loader after a case, so only the first case needs the
        // switch and the 200 ms wait.
        if (sensor->CurrentMode() == SimSensor::Mode::Application) {
            Out(*d, 0, 1, 0);
            clock->Advance(200);
            d = Open();
        }
        SendParameters(*d, 1024, image.checksum, 0, c.type);
        // Return codes are ignored because a faulted download may refuse a step. Only the status
        // byte read at the end is judged.
        Out(*d, 3, 0x40, 0);
        Send(*d, std::string(image.image.begin(), image.image.end()));
        Out(*d, 3, 0x41, 0);
        clock->Advance(2000);
        EXPECT_EQ(In(*d, static_cast<std::uint8_t>(c.request), static_cast<std::uint16_t>(c.index), 8)[0],
                  c.expected);
    }
}

TEST_F(SimFixture, RequestFaultsFailAGivenNumberOfTimes) {
    SimFaults faults;
    // The entry is keyed by request 6 and index 5. Its status is returned twice, and the results
    // show requests pass again after that.
    faults.requests[SimFaults::Key(6, 5)] = {USBIO_ERR_DEV_NOT_RESPONDING, 2, 0};
    sensor->SetFaults(faults);
    auto d = Open();
    UsbStatus s1, s2, s3;
    In(*d, 6, 5, 10, &s1);
    In(*d, 6, 5, 10, &s2);
    In(*d, 6, 5, 10, &s3);
    EXPECT_EQ(s1, USBIO_ERR_DEV_NOT_RESPONDING);
    EXPECT_EQ(s2, USBIO_ERR_DEV_NOT_RESPONDING);
    EXPECT_EQ(s3, USBIO_ERR_SUCCESS);
    // Failed requests are recorded too, each with its request, index, length and the status it
    // got.
    const auto log = sensor->Transcript().Entries(SimTranscriptEntry::ControlIn);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].request, 6);
    EXPECT_EQ(log[0].index, 5);
    EXPECT_EQ(log[0].length, 10u);
    EXPECT_EQ(log[0].status, USBIO_ERR_DEV_NOT_RESPONDING);
}

TEST_F(SimFixture, CommandsAnswerWithReplyBlocks) {
    auto d = Open();
    struct Case {
        const char* line;
        Bytes reply;
    };
    // Each line is sent alone and its replies are read in full. A setting answers with one 'R'
    // block carrying its group, parameter and error byte. A query sends its value block first. Two
    // lines in one write answer in order. The *idn? text comes in 'T' pieces of up to ten
    // characters, numbered from 0 in bytes 4-5, with the last piece zero-padded.
    const Case cases[] = {
        {"sens:freq 2e9\n", Block({'R', 0, 3, 9})},
        {"SENSE:FREQUENCY?\n",
         Concat({Block({'L', 0, 3, 9}, {0x28, 0x6B, 0xEE, 0x4E}), Block({'R', 0, 3, 9})})},
        {"sens:freq 1e12\n", Block({'R', 129, 3, 9})},
        {"sens:aver:coun 0\n", Block({'R', 130, 3, 1})},
        {"sens:aver:coun:auto on\nsens:aver:count:auto?\n",
         Concat({Block({'R', 0, 3, 2}), Block({'M', 0, 3, 2}, {2, 0, 0, 0}), Block({'R', 0, 3, 2})})},
        {"sens:func \"POW:AVG\"\n", Block({'R', 0, 3, 10})},
        {"trig:sour bogus\n", Block({'R', 134, 9, 14})},
        {"frobnicate\n", Block({'R', 137, 0, 0})},
        {"cal:data?\n", Block({'R', 140, 1, 1})},
        {"service:tdes?\n", Block({'R', 3, 10, 30})},
        {"service:unlock 1234\n", Block({'R', 134, 10, 4})},
        {"*idn?\n",
         Concat({Block({'T', 0, 11, 3}, {0, 0, 'V', 'e', 'l', 't', 'o', '&', 'M', 'a', 'r', 'r'}),
                 Block({'T', 0, 11, 3}, {1, 0, 'u', 'n', 'e', ',', 'Z', 'U', 'L', ' ', '6', 'G'}),
                 Block({'T', 0, 11, 3}, {2, 0, ' ', 'P', 'o', 'w', 'e', 'r', ' ', 'S', 'e', 'n'}),
                 Block({'T', 0, 11, 3}, {3, 0, 's', 'o', 'r', ',', '1', '0', '0', '0', '0', '1'}),
                 Block({'T', 0, 11, 3}, {4, 0, ',', '1', '.', '0', '0'}), Block({'R', 0, 11, 3})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Send(*d, c.line);
        EXPECT_EQ(Replies(*d), c.reply);
    }
}

// The text that 'T' pieces of one command carry, each cut at its first zero.
std::string PieceText(const Bytes& replies, std::uint8_t group, std::uint8_t parameter) {
    std::string text;
    // Steps over whole blocks only, so a trailing partial block is ignored. Text starts at byte 6
    // and ends at byte 16 or at its first zero, whichever comes first.
    for (std::size_t at = 0; at + 16 <= replies.size(); at += 16) {
        if (replies[at] != 'T' || replies[at + 2] != group || replies[at + 3] != parameter) continue;
        for (std::size_t i = 6; i < 16 && replies[at + i] != 0; ++i)
            text += static_cast<char>(replies[at + i]);
    }
    return text;
}

TEST_F(SimFixture, DisplayDialogueGetsTheRepliesItWaitsFor) {
    // The sensor is swapped for one with set power limits, which the info text must report.
    sensor->Unplug();
    SimIdentity id;
    id.minPowerW = 2.5e-8;
    id.maxPowerW = 0.2;
    bus->AddSensor(id);
    auto d = Open();
    // Lines end in "\n\r" here, and the reset answers with a single result.
    Send(*d, "*rst\n\r");
    EXPECT_EQ(Replies(*d), Block({'R', 0, 11, 1}));

    // The info text in 'T' pieces numbered 0, 1, 2, ..., then the result.
    Send(*d, "system:info?\n\r");
    const Bytes info = Replies(*d);
    ASSERT_GE(info.size(), 32u);
    EXPECT_EQ(Bytes(info.end() - 16, info.end()), Block({'R', 0, 8, 1}));
    // The loop condition stops before the last 16 bytes, which are the result block. So only 'T'
    // pieces are checked, each numbered in bytes 4-5 by its position.
    for (std::size_t at = 0, piece = 0; at + 16 < info.size(); at += 16, ++piece) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(info[at], 'T');
        EXPECT_EQ(info[at + 4] | (info[at + 5] << 8), static_cast<int>(piece));
    }
    const std::string text = PieceText(info, 8, 1);
    const auto minAt = text.find("MinPower:");
    const auto maxAt = text.find("MaxPower:");
    ASSERT_NE(minAt, std::string::npos);
    ASSERT_NE(maxAt, std::string::npos);
    // Each number starts right after the nine characters of "MinPower:" or "MaxPower:".
    EXPECT_DOUBLE_EQ(std::strtod(text.c_str() + minAt + 9, nullptr), 2.5e-8);
    EXPECT_DOUBLE_EQ(std::strtod(text.c_str() + maxAt + 9, nullptr), 0.2);

    // An abort answers at once and the pending reading never comes.
    Send(*d, "init:imm\n\rabort\n\r");
    // init:imm and abort each answer at once, in order. Three seconds later, no 'E' block has
    // come.
    EXPECT_EQ(Replies(*d), Concat({Block({'R', 0, 9, 3}), Block({'R', 0, 9, 1})}));
    clock->Advance(3000);
    EXPECT_TRUE(Replies(*d).empty());

    // Zeroing answers when it is done (1 s).
    Send(*d, "cal:zero:auto once\n\r");
    // Zeroing answers only at 1000 ms; at 999 ms the queue is still empty.
    clock->Advance(999);
    EXPECT_TRUE(Replies(*d).empty());
    clock->Advance(1);
    EXPECT_EQ(Replies(*d), Block({'R', 0, 1, 2}));
}

TEST_F(SimFixture, EveryLineOfTheDisplayIsKnown) {
    // Group and parameter numbers as the sensor's parameter names list them;
    // type 0: a setting (result only), else the letter of the value block.
    struct Case {
        const char* line;
        char type;
        int group, parameter;
    };
    const Case cases[] = {
        {"sens:func \"POW:AVG\"", 0, 3, 10},
        {"sens:pow:avg:buff:stat off", 0, 4, 3},
        {"sens:aver:tcon mov", 0, 3, 5},
        {"sens:aver:stat on", 0, 3, 4},
        {"sens:rang:auto on", 0, 3, 13},
        {"sens:freq 1.000000e+09", 0, 3, 9},
        {"sens:corr:offs 0.000000e+00", 0, 3, 6},
        {"sens:corr:offs:stat off", 0, 3, 7},
        {"sens:aver:coun:auto:type res", 0, 3, 22},
        {"sens:aver:coun 16", 0, 3, 1},
        {"sens:aver:coun:auto off", 0, 3, 2},
        {"sens:aver:coun:auto:res 3", 0, 3, 19},
        {"trig:slop pos", 0, 9, 13},
        {"trig:sour imm", 0, 9, 14},
        {"sens:freq?", 'L', 3, 9},
        {"sens:pow:avg:aper?", 'L', 4, 1},
        {"sens:pow:avg:buff:stat?", 'M', 4, 3},
        {"sens:corr:offs?", 'L', 3, 6},
        {"sens:corr:offs:stat?", 'M', 3, 7},
        {"sens:aver:stat?", 'M', 3, 4},
        {"sens:aver:coun?", 'N', 3, 1},
        {"sens:aver:tcon?", 'M', 3, 5},
        {"sens:aver:count:auto?", 'M', 3, 2},
        {"sens:aver:count:auto:res?", 'N', 3, 19},
        {"sens:aver:count:auto:type?", 'M', 3, 22},
        {"sens:rang:auto?", 'M', 3, 13},
        {"trig:sour?", 'M', 9, 14},
        {"trig:slop?", 'M', 9, 13},
    };
    auto d = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Send(*d, std::string(c.line) + "\n\r");
        const Bytes replies = Replies(*d);
        const Bytes result = Block({'R', 0, c.group, c.parameter});
        // A setting answers with its result only. A query answers with exactly two blocks: the
        // value block of the given letter with the same group and parameter, then the result.
        if (c.type == 0) {
            EXPECT_EQ(replies, result);
            continue;
        }
        ASSERT_EQ(replies.size(), 32u);
        EXPECT_EQ(replies[0], c.type);
        EXPECT_EQ(replies[2], c.group);
        EXPECT_EQ(replies[3], c.parameter);
        EXPECT_EQ(Bytes(replies.begin() + 16, replies.end()), result);
    }
}

// Every header "syst:help:head?" lists reaches its command by its long form and
// by its short form (the capitals): both end in that command's own result,
// never in "unknown command".
TEST_F(SimFixture, EveryListedHeaderIsKnownByItsLongAndShortForm) {
    auto d = Open();
    Send(*d, "syst:help:head?\n");
    const Bytes help = Replies(*d);
    std::string list;
    // The header list comes back in 'B' blocks, with each count in byte 6 and data from byte 7.
    // The parts are joined into one text, one header per line.
    for (std::size_t at = 0; at + 16 <= help.size(); at += 16)
        if (help[at] == 'B') list.append(help.begin() + at + 7, help.begin() + at + 7 + help[at + 6]);
    ASSERT_FALSE(list.empty());
    std::istringstream lines(list);
    for (std::string header; std::getline(lines, header);) {
        std::string shortForm;
        // Dropping the lowercase letters gives the short form, so "ABCdef:GHij?" becomes
        // "ABC:GH?".
        for (char c : header)
            if (!std::islower(static_cast<unsigned char>(c))) shortForm += c;
        Bytes first;
        for (const std::string& form : {header, shortForm}) {
            SCOPED_TRACE(form);
            Send(*d, form + "\n");
            const Bytes replies = Replies(*d);
            ASSERT_GE(replies.size(), 16u);
            const Bytes result(replies.end() - 16, replies.end());
            EXPECT_EQ(result[0], 'R');
            EXPECT_NE(result[1], 137);  // unknown command
            EXPECT_NE(result[2], 0);    // a command's own group
            // first is set by the long form, so the short form must reach the same group and
            // parameter.
            if (first.empty()) first = result;
            EXPECT_EQ(Bytes(result.begin() + 2, result.begin() + 4),
                      Bytes(first.begin() + 2, first.begin() + 4));
        }
    }
}

// The input buffer takes a line of its size; a longer one is dropped whole,
// answered with a syntax error, and the next line is read as usual.
TEST_F(SimFixture, ALineLongerThanTheInputBufferIsRefusedWhole) {
    auto d = Open();
    const std::string idn = "*idn?";
    // The line is padded with spaces to exactly kMaxCommandLine characters, the longest line the
    // buffer takes.
    const std::string fits = idn + std::string(SimCommandProcessor::kMaxCommandLine - idn.size(), ' ');
    Send(*d, fits + "\n");
    Bytes replies = Replies(*d);
    ASSERT_GE(replies.size(), 16u);
    EXPECT_EQ(Bytes(replies.end() - 16, replies.end()), Block({'R', 0, 11, 3}));

    // One extra space pushes the first line past the buffer. It gets the result with error 132 and
    // group 0, and the *idn? after it is still answered.
    Send(*d, fits + " \r\n*idn?\n");
    replies = Replies(*d);
    ASSERT_GE(replies.size(), 32u);
    EXPECT_EQ(Bytes(replies.begin(), replies.begin() + 16), Block({'R', 132, 0, 0}));
    EXPECT_EQ(Bytes(replies.end() - 16, replies.end()), Block({'R', 0, 11, 3}));
    // Three command lines are recorded: the one that fit, the refused one and the last *idn?.
    EXPECT_EQ(sensor->Transcript().Entries(SimTranscriptEntry::CommandLine).size(), 3u);
}

TEST_F(SimFixture, TargetDescriptorReadUnlocksAndLocksAgain) {
    sensor->Unplug();
    auto flash = std::make_shared<SimFlash>();
    // Twelve descriptor bytes, 0x10 to 0x1B, are read back as blocks of nine and three bytes.
    for (int i = 0; i < 12; ++i) flash->targetDescriptor.push_back(static_cast<std::uint8_t>(0x10 + i));
    bus->AddSensor(SimIdentity(), flash);
    auto d = Open();
    // Unlock, read and lock again go in one write. The lock answers with the same result as the
    // unlock.
    const std::string read = "service:unlock 8062\nservice:tdes?\nservice:unlock 0000\n\r";
    const Bytes unlocked = Block({'R', 0, 10, 4});
    // The first data block has index 0, count 9 and bytes 0x10 to 0x18. The second has index 9 and
    // count 3.
    const Bytes first =
        Block({'B', 0, 0, 0}, {0, 0, 9, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18});
    const Bytes second = Block({'B', 0, 0, 0}, {9, 0, 3, 0x19, 0x1A, 0x1B});
    const Bytes done = Block({'R', 0, 10, 30});
    Send(*d, read);
    EXPECT_EQ(Replies(*d), Concat({unlocked, first, second, done, unlocked}));
    // Locked again: the descriptor is refused.
    Send(*d, "service:tdes?\n\r");
    EXPECT_EQ(Replies(*d), Block({'R', 3, 10, 30}));
    // A sensor that ends the transfer early: the result follows the first block.
    SimFaults early;
    early.binaryBlocksBeforeResult = 1;
    // The fixture's sensor was replaced above, so the faults go to the sensor now on the bus, the
    // last one added.
    sensor = bus->Sensors().back();
    sensor->SetFaults(early);
    Send(*d, read);
    // Because the result is sent after one data block, the second block never comes.
    EXPECT_EQ(Replies(*d), Concat({unlocked, first, done, unlocked}));
}

TEST_F(SimFixture, MeasurementFollowsAfterTheAveragingTime) {
    auto d = Open();
    sensor->SetInputPower(1e-3);
    // aperture 0.02 s x count 16 = 320 ms
    Send(*d, "init:imm\n\r");
    EXPECT_EQ(Replies(*d), Block({'R', 0, 9, 3}));
    // Nothing has come at 319 ms; the 'E' block comes exactly at 320 ms.
    clock->Advance(319);
    EXPECT_TRUE(Replies(*d).empty());
    clock->Advance(1);
    EXPECT_EQ(Replies(*d), Block({'E', 0, 0, 0}, {0x6F, 0x12, 0x83, 0x3A}));
}

TEST_F(SimFixture, CalibrationDataBlockDownloadThenUpload) {
    const auto folder = std::filesystem::temp_directory_path() / ("simcal-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    auto flash = std::make_shared<SimFlash>(folder.string());
    sensor->Unplug();
    bus->AddSensor(SimIdentity(), flash);
    auto d = Open();
    // Builds a minimal 20-byte calibration buffer: the header text at the start and its total
    // length, 20, in byte 16. Bytes 16 to 19 hold the length little-endian, as the seed test reads
    // them.
    Bytes buffer(20, 0);
    std::memcpy(buffer.data(), "V&M_CALIB_DATA", 14);
    buffer[16] = 20;
    // The header and the data arrive in separate pieces, the data split too.
    Send(*d, "CAL:DATA #220");
    Send(*d, std::string(buffer.begin(), buffer.begin() + 11));
    Send(*d, std::string(buffer.begin() + 11, buffer.end()));
    // The upload answers with two state reports, then the result of group 1, parameter 1.
    EXPECT_EQ(Replies(*d), Concat({Block({'z', 55, 0, 0}), Block({'z', 100, 0, 0}), Block({'R', 0, 1, 1})}));
    SimFlash reread(folder.string());
    reread.Load();
    EXPECT_EQ(reread.calibrationData, buffer);

    Send(*d, "cal:data?\n");
    Bytes expected;
    // The expected upload has blocks at offsets 0, 9 and 18. Each carries its offset in bytes 4-5,
    // a count of min(9, 20 - pos) in byte 6 (9, 9, then 2), and data from byte 7.
    for (int pos = 0; pos < 20; pos += 9) {
        Bytes b = Block({'B', 0, 0, 0}, {pos, 0, std::min(9, 20 - pos)});
        for (int i = 0; i < 9 && pos + i < 20; ++i)
            b[7 + static_cast<std::size_t>(i)] = buffer[static_cast<std::size_t>(pos + i)];
        expected.insert(expected.end(), b.begin(), b.end());
    }
    const Bytes r = Block({'R', 0, 1, 1});
    expected.insert(expected.end(), r.begin(), r.end());
    EXPECT_EQ(Replies(*d), expected);

    // A block that is no calibration buffer is refused; the stored one stays.
    Send(*d, "cal:data #13xyz");
    EXPECT_EQ(Replies(*d), Concat({Block({'z', 100, 0, 0}), Block({'R', 1, 1, 1})}));
    reread.Load();
    EXPECT_EQ(reread.calibrationData, buffer);
    std::filesystem::remove_all(folder);
}

TEST(SimFlashSeed, NewFolderGetsACalibrationDataSetAndADescriptorThatPersist) {
    const auto folder = std::filesystem::temp_directory_path() / ("simseed-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    SimFlash flash(folder.string());
    flash.Load();
    const Bytes& data = flash.calibrationData;
    ASSERT_GE(data.size(), 20u);
    EXPECT_EQ(std::string(data.begin(), data.begin() + 14), "V&M_CALIB_DATA");
    const std::uint32_t total =
        data[16] | (data[17] << 8) | (data[18] << 16) | (static_cast<std::uint32_t>(data[19]) << 24);
    EXPECT_EQ(total, data.size());
    EXPECT_FALSE(flash.targetDescriptor.empty());

    // What the sensor holds later is kept, never replaced by the seed.
    flash.calibrationData = Bytes(30, 7);
    ASSERT_TRUE(flash.SaveCalibrationData());
    SimFlash again(folder.string());
    again.Load();
    EXPECT_EQ(again.calibrationData, Bytes(30, 7));
    std::filesystem::remove_all(folder);
}

TEST_F(SimFixture, OddPacketSizesSplitBlocks) {
    SimTiming timing;
    // Packets of 20 bytes do not line up with 16-byte blocks. Two results arrive as 20 + 12 bytes,
    // so a reader must join packets to get whole blocks.
    timing.inPacketSize = 20;
    sensor->SetTiming(timing);
    auto d = Open();
    Send(*d, "*rst\n*rst\n");
    std::vector<std::uint32_t> sizes;
    EXPECT_EQ(Replies(*d, &sizes).size(), 32u);
    EXPECT_EQ(sizes, (std::vector<std::uint32_t>{20, 12}));
}

TEST(SimEnvironmentTest, TheVariableNamesOneFolderPerSensor) {
    const auto base = std::filesystem::temp_directory_path() / ("simenv-" + std::to_string(::getpid()));
    std::filesystem::create_directories(base / "a");
    {
        std::FILE* ini = std::fopen((base / "a" / "sensor.ini").c_str(), "w");
        ASSERT_NE(ini, nullptr);
        // The ini mixes a comment line, a CRLF line end and a hex permission mask, and the
        // identity checks below cover each one.
        std::fputs("# a test probe\nserial=A-7\r\nproduct=Test Probe\npermission_mask=0x0000000F\n", ini);
        std::fclose(ini);
    }
    // Folders are separated by ':'. Folder b does not exist yet and is created for its sensor.
    const std::string value = (base / "a").string() + ":" + (base / "b").string();
    ::setenv("ZUL_SIMULATED_SENSOR", value.c_str(), 1);
    auto bus = CreateSimulatedBusFromEnvironment();
    ::unsetenv("ZUL_SIMULATED_SENSOR");
    ASSERT_NE(bus, nullptr);
    const auto sensors = bus->Sensors();
    ASSERT_EQ(sensors.size(), 2u);
    EXPECT_EQ(sensors[0]->Identity().serial, "A-7");
    EXPECT_EQ(sensors[0]->Identity().product, "Test Probe");
    EXPECT_EQ(sensors[0]->Identity().permissionMask, 0x0Fu);
    // The sensor with no ini gets default identity values, with serial "100002".
    EXPECT_EQ(sensors[1]->Identity().serial, "100002");
    EXPECT_TRUE(std::filesystem::is_directory(base / "b"));
    EXPECT_GT(sensors[0]->Transcript().EntryLimit(), 0u);  // a program's sensor keeps a bounded record
    // With the variable unset, no simulated bus is created.
    EXPECT_EQ(CreateSimulatedBusFromEnvironment(), nullptr);
    std::filesystem::remove_all(base);
}

// The data set of a buffer as the programs read it.
CQuorra DataSet(const Bytes& buffer) {
    CQuorra set;
    // UTF-8 support is on because product names in these tests contain UTF-8 bytes.
    set.EnableUtf8Support(true);
    CQuorraUtil::LoadQorFromBuffer2(set, reinterpret_cast<const char*>(buffer.data()), buffer.size());
    return set;
}

Bytes Buffer(CQuorra& set, char version, char revision) {
    std::string buffer;
    // version and revision are single characters, such as '3' and '1' for the version 3.1 buffers
    // below.
    CQuorraUtil::StoreQorToBuffer2(set, buffer, version, revision);
    return Bytes(buffer.begin(), buffer.end());
}

// Both arrays share their index: kDateItems[k] is the info item that answers the date of
// kDateKinds[k].
const CMeasurement* const kDateKinds[5] = {&CMeasurement::Misc, &CMeasurement::Abso, &CMeasurement::Refl,
                                           &CMeasurement::Temp, &CMeasurement::Lin};
const char* const kDateItems[5] = {"cal. misc.", "cal. abs.", "cal. refl.", "cal. temp.", "cal. lin."};

// The sensors a program gets from ZUL_SIMULATED_SENSOR, one per folder below a fresh folder.
struct ProgramSensors : ::testing::Test {
    // The name carries the pid and the test's own name, so each test gets a folder of its own.
    const std::filesystem::path base = std::filesystem::temp_directory_path() /
                                       ("simprogram-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<SimUsbBus> bus;

    void TearDown() override {
        // The bus is released before its folders are removed.
        bus.reset();
        std::filesystem::remove_all(base);
    }
    // `ini` gives each folder's sensor.ini ("" for none).
    void Start(const std::vector<std::string>& ini) {
        std::string value;
        for (std::size_t i = 0; i < ini.size(); ++i) {
            const auto folder = base / std::to_string(i);
            std::filesystem::create_directories(folder);
            if (!ini[i].empty()) {
                std::FILE* file = std::fopen((folder / "sensor.ini").c_str(), "w");
                ASSERT_NE(file, nullptr);
                std::fputs(ini[i].c_str(), file);
                std::fclose(file);
            }
            // Folders are named 0, 1, 2 in ini order and joined with ':'. The variable is set only
            // around the bus's creation.
            value += (i ? ":" : "") + folder.string();
        }
        ::setenv("ZUL_SIMULATED_SENSOR", value.c_str(), 1);
        bus = CreateSimulatedBusFromEnvironment();
        ::unsetenv("ZUL_SIMULATED_SENSOR");
        ASSERT_NE(bus, nullptr);
    }
    std::shared_ptr<IUsbDevice> Open(SimSensor& sensor) {
        UsbStatus status = USBIO_ERR_FAILED;
        // Opens by the sensor's path, since several sensors share the bus.
        auto device = bus->OpenDevice(sensor.Path(), status);
        EXPECT_EQ(status, USBIO_ERR_SUCCESS);
        if (device) {
            EXPECT_EQ(device->SetConfiguration(0, {{0, 0, 4096}}), USBIO_ERR_SUCCESS);
        }
        return device;
    }
    // The text a query answers, or nothing when its 'R' block reports an error.
    static std::optional<std::string> Query(IUsbDevice& d, const std::string& line) {
        SimFixture::Send(d, line + "\n");
        const Bytes replies = SimFixture::Replies(d);
        std::string text;
        bool texts = false;
        // Scans whole blocks in order. A result with an error, or one before any text, does not
        // end the scan, so such a query falls through to nullopt.
        for (std::size_t at = 0; at + 16 <= replies.size(); at += 16) {
            const char* block = reinterpret_cast<const char*>(&replies[at]);
            if (block[0] == 'T') {
                // A full text field holds ten bytes with no zero after them, so strnlen caps the
                // read at ten.
                text.append(block + 6, strnlen(block + 6, 10));
                texts = true;
            } else if (block[0] == 'R' && block[1] == 0 && texts) {
                return text;
            }
        }
        return std::nullopt;
    }
    // One reading in W, as the measurement block carries it.
    static float Measure(IUsbDevice& d) {
        SimFixture::Send(d, "init:imm\n");
        Bytes replies;
        // No clock is advanced here, so the reading is polled for against a ten-second real-time
        // limit, and -1 means it never came.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            const Bytes more = SimFixture::Replies(d);
            replies.insert(replies.end(), more.begin(), more.end());
            for (std::size_t at = 0; at + 16 <= replies.size(); at += 16) {
                if (replies[at] != 'E') continue;
                float watts = 0;
                // The reading is copied as a float from bytes 4 to 7 of the first 'E' block.
                std::memcpy(&watts, &replies[at + 4], sizeof watts);
                return watts;
            }
            if (std::chrono::steady_clock::now() > end) return -1.0f;
        }
    }
};

TEST_F(ProgramSensors, EachSensorsDataSetsNameItAndItAnswersTheirCalibrationDates) {
    // Sets up three sensors: one with no ini, one naming a product (with UTF-8 bytes) and a
    // serial, and one with user_data_set=0.
    Start({"", "product=Probe & Co M\xC3\xBCnchen\nserial=A-7\n", "user_data_set=0\n"});
    const auto sensors = bus->Sensors();
    ASSERT_EQ(sensors.size(), 3u);
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const SimIdentity id = sensors[i]->Identity();
        SCOPED_TRACE(id.product + " " + id.serial);
        CQuorra factory = DataSet(sensors[i]->Flash()->calibrationData);
        EXPECT_EQ(factory.GetSensorName(), id.product);
        EXPECT_EQ(factory.GetSerialNumber(), id.serial);
        EXPECT_GT(factory.GetChannelNumber(), 0);
        if (id.userDataSet) {
            CQuorra user = DataSet(sensors[i]->Flash()->userCalibrationData);
            EXPECT_EQ(user.GetSensorName(), id.product);
            EXPECT_EQ(user.GetSerialNumber(), id.serial);
            EXPECT_EQ(user.GetChannelNumber(), 0);
            EXPECT_GE(user.GetSParaDeviceNumber(), 1);
        } else {
            EXPECT_TRUE(sensors[i]->Flash()->userCalibrationData.empty());
        }
        // user_calibration.bin exists exactly when the sensor has a user data set.
        EXPECT_EQ(std::filesystem::exists(base / std::to_string(i) / "user_calibration.bin"), id.userDataSet);
        auto d = Open(*sensors[i]);
        for (int k = 0; k < 5; ++k) {
            EXPECT_FALSE(factory.GetCalDate(kDateKinds[k]).empty());
            // Each date the sensor answers must match the one in its own factory data set.
            EXPECT_EQ(Query(*d, std::string("syst:info? \"") + kDateItems[k] + "\""),
                      factory.GetCalDate(kDateKinds[k]))
                << kDateItems[k];
        }
    }
    // With no ini, the first sensor keeps the default product and gets serial "100001".
    EXPECT_EQ(sensors[0]->Identity().product, SimIdentity().product);
    EXPECT_EQ(sensors[0]->Identity().serial, "100001");
    EXPECT_EQ(sensors[1]->Identity().product, "Probe & Co M\xC3\xBCnchen");
}

TEST_F(ProgramSensors, TheDatesAnsweredAreThoseOfTheFactoryDataSetStoredLast) {
    // The ini sets the "cal. lin." date, which must win over the data set sent below.
    Start({"info.cal. lin.=from the ini\n"});
    SimSensor& sensor = *bus->Sensors()[0];
    auto d = Open(sensor);
    CQuorra factory = DataSet(sensor.Flash()->calibrationData);
    factory.SetCalDate(&CMeasurement::Refl, "2027-01-02");
    factory.SetCalDate(&CMeasurement::Temp, "");
    // The changed set is stored as version 3.1 and sent in a definite-length block. For example, a
    // 1234-byte buffer goes out as "#41234" followed by its bytes.
    const Bytes stored = Buffer(factory, '3', '1');
    const std::string length = std::to_string(stored.size());
    SimFixture::Send(*d, "cal:data #" + std::to_string(length.size()) + length +
                             std::string(stored.begin(), stored.end()));
    const Bytes done = SimFixture::Replies(*d);
    ASSERT_GE(done.size(), 16u);
    EXPECT_EQ(Bytes(done.end() - 16, done.end()), Block({'R', 0, 1, 1}));
    EXPECT_EQ(Query(*d, "syst:info? \"cal. refl.\""), "2027-01-02");
    // Single quotes around the item name are accepted too.
    EXPECT_EQ(Query(*d, "syst:info? 'cal. temp.'"), "");  // an empty date is an empty text, at once
    EXPECT_EQ(Query(*d, "syst:info? \"cal. lin.\""), "from the ini");
    // An unknown item ends in an error result, so Query yields nullopt.
    EXPECT_EQ(Query(*d, "syst:info? \"cal. nothing\""), std::nullopt);
}

// The device editor takes every device of a new sensor's data sets as it
// is: each has its power limits, above 0 W and the lower below the upper.
TEST_F(ProgramSensors, EveryDeviceOfTheNewDataSetsHasSoundPowerLimits) {
    Start({""});
    const std::shared_ptr<SimFlash> flash = bus->Sensors()[0]->Flash();
    // Both data sets of a fresh sensor are checked, the factory set and the user set.
    for (const Bytes* buffer : {&flash->calibrationData, &flash->userCalibrationData}) {
        SCOPED_TRACE(buffer == &flash->calibrationData ? "factory data set" : "user data set");
        CQuorra set = DataSet(*buffer);
        ASSERT_GT(set.GetSParaDeviceNumber(), 0);
        for (std::int32_t device = 0; device < set.GetSParaDeviceNumber(); ++device) {
            SCOPED_TRACE("device " + std::to_string(device + 1));
            EXPECT_GT(set.GetSParaMinPower(device), 0.0);
            EXPECT_LT(set.GetSParaMinPower(device), set.GetSParaMaxPower(device));
        }
    }
}

TEST_F(ProgramSensors, ReadingsCarryALittleNoise) {
    Start({""});
    auto d = Open(*bus->Sensors()[0]);
    // One average over a very short aperture keeps each reading quick. Replies discards the two
    // settings' results.
    SimFixture::Send(*d, "sens:aver:coun 1\nsens:pow:avg:aper 1e-5\n");
    SimFixture::Replies(*d);
    const float first = Measure(*d), second = Measure(*d);
    EXPECT_NE(first, second);
    // With no input power set, each reading sits within 10 µW of 1 mW, yet two readings in a row
    // differ.
    for (float watts : {first, second}) EXPECT_NEAR(watts, 1e-3, 1e-5);
}

TEST(SimDataSetTest, OnlyAnIntactVersion31BufferIsRenamed) {
    CQuorra set;
    set.SetSensorName("old");
    set.SetSerialNumber("1");
    set.SetStockNumber("1424.6721.02");
    // The name carries markup characters and UTF-8 bytes, and the stock number must survive the
    // rename.
    const Bytes v31 = Buffer(set, '3', '1');
    Bytes renamed = v31;
    ASSERT_TRUE(simdataset::Rename(renamed, "ZUL <6G> & M\xC3\xBCller", "100009"));
    CQuorra back = DataSet(renamed);
    EXPECT_EQ(back.GetSensorName(), "ZUL <6G> & M\xC3\xBCller");
    EXPECT_EQ(back.GetSerialNumber(), "100009");
    EXPECT_EQ(back.GetStockNumber(), "1424.6721.02");

    Bytes flipped = v31;
    // Flipping a single bit at byte 30 must be enough to make the buffer count as damaged.
    flipped[30] ^= 1;
    // Refused buffers are version 3.0, the flipped buffer, one byte short, and 30 zero bytes. For
    // each, Rename leaves the bytes as they were and CalDate finds nothing.
    const Bytes refused[] = {Buffer(set, '3', '0'), flipped, Bytes(v31.begin(), v31.end() - 1), Bytes(30, 0)};
    for (const Bytes& buffer : refused) {
        Bytes copy = buffer;
        EXPECT_FALSE(simdataset::Rename(copy, "new", "2"));
        EXPECT_EQ(copy, buffer);
        EXPECT_EQ(simdataset::CalDate(buffer, "misc"), std::nullopt);
    }
}

TEST(SimTranscriptTest, KeepsTheNewestEntriesWithinItsLimit) {
    SimTranscript transcript;
    // Ten entries go into a limit of four.
    transcript.SetEntryLimit(4);
    for (int i = 0; i < 10; ++i) {
        SimTranscriptEntry e;
        e.request = static_cast<std::uint8_t>(i);
        transcript.Add(e);
    }
    const auto entries = transcript.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_LE(entries.size(), 4u);
    // The kept entries are the newest, in order: with four kept, requests 6, 7, 8 and 9.
    for (std::size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].request, 10 - entries.size() + i);
}

}  // namespace
