// The transfer workers and the sensor finder on the Ostrel path against the
// simulated sensor, with no VISA library present.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SampleSets.h"
#include "quorra/QuorraUtil.h"
#include "simsensor/SimUsbBus.h"
#include "transfer/SensorList.h"
#include "transfer/TransferWork.h"
#include "usbio/UsbBackend.h"

namespace {

std::string Buffer(CQuorra& set, char version = '3', char revision = '0') {
    std::string buffer;
    CQuorraUtil::StoreQorToBuffer2(set, buffer, version, revision);
    return buffer;
}

class RecordingList : public SensorList {
public:
    RecordingList() : SensorList(2000) {}
    void Log(const char* text) override { logged.push_back(text); }
    std::vector<std::string> logged;
};

class TransferOstrel : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("ZUL_VISA_LIBRARY", "/nonexistent/libvisa.so", 1);
        bus = std::make_shared<SimUsbBus>();
        SimIdentity id;
        id.product = "ZUL-Z51";
        id.serial = "100017";
        sensor = bus->AddSensor(id);
        SetUsbBackend(bus);
        list = std::make_unique<RecordingList>();
    }
    void TearDown() override {
        list.reset();
        SetUsbBackend(nullptr);
    }
    ZulHandle Open() {
        list->Scan(false);
        EXPECT_EQ(list->Sensors().size(), 1u);
        ZulHandle handle = 0;
        EXPECT_EQ(ZulOpenSensor(list->Sensors().at(0).resourceDescriptor.c_str(), &handle), 0);
        return handle;
    }
    transfer::StatusReport Report() {
        return [this](ZulStatus s) { return list->ReportDriverError(s); };
    }

    std::shared_ptr<SimUsbBus> bus;
    std::shared_ptr<SimSensor> sensor;
    std::unique_ptr<RecordingList> list;
};

TEST_F(TransferOstrel, WithoutVisaOnlyOstrelSensorsAreListedSilently) {
    EXPECT_FALSE(list->VisaAvailable());
    list->Scan(true);
    ASSERT_EQ(list->Sensors().size(), 1u);
    EXPECT_EQ(list->Sensors()[0].type, "ZUL-Z51");
    EXPECT_EQ(list->Sensors()[0].serialNo, "100017");
    EXPECT_EQ(list->Sensors()[0].connectionType, 0);
    EXPECT_TRUE(list->logged.empty());
}

TEST_F(TransferOstrel, UserThenFactoryDataSetDownloadAndUploadAgain) {
    CQuorra user = UserSetWithDevices();
    CQuorra factory = FactorySet();
    const std::string userBlock = Buffer(user), factoryBlock = Buffer(factory, '3', '1');
    const ZulHandle h = Open();

    EXPECT_EQ(transfer::DownloadLegacyWork(h, 5000, false, &userBlock), 0);
    EXPECT_EQ(transfer::DownloadLegacyWork(h, 5000, true, &factoryBlock), 0);
    EXPECT_EQ(sensor->Flash()->userCalibrationData,
              std::vector<std::uint8_t>(userBlock.begin(), userBlock.end()));

    ASSERT_EQ(transfer::UploadLegacyWork(h, 5000, false), 0);
    EXPECT_EQ(transfer::ReadBinaryResult(h, 2000, Report()), userBlock);
    ASSERT_EQ(transfer::UploadLegacyWork(h, 5000, true), 0);
    EXPECT_EQ(transfer::ReadBinaryResult(h, 2000, Report()), factoryBlock);
    EXPECT_TRUE(list->logged.empty());
    ZulCloseSensor(h);
}

TEST_F(TransferOstrel, SensorWithoutUserDataSetGetsAndGivesTheFactoryDataSet) {
    SimIdentity id = sensor->Identity();
    id.userDataSet = false;
    id.serial = "100018";
    sensor->Unplug();
    sensor = bus->AddSensor(id);
    CQuorra user = UserSetWithDevices();
    const std::string block = Buffer(user);
    const ZulHandle h = Open();
    EXPECT_EQ(transfer::DownloadLegacyWork(h, 5000, false, &block), 0);
    EXPECT_TRUE(sensor->Flash()->userCalibrationData.empty());
    ASSERT_EQ(transfer::UploadLegacyWork(h, 5000, false), 0);
    EXPECT_EQ(transfer::ReadBinaryResult(h, 2000, Report()), block);
}

TEST_F(TransferOstrel, UnexpectedProbeAnswerWritesNothingAndIsNoSuccess) {
    SimFaults faults;
    faults.commandErrors["cal:user:data"] = 134;  // the probe fails in another way
    sensor->SetFaults(faults);
    CQuorra user = UserSetWithDevices();
    const std::string block = Buffer(user);
    const ZulHandle h = Open();
    const ZulStatus status = transfer::DownloadLegacyWork(h, 5000, false, &block);
    EXPECT_EQ(static_cast<std::uint32_t>(status), 0xD0000000u + 134);
    EXPECT_TRUE(list->ReportDriverError(status));
    EXPECT_TRUE(sensor->Flash()->userCalibrationData.empty());
    EXPECT_TRUE(sensor->Flash()->calibrationData.empty());
}

TEST_F(TransferOstrel, StringResultsAndTheirBoundedWait) {
    SimIdentity id = sensor->Identity();
    sensor->Unplug();
    id.infoItems["cal. temp."] = "2025-01-02";
    sensor = bus->AddSensor(id);
    const ZulHandle h = Open();
    ASSERT_EQ(ZulSendCommand(h, transfer::kOstrelDateQueries[3], 2000), 0);
    EXPECT_EQ(transfer::ReadStringResult(h, 2000, Report()), "2025-01-02");
    // An item the sensor does not know leaves no result: the wait ends empty.
    ASSERT_EQ(ZulSendCommand(h, transfer::kOstrelDateQueries[0], 2000), 0);
    EXPECT_EQ(transfer::ReadStringResult(h, 20, Report()), "");
}

TEST(CalDateWarning, ListsOnlyTheKindsThatDiffer) {
    const transfer::CalDates set{"a", "b", "c", "d", "e"};
    EXPECT_EQ(transfer::CalDateWarning(set, set), "");
    transfer::CalDates sensor = set;
    sensor[3] = "x";
    EXPECT_EQ(transfer::CalDateWarning(set, sensor),
              "Different calibration dates detected! Proceed?\n\nTemperature:\n\tDate in cal. data set: d\n\t"
              "Date in sensor: x\n");
}

TEST(UserDataSetPattern, RunTogetherOrWithQueryMarkButNotWithABlank) {
    EXPECT_TRUE(transfer::HasUserDataSet(":SYST:INFO?\n:CALibration:USER:DATA\n"));
    EXPECT_TRUE(transfer::HasUserDataSet(":CALibration:USER:DATA?\n"));
    EXPECT_TRUE(transfer::HasUserDataSet(":CALibration:SPARA:USER:DATA?"));
    EXPECT_FALSE(transfer::HasUserDataSet(":CALibration :USER:DATA"));
    EXPECT_FALSE(transfer::HasUserDataSet(":calibration:user:data"));
}

}  // namespace
