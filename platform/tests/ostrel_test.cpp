// Ostrel against the simulated sensor: the device list, commands with string
// and binary results, block sends into the user and factory data sets, the
// sensor's error codes, vendor requests and bounded waits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ostrel/Ostrel.h"
#include "simsensor/SimUsbBus.h"
#include "usbio/UsbBackend.h"

namespace {

// Installs a fresh simulated bus holding one sensor before the driver opens, so the driver finds
// that sensor. TearDown closes the driver before it removes the backend.
class OstrelTest : public ::testing::Test {
protected:
    void SetUp() override {
        bus = std::make_shared<SimUsbBus>();
        SimIdentity id;
        id.serial = "101234";
        id.infoItems["cal. misc."] = "2024-05-06";
        sensor = bus->AddSensor(id);
        SetUsbBackend(bus);
        ASSERT_EQ(ZulOpenDriver(), 0);
    }
    void TearDown() override {
        ZulCloseDriver();
        SetUsbBackend(nullptr);
    }
    // Locks the device list, takes entry 0's descriptor, commits the list and opens the sensor by
    // that descriptor. It uses EXPECT, so a handle is returned even after a failure.
    ZulHandle Open() {
        ZulLockDeviceList();
        char descriptor[640], type[128], serial[128];
        std::int32_t flag = 0;
        EXPECT_EQ(ZulGetDeviceInfo(0, descriptor, type, serial, &flag), 0);
        ZulCommitDeviceList();
        ZulHandle handle = 0;
        EXPECT_EQ(ZulOpenSensor(descriptor, &handle), 0);
        EXPECT_NE(handle, 0);
        return handle;
    }
    std::string StringResult(ZulHandle h) {
        const std::int32_t n = ZulGetStringResult(h, nullptr, 0);
        if (n <= 0) return "<none>";
        std::string text(static_cast<std::size_t>(n), '\0');
        EXPECT_EQ(ZulGetStringResult(h, &text[0], n), 0);
        return text.c_str();
    }
    // Checks that the pending result is binary, reads its length, then reads it whole; the count
    // read must equal that length.
    std::string BinaryResult(ZulHandle h) {
        std::int32_t length = -1, kind = -1;
        EXPECT_EQ(ZulGetData(h, &kind, nullptr, nullptr), 0);
        EXPECT_EQ(kind, ostrel::kBinaryResult);
        EXPECT_EQ(ZulGetBinaryResultLength(h, &length), 0);
        std::string block(static_cast<std::size_t>(length), '\0');
        std::int32_t count = 0;
        EXPECT_EQ(ZulGetBinaryResult(h, &block[0], length, &count), 0);
        EXPECT_EQ(count, length);
        return block;
    }

