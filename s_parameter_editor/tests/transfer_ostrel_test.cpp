// The transfer workers and the sensor finder on the Ostrel path against the
// simulated sensor, with no VISA library present.
#include <gtest/gtest.h>

#include <cstdlib>

#include "SampleSets.h"
#include "quorra/QuorraUtil.h"
#include "simsensor/SimUsbBus.h"
#include "transfer/SensorList.h"
#include "transfer/SensorSession.h"
#include "transfer/TransferWork.h"
#include "usbio/UsbBackend.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Serializes a data set into the block the transfers carry, stamped with the given version and
// revision characters; the factory block in the tests is built with revision '1' and the user
// block with the defaults '3' and '0'.
std::string Buffer(CQuorra& set, char version = '3', char revision = '0') {
    std::string buffer;
    CQuorraUtil::StoreQorToBuffer2(set, buffer, version, revision);
    return buffer;
}

// Keeps every text the list reports instead of writing it out, so a test can check that a run
// reported nothing or exactly one text; 2000 is the time-out of the sessions the list's users
// open.
class RecordingList : public SensorList {
public:
    RecordingList() : SensorList(2000) {}
    void Log(const char* text) override { logged.push_back(text); }
    std::vector<std::string> logged;
};

class TransferOstrel : public ::testing::Test {
protected:
    void SetUp() override {
        // Points the list at a VISA library path that cannot load, leaving only the Ostrel path;
        // it is set before the list is built at the end of SetUp, and the first test expects
        // VisaAvailable to be false.
        setenv("ZUL_VISA_LIBRARY", "/nonexistent/libvisa.so", 1);
        bus = std::make_shared<SimUsbBus>();
        SimIdentity id;
        id.product = "ZUL-Z51";
        id.serial = "100017";
        sensor = bus->AddSensor(id);
        // From here on, USB access goes to the simulated bus, so Ostrel scans and opens reach the
        // simulated sensor.
        SetUsbBackend(bus);
        list = std::make_unique<RecordingList>();
    }
    void TearDown() override {
        // The list goes first, while the simulated backend is still installed; only then is the
        // backend cleared.
        list.reset();
        SetUsbBackend(nullptr);
    }
    ZulHandle Open() {
        // Scans without network resources and expects exactly one sensor; these are EXPECTs, not
        // ASSERTs, so a failed open returns handle 0 and the test goes on.
        list->Scan(false);
        EXPECT_EQ(list->Sensors().size(), 1u);
        ZulHandle handle = 0;
        EXPECT_EQ(ZulOpenSensor(list->Sensors().at(0).resourceDescriptor.c_str(), &handle), 0);
        return handle;
    }
    transfer::StatusReport Report() {
        // Routes any status a result reader meets to the list's ReportDriverError, so a failure
        // lands in `logged` where the tests look for it.
        return [this](ZulStatus s) { return list->ReportDriverError(s); };
    }

    std::shared_ptr<SimUsbBus> bus;
    std::shared_ptr<SimSensor> sensor;
    std::unique_ptr<RecordingList> list;
};

TEST_F(TransferOstrel, WithoutVisaOnlyOstrelSensorsAreListedSilently) {
    EXPECT_FALSE(list->VisaAvailable());
    // Even with the network search requested, the missing VISA library adds no entry and logs
    // nothing; connection type 0 marks the Ostrel entry.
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

    // The third argument picks the target: false for the user data set, true for the factory one;
    // only the user flash area is compared directly, and the factory block is checked through the
    // upload below.
    EXPECT_EQ(transfer::DownloadLegacyWork(h, 5000, false, &userBlock), 0);
    EXPECT_EQ(transfer::DownloadLegacyWork(h, 5000, true, &factoryBlock), 0);
    EXPECT_EQ(sensor->Flash()->userCalibrationData,
              std::vector<std::uint8_t>(userBlock.begin(), userBlock.end()));

    ASSERT_EQ(transfer::UploadLegacyWork(h, 5000, false), 0);
    // Reads the block the upload left waiting in Ostrel, bounded by 2000 ms; each upload must be
    // read back before the next one starts.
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
    // Replaces the sensor with one whose firmware lacks the user data set; the old one is
    // unplugged first so that Open still finds exactly one sensor.
    sensor->Unplug();
    sensor = bus->AddSensor(id);
    CQuorra user = UserSetWithDevices();
    const std::string block = Buffer(user);
    const ZulHandle h = Open();
    EXPECT_EQ(transfer::DownloadLegacyWork(h, 5000, false, &block), 0);
    // The download succeeds, yet the user area stays empty; the upload that follows returns the
    // same block, so it went to the factory data set.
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
    // The status carries the injected code on top of 0xD0000000: 134 gives 0xD0000086, the same
    // value as the last row of the probe table below.
    EXPECT_EQ(static_cast<std::uint32_t>(status), 0xD0000000u + 134);
    EXPECT_TRUE(list->ReportDriverError(status));
    EXPECT_TRUE(sensor->Flash()->userCalibrationData.empty());
    EXPECT_TRUE(sensor->Flash()->calibrationData.empty());
}

