/*
 * Tests CCheckFlashFileHeader::Check, which reads the fixed 236-byte header of a firmware image
 * and compares it with a connected sensor. BuildFile writes each header field at its byte offset
 * in little-endian order. FakeSensor answers the identity getters and vendor requests with
 * settable values and logs each request, and RecordingBox keeps every message shown. Each run
 * writes the file, calls Setup with the box, path and sensor, and then calls Check. The tests
 * assert the result, the one message reported and which device requests were made, showing that
 * checking stops at the first failure and runs only for flag bits that are set.
 */
#include "firmware/CheckFlashFileHeader.h"

#include "firmware_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <set>
#include <utility>

using namespace firmware_test;

namespace {

// The header fields, written at their byte offsets by hand.
struct HeaderFields {
    // These defaults agree with FakeSensor's defaults, so a file built from them passes. With
    // flags 0x3FFF, every check in the failure table is active.
    std::string magic = "arhdr_01";
    std::int16_t length = 236;
    std::uint16_t flags = 0x3FFF;
    std::uint32_t parameterA = 0x11223344;
    std::uint32_t parameterB = 0xA0B0C0D0;
    std::uint16_t vendorId = 0x1BC7;
    std::uint16_t productId = 0x0042;
    std::string manufacturer = "Acme RF";
    std::string product = "PowerSensor 9";
    std::string serialLowest = "100000", serialHighest = "199999";
    std::string versionLowest = "02.00", versionHighest = "02.99";
    std::string variantLowest = "A", variantHighest = "C";
    std::string subvariantLowest = "1", subvariantHighest = "5";
    std::uint32_t permission = 0x00000003;
    std::uint32_t refuse = 0x00000011;
    std::uint8_t type = 5;
};

// Writes the low byte first.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = v & 0xFF;
    b[at + 1] = v >> 8;
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = (v >> (8 * i)) & 0xFF;
}

// Copies at most width bytes: a text of exactly width bytes has no terminator.
void PutText(Bytes& b, std::size_t at, const std::string& text, std::size_t width) {
    std::memcpy(&b[at], text.data(), std::min(text.size(), width));
}

// Layout: the magic is at 0 to 7, the length at 8 and the flags at 10. The two parameters sit at
// 12 and 16, and the vendor and product IDs at 20 and 22. The manufacturer and product texts take
// 60 bytes each at 24 and 84, and eight 10-byte range texts start at 144. The permission and
// refuse masks are at 224 and 228 and the type is at 232. The payload starts at 236 and is filled
// with the low byte of each index.
Bytes BuildFile(const HeaderFields& h, std::size_t payloadSize = 64) {
    // The zero fill gives every shorter text its terminator.
    Bytes b(236 + payloadSize, 0);
    PutText(b, 0, h.magic, 8);
    Put16(b, 8, static_cast<std::uint16_t>(h.length));
    Put16(b, 10, h.flags);
    Put32(b, 12, h.parameterA);
    Put32(b, 16, h.parameterB);
    Put16(b, 20, h.vendorId);
    Put16(b, 22, h.productId);
    PutText(b, 24, h.manufacturer, 60);
    PutText(b, 84, h.product, 60);
    const std::string* ranges[] = {&h.serialLowest,     &h.serialHighest,    &h.versionLowest,
                                   &h.versionHighest,   &h.variantLowest,    &h.variantHighest,
                                   &h.subvariantLowest, &h.subvariantHighest};
    for (int i = 0; i < 8; ++i) PutText(b, 144 + 10 * i, *ranges[i], 10);
    Put32(b, 224, h.permission);
    Put32(b, 228, h.refuse);
    b[232] = h.type;
    for (std::size_t i = 236; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

struct FakeSensor : CFlashDeviceLink {
    std::string manufacturer = "Acme RF";
    std::string product = "PowerSensor 9";
    std::string serial = "100500";
    std::uint16_t vendorId = 0x1BC7;
    std::uint16_t productId = 0x0042;
    std::uint32_t permission = 0x0000000F;
    std::uint32_t refuse = 0x00000001;
    std::string version = "02.10", variant = "B", subvariant = "3";
    std::set<int> failingIndexes;
    std::vector<std::pair<int, int>> requests;  // request, index

    std::string GetManufacturer() const override { return manufacturer; }
    std::string GetProduct() const override { return product; }
    std::string GetSerial() const override { return serial; }
    std::uint16_t GetVendorId() const override { return vendorId; }
    std::uint16_t GetProductId() const override { return productId; }
    // A request other than 6, or an index listed in failingIndexes, fails. Index 1 replies with
    // the permission mask and then the refuse mask, index 2 with the version, index 3 with the
    // variant, and any other index with the subvariant.
    bool VendorInRequest(std::uint8_t* buffer, std::uint32_t length, int request, int index) override {
        requests.emplace_back(request, index);
        if (request != 6 || failingIndexes.count(index) != 0) return false;
        Bytes reply(length, 0);
        if (index == 1) {
            Put32(reply, 0, permission);
            Put32(reply, 4, refuse);
        } else {
            const std::string& text = index == 2 ? version : index == 3 ? variant : subvariant;
            PutText(reply, 0, text, length);
        }
        std::memcpy(buffer, reply.data(), length);
        return true;
    }
};

struct RecordingBox : CMessageBox {
    struct Shown {
        std::string text, caption;
        MbIcon icon;
    };
    std::vector<Shown> shown;
    MbResult Show(const std::string& text, const std::string& caption, MbButtons, MbIcon icon) override {
        shown.push_back({text, caption, icon});
        return MbResult::Ok;
    }
};

class HeaderCheck : public ::testing::Test {
protected:
    // Setup is called on every run because the fixture reuses one checker. The path is passed by
    // address, so m_path must outlive the check.
    bool Run(const Bytes& file) {
        WriteBytes(m_path, file);
        m_checker.Setup(&m_box, &m_path, &m_sensor);
        return m_checker.Check();
    }
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& shown : m_box.shown) texts.push_back(shown.text);
        return texts;
    }

    CScratchFolder m_folder;
    // m_folder is declared first, so it is already constructed when this path is built from it.
    std::string m_path = m_folder / "image.zul";
    FakeSensor m_sensor;
    RecordingBox m_box;
    CCheckFlashFileHeader m_checker;
};