    std::shared_ptr<SimUsbBus> bus;
    std::shared_ptr<SimSensor> sensor;
};

// A valid version 2/3 buffer head: magic and the total length at 16.
std::string CalBuffer(char fill, std::size_t size) {
    std::string b(size, fill);
    const std::string magic = "V&M_CALIB_DATA";
    b.replace(0, magic.size(), magic);
    for (int i = 0; i < 4; ++i)
        b[16 + static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return b;
}

TEST_F(OstrelTest, ListsTheSensorWithTypeSerialAndFlag) {
    ASSERT_EQ(ZulLockDeviceList(), 0);
    std::int32_t count = 0;
    ASSERT_EQ(ZulGetDeviceListLength(&count), 0);
    ASSERT_EQ(count, 1);
    char descriptor[640], type[128], serial[128];
    std::int32_t flag = 0;
    ASSERT_EQ(ZulGetDeviceInfo(0, descriptor, type, serial, &flag), 0);
    EXPECT_STREQ(type, "ZUL 6G Power Sensor");
    EXPECT_STREQ(serial, "101234");
    EXPECT_EQ(flag, 1);
    // With one sensor on the bus, index 1 is out of range.
    EXPECT_EQ(ZulGetDeviceInfo(1, descriptor, type, serial, &flag), ostrel::kInvalidParameter);
    EXPECT_EQ(ZulCommitDeviceList(), 0);
}

TEST_F(OstrelTest, StringResultAndUserDataRoundTrip) {
    const ZulHandle h = Open();
    ASSERT_EQ(ZulSendCommand(h, "syst:info? \"cal. misc.\"", 2000), 0);
    EXPECT_EQ(StringResult(h), "2024-05-06");

    // The probe: a sensor that knows the user data set refuses the empty block.
    ASSERT_EQ(ZulSendCommand(h, "cal:user:data #10", 2000), 0);
    std::int32_t code = 0;
    ASSERT_EQ(ZulGetError(h, &code), 0);
    EXPECT_EQ(code, ostrel::kSensorFormatError);
    // Emptying the queue makes the next error query see only the block that follows.
    ASSERT_EQ(ZulEmptyErrorQueue(h), 0);

    const std::string user = CalBuffer('u', 300), factory = CalBuffer('f', 200);
    ASSERT_EQ(
        ZulSendBinaryBlock(h, "cal:user:data", user.data(), static_cast<std::int32_t>(user.size()), 5000), 0);
    ASSERT_EQ(ZulGetError(h, &code), 0);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(
        ZulSendBinaryBlock(h, "cal:data", factory.data(), static_cast<std::int32_t>(factory.size()), 5000),
        0);

    ASSERT_EQ(ZulSendCommand(h, "cal:user:data?", 5000), 0);
    EXPECT_EQ(BinaryResult(h), user);
    ASSERT_EQ(ZulSendCommand(h, "cal:data?", 5000), 0);
    EXPECT_EQ(BinaryResult(h), factory);
    std::int32_t available = 1;
    ASSERT_EQ(ZulDataAvailable(h, &available), 0);
    // Both results have been read, so nothing is left waiting.
    EXPECT_EQ(available, 0);
    EXPECT_EQ(ZulSendVendorOutRequest(h, 1, 1, 0), 0);
    EXPECT_EQ(ZulCloseSensor(h), 0);
    // A closed handle is refused.
    EXPECT_EQ(ZulSendCommand(h, "*idn?", 100), ostrel::kInvalidHandle);
}

// Adds a second sensor at index 1 whose firmware lacks the user data set; the same probe then
// reports an unknown command.
TEST_F(OstrelTest, FirmwareWithoutUserDataSetAnswersUnknownCommand) {
    SimIdentity id = sensor->Identity();
    id.userDataSet = false;
    sensor = bus->AddSensor(id);
    ZulLockDeviceList();
    char descriptor[640], type[128], serial[128];
    std::int32_t flag = 0;
    ASSERT_EQ(ZulGetDeviceInfo(1, descriptor, type, serial, &flag), 0);
    ZulCommitDeviceList();
    ZulHandle h = 0;
    ASSERT_EQ(ZulOpenSensor(descriptor, &h), 0);
    ASSERT_EQ(ZulSendCommand(h, "cal:user:data #10", 2000), 0);
    std::int32_t code = 0;
    ASSERT_EQ(ZulGetError(h, &code), 0);
    EXPECT_EQ(code, ostrel::kSensorUnknownCommand);
}

TEST_F(OstrelTest, SilentSensorEndsTheWaitAtTheTimeOut) {
    const ZulHandle h = Open();
    SimFaults faults;
    faults.silence = true;
    sensor->SetFaults(faults);
    EXPECT_EQ(ZulSendCommand(h, "*idn?", 50), ostrel::kTimeout);
    // A time-out of 0 also ends at the time-out instead of waiting without bound.
    EXPECT_EQ(ZulSendCommand(h, "*rst;*idn?", 0), ostrel::kTimeout);  // no "wait forever"
}

TEST(OstrelErrorText, LengthThenText) {
    for (ZulStatus status : {ostrel::kTimeout, ostrel::kSensorUnknownCommand, ostrel::kInvalidHandle}) {
        const std::int32_t n = ZulGetErrorText(status, nullptr, 0);
        ASSERT_GT(n, 1);
        std::string text(static_cast<std::size_t>(n), '\0');
        EXPECT_EQ(ZulGetErrorText(status, &text[0], n), n);
        // The text fills the buffer exactly, with its terminator as the last byte.
        EXPECT_EQ(text.size(), strlen(text.c_str()) + 1);
    }
    // A 4-byte buffer gets 3 characters and a terminator.
    char small[4];
    ZulGetErrorText(ostrel::kTimeout, small, sizeof small);
    EXPECT_EQ(std::string(small), "The");
}

}  // namespace