// A sensor that answers every command with no error at all: the 'R' blocks
// (16 bytes each, the error code in the second byte) of the simulated
// sensor lose their code on the way in.
class NoErrorDevice : public IUsbDevice {
public:
    explicit NoErrorDevice(std::shared_ptr<IUsbDevice> device) : m_device(std::move(device)) {}
    std::string Path() const override { return m_device->Path(); }
    UsbStatus GetDescriptor(std::uint8_t type, std::uint8_t index, std::uint16_t languageId,
                            std::uint8_t* buffer, std::uint32_t& len) override {
        return m_device->GetDescriptor(type, index, languageId, buffer, len);
    }
    UsbStatus SetConfiguration(std::uint8_t index,
                               const std::vector<UsbInterfaceSelection>& interfaces) override {
        return m_device->SetConfiguration(index, interfaces);
    }
    UsbStatus Unconfigure() override { return m_device->Unconfigure(); }
    int ConfigurationIndex() const override { return m_device->ConfigurationIndex(); }
    std::vector<UsbInterfaceSelection> ConfiguredInterfaces() const override {
        return m_device->ConfiguredInterfaces();
    }
    UsbStatus Reset() override { return m_device->Reset(); }
    UsbStatus ControlTransfer(const UsbControlSetup& setup, std::uint8_t* data, std::uint32_t& len,
                              std::uint32_t timeoutMs) override {
        return m_device->ControlTransfer(setup, data, len, timeoutMs);
    }
    UsbStatus BulkTransfer(std::uint8_t endpoint, std::uint8_t* data, std::uint32_t& len,
                           std::uint32_t timeoutMs) override {
        // Only IN transfers (endpoint bit 0x80 set) are rewritten; m_at keeps counting across
        // calls, so a block split over two reads stays aligned. For example, a 20-byte read starts
        // blocks at bytes 0 and 16, zeroes byte 17 if byte 16 is 'R', and leaves m_at at 4 for the
        // next read.
        const UsbStatus status = m_device->BulkTransfer(endpoint, data, len, timeoutMs);
        if (endpoint & 0x80) {
            for (std::uint32_t i = 0; i < len; ++i, m_at = (m_at + 1) % 16) {
                if (m_at == 0) m_type = data[i];
                if (m_at == 1 && m_type == 'R') data[i] = 0;
            }
        }
        return status;
    }
    UsbStatus AbortPipe(std::uint8_t endpoint) override { return m_device->AbortPipe(endpoint); }

private:
    std::shared_ptr<IUsbDevice> m_device;
    std::uint32_t m_at = 0;  // position in the current 16-byte block
    // The first byte of the current block, kept so that byte 1 can be judged even when it arrives
    // in a later read.
    std::uint8_t m_type = 0;
};

class NoErrorBus : public IUsbBackend {
public:
    explicit NoErrorBus(std::shared_ptr<IUsbBackend> bus) : m_bus(std::move(bus)) {}
    std::string Name() const override { return m_bus->Name(); }
    std::vector<std::string> EnumerateSensors() override { return m_bus->EnumerateSensors(); }
    std::shared_ptr<IUsbDevice> OpenDevice(const std::string& path, UsbStatus& status) override {
        auto device = m_bus->OpenDevice(path, status);
        // Every device this bus opens is wrapped; a failed open stays null and keeps the status
        // the inner bus set.
        return device ? std::make_shared<NoErrorDevice>(std::move(device)) : nullptr;
    }
    UsbDriverVersion DriverVersion() const override { return m_bus->DriverVersion(); }
    int Subscribe(EventHandler handler) override { return m_bus->Subscribe(std::move(handler)); }
    void Unsubscribe(int id) override { m_bus->Unsubscribe(id); }

private:
    std::shared_ptr<IUsbBackend> m_bus;
};