TEST_F(HeaderCheck, MatchingHeaderPassesAndExposesItsFields) {
    HeaderFields h;
    h.type = 2;
    // With type 2 IsProgramSkipped is true, while type 13 in the next test leaves it false. The
    // four device requests go out in index order, 1 to 4.
    ASSERT_TRUE(Run(BuildFile(h)));
    EXPECT_TRUE(m_box.shown.empty());
    EXPECT_EQ(m_checker.GetHeaderLength(), 236);
    EXPECT_EQ(m_checker.GetParameterA(), 0x11223344u);
    EXPECT_EQ(m_checker.GetParameterB(), 0xA0B0C0D0u);
    EXPECT_EQ(m_checker.GetType(), 2);
    EXPECT_TRUE(m_checker.IsProgramSkipped());
    const std::vector<std::pair<int, int>> deviceInfo = {{6, 1}, {6, 2}, {6, 3}, {6, 4}};
    EXPECT_EQ(m_sensor.requests, deviceInfo);
}

TEST_F(HeaderCheck, ContainerTypeDoesNotSkipProgramming) {
    HeaderFields h;
    h.type = 13;
    ASSERT_TRUE(Run(BuildFile(h)));
    EXPECT_FALSE(m_checker.IsProgramSkipped());
}

struct FailureCase {
    const char* name;
    std::function<void(HeaderFields&, FakeSensor&)> change;
    const char* message;
};

TEST_F(HeaderCheck, EachCheckFailsAloneWithItsMessage) {
    // Each case moves one field of the file or sensor away from the matching defaults. The
    // messages show that texts are compared exactly ("Acme  RF" with two blanks fails), IDs are
    // printed as four upper-case hex digits and masks as eight.
    const FailureCase cases[] = {
        {"magic", [](HeaderFields& h, FakeSensor&) { h.magic = "arhdr_02"; }, "Not a valid ZUL file !"},
        {"negative length", [](HeaderFields& h, FakeSensor&) { h.length = -1; }, "Not a valid ZUL file !"},
        {"length beyond end", [](HeaderFields& h, FakeSensor&) { h.length = 236 + 64 + 1; },
         "Not a valid ZUL file !"},
        {"device info", [](HeaderFields&, FakeSensor& s) { s.failingIndexes = {3}; },
         "Error in reading device info !"},
        {"manufacturer", [](HeaderFields& h, FakeSensor&) { h.manufacturer = "Acme  RF"; },
         "USB manufacturer strings do not match !\r\nDevice: Acme RF\r\nFile: Acme  RF"},
        {"product", [](HeaderFields&, FakeSensor& s) { s.product = "PowerSensor 8"; },
         "USB product strings do not match !\r\nDevice: PowerSensor 8\r\nFile: PowerSensor 9"},
        {"vendor id", [](HeaderFields& h, FakeSensor&) { h.vendorId = 0x1bc8; },
         "USB vendor IDs do not match !\r\nDevice: 0x1BC7\r\nFile: 0x1BC8"},
        {"product id", [](HeaderFields&, FakeSensor& s) { s.productId = 0xabc; },
         "USB product IDs do not match !\r\nDevice: 0x0ABC\r\nFile: 0x0042"},
        {"serial low", [](HeaderFields& h, FakeSensor&) { h.serialLowest = "100501"; },
         "Serialnumber is not in the permitted range !\r\nLowest  SN: 100501\r\nCurrent SN: 100500"},
        {"serial high", [](HeaderFields& h, FakeSensor&) { h.serialHighest = "100499"; },
         "Serialnumber is not in the permitted range !\r\nHighest SN: 100499\r\nCurrent SN: 100500"},
        {"version low", [](HeaderFields&, FakeSensor& s) { s.version = "01.99"; },
         "HW version is not in the permitted range !\r\nLowest  HV: 02.00\r\nCurrent HV: 01.99"},
        {"version high", [](HeaderFields& h, FakeSensor&) { h.versionHighest = "02.09"; },
         "HW version is not in the permitted range !\r\nHighest HV: 02.09\r\nCurrent HV: 02.10"},
        {"variant low", [](HeaderFields& h, FakeSensor&) { h.variantLowest = "C"; },
         "HW variant is not in the permitted range !\r\nLowest  HV: C\r\nCurrent HV: B"},
        {"variant high", [](HeaderFields&, FakeSensor& s) { s.variant = "D"; },
         "HW variant is not in the permitted range !\r\nHighest HV: C\r\nCurrent HV: D"},
        {"subvariant low", [](HeaderFields&, FakeSensor& s) { s.subvariant = "0"; },
         "HW subvariant is not in the permitted range !\r\nLowest  HV: 1\r\nCurrent HV: 0"},
        {"subvariant high", [](HeaderFields& h, FakeSensor&) { h.subvariantHighest = "2"; },
         "HW subvariant is not in the permitted range !\r\nHighest HV: 2\r\nCurrent HV: 3"},
        {"permission", [](HeaderFields& h, FakeSensor&) { h.permission = 0x00000010; },
         "Bitmaskpermission rejected (permission bitmask) !\r\nFile      BM: 00000010\r\nDevice BM: "
         "0000000F"},
        {"refuse", [](HeaderFields& h, FakeSensor&) { h.refuse = 0x00000010; },
         "Bitmaskpermission rejected (refuse bitmask) !\r\nFile      BM: 00000010\r\nDevice BM: 00000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderFields h;
        // Resets the sensor and the box so each case starts from the passing defaults.
        m_sensor = FakeSensor();
        m_box.shown.clear();
        c.change(h, m_sensor);
        EXPECT_FALSE(Run(BuildFile(h)));
        ASSERT_EQ(m_box.shown.size(), 1u);
        EXPECT_EQ(m_box.shown[0].text, c.message);
        EXPECT_EQ(m_box.shown[0].caption, "Error");
        EXPECT_EQ(m_box.shown[0].icon, MbIcon::Stop);
    }
}

TEST_F(HeaderCheck, FailedDeviceInfoStopsBeforeEveryLaterCheck) {
    HeaderFields h;
    h.flags = 0x0044;  // manufacturer string and lowest hardware version
    h.manufacturer = "Other maker";
    m_sensor.failingIndexes = {1};
    EXPECT_FALSE(Run(BuildFile(h)));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error in reading device info !"});
    // Only the first request was made and the manufacturer mismatch was never reported. So the
    // device info is read before the flagged comparisons, and a failed read ends the check.
    EXPECT_EQ(m_sensor.requests, (std::vector<std::pair<int, int>>{{6, 1}}));
}

TEST_F(HeaderCheck, FirstFailingCheckInOrderIsTheOneReported) {
    HeaderFields h;
    h.manufacturer = "Other maker";  // step 5
    h.vendorId = 0x1234;             // step 7
    h.refuse = 0;                    // step 15
    EXPECT_FALSE(Run(BuildFile(h)));
    ASSERT_EQ(m_box.shown.size(), 1u);
    EXPECT_EQ(m_box.shown[0].text.rfind("USB manufacturer strings do not match !", 0), 0u);

    HeaderFields invalid;
    // The magic is compared with case, and an invalid file fails before the sensor is asked
    // anything.
    invalid.magic = "ARHDR_01";
    invalid.manufacturer = "Other maker";
    m_box.shown.clear();
    m_sensor.requests.clear();
    EXPECT_FALSE(Run(BuildFile(invalid)));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Not a valid ZUL file !"});
    EXPECT_TRUE(m_sensor.requests.empty());
}

TEST_F(HeaderCheck, NoFlagsPassesAnySensorWithoutAskingIt) {
    HeaderFields h;
    h.flags = 0;
    h.manufacturer = "Someone else";
    h.permission = 0xFFFFFFFF;
    // With no flag bits set no check runs, so a mismatching file passes and the failing sensor is
    // never asked.
    m_sensor.failingIndexes = {1, 2, 3, 4};
    EXPECT_TRUE(Run(BuildFile(h)));
    EXPECT_TRUE(m_sensor.requests.empty());
    EXPECT_TRUE(m_box.shown.empty());
}

TEST_F(HeaderCheck, OnlyIdentityFlagsSendNoVendorRequest) {
    HeaderFields h;
    h.flags = 0x003F;
    EXPECT_TRUE(Run(BuildFile(h)));
    EXPECT_TRUE(m_sensor.requests.empty());
}

TEST_F(HeaderCheck, RangesCompareAsTextByteByByte) {
    struct Case {
        const char* lowest;
        const char* serial;
        bool passes;
    } cases[] = {
        {"100", "99", true},  // "99" sorts after "100"
        {"100", "1000", true},  {"100", "10", false},
        {"abc", "ABC", false},   // capitals sort before small letters
        {"\x7f", "\x80", true},  // bytes above 0x7F sort last
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        HeaderFields h;
        // Only the lowest-serial check is on, so each case passes exactly when the serial is not
        // below the bound in unsigned byte order; "99" is not below "100" because '9' is greater
        // than '1'.
        h.flags = FlashCheck::kSerialLowest;
        h.serialLowest = c.lowest;
        m_sensor.serial = c.serial;
        m_box.shown.clear();
        EXPECT_EQ(Run(BuildFile(h)), c.passes);
    }
}

TEST_F(HeaderCheck, TextFieldFillingItsWidthEndsAtTheField) {
    HeaderFields h;
    h.flags = FlashCheck::kSerialLowest | FlashCheck::kSerialHighest;
    h.serialLowest = "1000000000";  // all ten bytes, no terminator
    h.serialHighest = "1999999999";
    m_sensor.serial = "1000000000";
    // The checker must stop reading at the 10-byte width. "1000000000" equals the lowest bound and
    // is below the highest.
    EXPECT_TRUE(Run(BuildFile(h))) << (m_box.shown.empty() ? "" : m_box.shown[0].text);
}

TEST_F(HeaderCheck, MasksFollowTheirBitRules) {
    // Permission rule: every bit set in the file's mask must also be set in the sensor's, so 0x3
    // against 0x1 fails. Refuse rule: every bit set in the sensor's mask must also be set in the
    // file's, so 0x1 against 0x3 fails. Zero masks pass both rules.
    struct Case {
        std::uint16_t flag;
        std::uint32_t file, sensor;
        bool passes;
    } cases[] = {
        {FlashCheck::kPermissionMask, 0x3, 0x1, false}, {FlashCheck::kPermissionMask, 0x1, 0x3, true},
        {FlashCheck::kPermissionMask, 0x0, 0x0, true},  {FlashCheck::kRefuseMask, 0x0, 0x0, true},
        {FlashCheck::kRefuseMask, 0x3, 0x1, true},      {FlashCheck::kRefuseMask, 0x1, 0x3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flag << " " << c.file << " " << c.sensor);
        HeaderFields h;
        h.flags = c.flag;
        h.permission = h.refuse = c.file;
        m_sensor.permission = m_sensor.refuse = c.sensor;
        EXPECT_EQ(Run(BuildFile(h)), c.passes);
    }
}

TEST_F(HeaderCheck, HeaderLengthUpToTheFileEndIsValid) {
    HeaderFields h;
    h.length = 236 + 64;  // empty payload
    EXPECT_TRUE(Run(BuildFile(h)));
}

TEST_F(HeaderCheck, ShortFileCannotGiveItsHeader) {
    Bytes file = BuildFile(HeaderFields());
    // 235 bytes is one byte short of the 236-byte header.
    file.resize(235);
    EXPECT_FALSE(Run(file));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to read file header !"});
}

TEST_F(HeaderCheck, UnopenableFileIsReported) {
    const std::string missing = m_folder / "missing.zul";
    m_checker.Setup(&m_box, &missing, &m_sensor);
    EXPECT_FALSE(m_checker.Check());
    // The message names the path and then the system's error text.
    EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to open file !\r\n" + missing +
                                                   "\r\nNo such file or directory"});
    EXPECT_TRUE(m_sensor.requests.empty());
}

TEST_F(HeaderCheck, AFifoIsRefusedWithoutWaitingForAWriter) {
    const std::string pipe = m_folder / "pipe.zul";
    // Opening a FIFO for reading blocks until a writer opens it. The test expects Check to refuse
    // the FIFO as not a regular file and return.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    m_checker.Setup(&m_box, &pipe, &m_sensor);
    EXPECT_FALSE(m_checker.Check());
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Unable to open file !\r\n" + pipe + "\r\nNot a regular file"});
}

}  // namespace