// The probe's answer alone decides where the block goes: 0xD0000001 to the
// user data set, 0xD0000089 on to the factory data set, and any other
// answer, 0 included, sends nothing and is a failure that names the code.
TEST_F(TransferOstrel, ProbeAnswerDecidesWhereTheBlockGoes) {
    enum Target { User, Factory, Nothing };
    const struct {
        const char* answer;
        bool userDataSet;         // the sensor's firmware knows the user data set
        std::uint8_t probeError;  // injected into "cal:user:data"; 0: none
        bool answersNoError;      // every answer arrives without its error code
        Target target;
        // The status DownloadLegacyWork must return, compared as unsigned.
        std::uint32_t status;
        const char* logged;  // the report of a failure
    } cases[] = {
        {"0xD0000001", true, 0, false, User, 0, nullptr},
        {"0xD0000089", false, 0, false, Factory, 0, nullptr},
        {"0", true, 0, true, Nothing, 0xD0000000u, "Sensor error 0: command failed."},
        {"0xD0000086", true, 134, false, Nothing, 0xD0000086u, "Sensor error 134: command failed."},
    };
    CQuorra user = UserSetWithDevices();
    const std::string block = Buffer(user);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        auto rowBus = std::make_shared<SimUsbBus>();
        SimIdentity id;
        id.product = "ZUL-Z51";
        id.serial = "100019";
        id.userDataSet = c.userDataSet;
        const auto rowSensor = rowBus->AddSensor(id);
        SimFaults faults;
        if (c.probeError) faults.commandErrors["cal:user:data"] = c.probeError;
        rowSensor->SetFaults(faults);
        // Both branches are converted to shared_ptr<IUsbBackend> because the conditional operator
        // needs one common type.
        SetUsbBackend(c.answersNoError ? std::shared_ptr<IUsbBackend>(std::make_shared<NoErrorBus>(rowBus))
                                       : std::shared_ptr<IUsbBackend>(rowBus));
        // Clears earlier texts so the comparison below sees only this row's report.
        list->logged.clear();
        const ZulHandle h = Open();
        const ZulStatus status = transfer::DownloadLegacyWork(h, 5000, false, &block);
        EXPECT_EQ(static_cast<std::uint32_t>(status), c.status);
        // ReportDriverError is itself what appends the text that the next check compares, and it
        // returns true only for a nonzero status.
        EXPECT_EQ(list->ReportDriverError(status), c.logged != nullptr);
        if (c.logged) {
            EXPECT_EQ(list->logged, std::vector<std::string>{c.logged});
        }
        const Bytes expected(block.begin(), block.end());
        EXPECT_EQ(rowSensor->Flash()->userCalibrationData, c.target == User ? expected : Bytes());
        // Calibration data may be written only in the factory row, and there it must equal the
        // block.
        EXPECT_EQ(rowSensor->Flash()->calibrationData.empty(), c.target != Factory);
        if (c.target == Factory) {
            EXPECT_EQ(rowSensor->Flash()->calibrationData, expected);
        }
        ZulCloseSensor(h);
        SetUsbBackend(bus);
    }
}

TEST_F(TransferOstrel, StringResultsAndTheirBoundedWait) {
    SimIdentity id = sensor->Identity();
    sensor->Unplug();
    // The sensor answers this item to the query at index 3, as the expected result shows.
    id.infoItems["cal. temp."] = "2025-01-02";
    sensor = bus->AddSensor(id);
    const ZulHandle h = Open();
    ASSERT_EQ(ZulSendCommand(h, transfer::kOstrelDateQueries[3], 2000), 0);
    EXPECT_EQ(transfer::ReadStringResult(h, 2000, Report()), "2025-01-02");
    // An item the sensor does not know leaves no result: the wait ends empty.
    ASSERT_EQ(ZulSendCommand(h, transfer::kOstrelDateQueries[0], 2000), 0);
    // With nothing to read, the short 20 ms bound lets the wait end quickly with an empty string.
    EXPECT_EQ(transfer::ReadStringResult(h, 20, Report()), "");
}

// The Ostrel session as the dialogs drive it: a download confirmed by the
// sensor, the upload's block read back, the dates asked, and a refused open
// and a failed work reported through the session's sink.
TEST_F(TransferOstrel, SessionDownloadsUploadsAndReportsFailures) {
    SimIdentity id = sensor->Identity();
    sensor->Unplug();
    // Each date is made unique by its item, so the checks on dates[0] and dates[4] show which item
    // fills which index.
    const char* const items[] = {"cal. misc.", "cal. abs.", "cal. refl.", "cal. temp.", "cal. lin."};
    for (const char* item : items) id.infoItems[item] = std::string("2025-01-02 ") + item;
    sensor = bus->AddSensor(id);
    list->Scan(false);
    ASSERT_EQ(list->Sensors().size(), 1u);
    std::vector<std::string> logged;
    const auto session =
        transfer::MakeSensorSession(0, 2000, [&logged](const char* text) { logged.push_back(text); });
    ASSERT_NE(session, nullptr);
    // A descriptor no sensor has fails to open and reports exactly once.
    EXPECT_FALSE(session->Open("no such sensor"));
    ASSERT_EQ(logged.size(), 1u);
    logged.clear();
    ASSERT_TRUE(session->Open(list->Sensors()[0].resourceDescriptor));
    transfer::CalDates dates;
    ASSERT_TRUE(session->ReadCalDates(dates));
    EXPECT_EQ(dates[0], "2025-01-02 cal. misc.");
    EXPECT_EQ(dates[4], "2025-01-02 cal. lin.");
    ASSERT_TRUE(session->Prepare());

    CQuorra user = UserSetWithDevices();
    const std::string block = Buffer(user);
    // The work is a plain callable; here it runs on the test thread instead of a worker, and its
    // status is compared directly.
    EXPECT_EQ(session->DownloadWork(5000, false, &block)(), 0);
    std::optional<std::string> refusal;
    EXPECT_TRUE(session->ConfirmDownload(refusal));
    EXPECT_FALSE(refusal);
    EXPECT_EQ(sensor->Flash()->userCalibrationData, Bytes(block.begin(), block.end()));

    std::string back;
    const transfer::Status status = session->UploadWork(5000, false, &back)();
    ASSERT_TRUE(session->TakeUpload(status, back));
    EXPECT_EQ(back, block);
    EXPECT_TRUE(logged.empty());
    back = "kept";
    // A failing status makes TakeUpload return false and report the library's text once through
    // the sink.
    EXPECT_FALSE(session->TakeUpload(ostrel::kSensorUnknownCommand, back));
    EXPECT_EQ(logged.size(), 1u);
    session->Close();
    session->Close();  // closing twice is harmless
}

TEST(CalDateWarning, ListsOnlyTheKindsThatDiffer) {
    const transfer::CalDates set{"a", "b", "c", "d", "e"};
    // Equal sets give no warning at all.
    EXPECT_EQ(transfer::CalDateWarning(set, set), "");
    transfer::CalDates sensor = set;
    // Only index 3 differs, so the warning names that one kind, labelled Temperature, with the
    // set's date first and the sensor's second.
    sensor[3] = "x";
    EXPECT_EQ(transfer::CalDateWarning(set, sensor),
              "Different calibration dates detected! Proceed?\n\nTemperature:\n\tDate in cal. data set: d\n\t"
              "Date in sensor: x\n");
}

TEST(UserDataSetPattern, RunTogetherOrWithQueryMarkButNotWithABlank) {
    // The pattern is matched case-sensitively: a lowercase spelling fails, and so does a blank
    // inside the path; it may sit in a longer list, be followed by '?', or have another node such
    // as SPARA between CALibration and USER.
    EXPECT_TRUE(transfer::HasUserDataSet(":SYST:INFO?\n:CALibration:USER:DATA\n"));
    EXPECT_TRUE(transfer::HasUserDataSet(":CALibration:USER:DATA?\n"));
    EXPECT_TRUE(transfer::HasUserDataSet(":CALibration:SPARA:USER:DATA?"));
    EXPECT_FALSE(transfer::HasUserDataSet(":CALibration :USER:DATA"));
    EXPECT_FALSE(transfer::HasUserDataSet(":calibration:user:data"));
}

}  // namespace
