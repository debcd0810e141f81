// The S-parameter update end to end on the simulated sensor with the real
// calculation library, run from the switches as an unattended run, and the
// restore of the backup such a run made.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "CUsbLayer.h"
#include "quorra/Quorra.h"
#include "quorra/QuorraUtil.h"
#include "simsensor/SimDataSet.h"
#include "simsensor/SimUsbBus.h"
#include "sparameter_update/SParameterUpdate.h"
#include "transfer_test_support.h"

namespace {

using namespace transfertest;

// Ignores progress and buttons. ReadControls reports success without filling anything, so a run's
// inputs come only from the command switches.
class NullView : public CSParameterView {
public:
    void SetProgress(int) override {}
    bool ReadControls(SParameterInputs&) override { return true; }
    void FillControls(const SParameterInputs&) override {}
    void EnableStart(bool) override {}
    void EnableRestore(bool) override {}
};

// Joins a file name to the folder of test data given by SPARAMETER_TEST_DATA.
std::string Data(const std::string& name) { return std::string(SPARAMETER_TEST_DATA) + "/" + name; }

// Runs CSParameterUpdate over a real CUsbLayer on a simulated bus. The sensor's flash lives in a
// temporary folder, so each test can read back what the sensor stored. Members are built in
// declaration order, so folder and clock exist before flash and bus use them.
struct SimSParameterFixture : ::testing::Test {
    TempFolder folder;
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimFlash> flash = std::make_shared<SimFlash>(folder / "flash");
    // Fixtures that derive from this one set it before SetUp adds the sensor.
    SimIdentity identity;  // the attached sensor's
    std::shared_ptr<SimSensor> sensor;
    FakeWindow window, console;
    NullView view;
    RecordingBox own, consoleBox;
    CCommandSwitches switches;
    std::unique_ptr<CUsbLayer> usb;
    std::unique_ptr<CUsbTransferLink> link;
    std::unique_ptr<CSParameterUpdate> update;
    Bytes original;

    void SetUp() override {
        sensor = bus->AddSensor(identity, flash);
        // Kept as the flash held it before any run, for comparing with the backup and after a
        // failed run.
        original = flash->calibrationData;
        SetUsbBackend(bus);
        usb = std::make_unique<CUsbLayer>(&window);
        link = std::make_unique<CUsbTransferLink>(*usb);
        update = std::make_unique<CSParameterUpdate>(*link, window, view);
        update->SetBoxes(&own, &consoleBox);
        update->SetMainDlg(&console);
        update->SetBackupFolder([this] { return folder / "backup"; });
        update->SetTempFolder(folder.path.string());
    }
    void TearDown() override {
        update->OnDestroy();
        update.reset();
        link.reset();
        usb.reset();
        SetUsbBackend(nullptr);
    }
    // Runs the window's part until the update asks the console to end the
    // program; answers the end code.
    std::intptr_t RunUnattended(const std::string& commandLine) {
        switches.Parse(commandLine);
        update->SetCommandLine(&switches);
        CRunContext run = MakeRunContext(RunMode::UnattendedWithoutWindow, switches);
        // Ending the program posts WM_TOOL_CLOSED to the console with the status as lParam. That
        // status is what the loop returns.
        run.endProgram = [this](int status) { console.PostMessage(WM_TOOL_CLOSED, 1, status); };
        update->SetRun(run);
        update->OnInitDialog();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            for (const auto& m : console.Take())
                if (m.id == WM_TOOL_CLOSED) return m.lParam;
            update->OnUsbData();
            for (const auto& m : window.Take()) update->OnMessage(m.id, m.wParam, m.lParam);
            if (update->GetState() == CSParameterUpdate::kDownloading && !update->IsWaitingForFinalResult())
                update->OnTimer(CSParameterUpdate::kDownloadTimer);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the run did not end";
        return -1;
    }
    // A new update without switches, as the window makes one.
    void NewUpdate() {
        // Destroys the previous update before replacing it. Parsing an empty line leaves the
        // switches empty, as when the window opens without a command line.
        if (update) update->OnDestroy();
        update = std::make_unique<CSParameterUpdate>(*link, window, view);
        update->SetBoxes(&own, &consoleBox);
        update->SetMainDlg(&console);
        update->SetBackupFolder([this] { return folder / "backup"; });
        update->SetTempFolder(folder.path.string());
        switches.Parse("");
        update->SetCommandLine(&switches);
        update->OnInitDialog();
    }
    // Runs the window's part until the running transfer has ended; false
    // when it did not end.
    bool RunUntilIdle() {
        // Pumps the same way as RunUnattended, but stops when the transfer ends instead of waiting
        // for an end code.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (update->IsRunning()) {
            if (std::chrono::steady_clock::now() > end) return false;
            update->OnUsbData();
            for (const auto& m : window.Take()) update->OnMessage(m.id, m.wParam, m.lParam);
            if (update->GetState() == CSParameterUpdate::kDownloading && !update->IsWaitingForFinalResult())
                update->OnTimer(CSParameterUpdate::kDownloadTimer);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Reads the flash folder through a new SimFlash, so the result is what the sensor stored, not
    // the in-memory copy. The bytes are parsed as a data set with UTF-8 support.
    CQuorra SensorDataSet() {
        SimFlash stored(folder / "flash");
        stored.Load();
        CQuorra set;
        set.EnableUtf8Support(true);
        CQuorraUtil::LoadQorFromBuffer2(set, reinterpret_cast<const char*>(stored.calibrationData.data()),
                                        stored.calibrationData.size());
        return set;
    }
    Bytes SensorBytes() {
        SimFlash stored(folder / "flash");
        stored.Load();
        return stored.calibrationData;
    }
};

TEST_F(SimSParameterFixture, UnattendedRunWritesTheRecalculatedDataSet) {
    const std::string line = "S-PARAMETER=" + Data("attenuator_10db.s2p") +
                             " S-UNCERTAINTIES=" + Data("attenuator_10db.txt") +
                             " MINP=1e-6 MAXP=0.2 MNEMONIC=ATT-10 S-ON AUTOCLOSE";
    // The backup must hold the sensor's bytes from before the run.
    ASSERT_EQ(RunUnattended(line), CSParameterUpdate::kExitSuccess);
    EXPECT_EQ(ReadBytes(update->GetBackupPath()), original);
    // rfind at position 0 tests for a prefix: the backup's name starts with the product and
    // serial.
    EXPECT_EQ(update->GetBackupPath().rfind(folder / "backup/ZUL 6G Power Sensor_100001_", 0), 0u);

    CQuorra set = SensorDataSet();
    // The device number counts the stored S-parameter devices, so the newest one has that number
    // minus one.
    const std::int32_t d = set.GetSParaDeviceNumber() - 1;
    ASSERT_GE(d, 0);
    EXPECT_EQ(set.GetSPDMnemonic(d), "ATT-10");
    EXPECT_NEAR(set.GetSParaMinPower(d), 1e-6, 1e-12);
    EXPECT_NEAR(set.GetSParaMaxPower(d), 0.2, 1e-7);
    ASSERT_EQ(set.GetSParaFreqNumber(d), 3);
    EXPECT_NEAR(std::get<0>(set.GetSParaValue(d, 1, &SParaType::S21)), 0.3155, 1e-6);
    EXPECT_NEAR(std::get<2>(set.GetSParaValue(d, 1, &SParaType::S21)), 0.005, 1e-6);
    EXPECT_EQ(set.GetCalLab(&CMeasurement::SPara), "user lab");
    EXPECT_EQ(set.GetCalEng(&CMeasurement::SPara), "user");
    // Only the length of the date is checked, so the test does not depend on the day it runs.
    EXPECT_EQ(set.GetCalDate(&CMeasurement::SPara).size(), 10u);
    EXPECT_EQ(set.GetSParaDefaultDevice(), d);
    // The temporary file written for the transfer must be gone once the run succeeds.
    EXPECT_FALSE(std::filesystem::exists(update->TempFilePath()));
}

TEST_F(SimSParameterFixture, FailuresLeaveTheSensorDataUnchangedAndExitOne) {
    const std::string good = " S-UNCERTAINTIES=" + Data("attenuator_10db.txt") + " MINP=0 MAXP=0.1 AUTOCLOSE";
    // Each case gives the run's switches, the sensor's error per command, the number of binary
    // blocks after which the sensor breaks off the read (-1 for never), and whether the flash
    // write fails.
    const struct {
        const char* name;
        std::string line;
        std::map<std::string, std::uint8_t> sensorErrors;
        int blocksBeforeResult;
        bool flashFails;
    } cases[] = {
        {"limits",
         "S-PARAMETER=" + Data("attenuator_10db.s2p") + " MINP=0.1 MAXP=0.1 AUTOCLOSE",
         {},
         -1,
         false},
        {"no data set", "S-PARAMETER=" + Data("attenuator_10db.s2p") + good, {{"cal:data", 140}}, -1, false},
        {"read broken off", "S-PARAMETER=" + Data("attenuator_10db.s2p") + good, {}, 40, false},
        {"bad Touchstone", "S-PARAMETER=" + Data("attenuator_10db.txt") + good, {}, -1, false},
        {"missing uncertainties",
         "S-PARAMETER=" + Data("attenuator_10db.s2p") + " S-UNCERTAINTIES=" + (folder / "none.txt") +
             " MINP=0 MAXP=0.1 AUTOCLOSE",
         {},
         -1,
         false},
        {"flash write fails", "S-PARAMETER=" + Data("attenuator_10db.s2p") + good, {}, -1, true},
    };
    const auto stored = folder.path / "flash" / "calibration.bin";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimFaults faults;
        faults.commandErrors = c.sensorErrors;
        faults.binaryBlocksBeforeResult = c.blocksBeforeResult;
        // Each case replaces the faults of the one before it.
        sensor->SetFaults(faults);
        // A folder in place of the stored data set: the sensor's programming fails.
        if (c.flashFails) {
            // The stored file is replaced by a folder of the same name, so writing the data set
            // cannot succeed.
            std::filesystem::remove(stored);
            std::filesystem::create_directory(stored);
        }
        // A new update for each case, configured as in SetUp. The previous one was destroyed at
        // the end of the last pass.
        update = std::make_unique<CSParameterUpdate>(*link, window, view);
        update->SetBoxes(&own, &consoleBox);
        update->SetMainDlg(&console);
        update->SetBackupFolder([this] { return folder / "backup"; });
        update->SetTempFolder(folder.path.string());
        EXPECT_EQ(RunUnattended(c.line), CSParameterUpdate::kExitFailed);
        // The in-memory flash must still hold the original bytes.
        EXPECT_EQ(flash->calibrationData, original);
        if (!c.flashFails) {
            // Skipped when the flash fails, since the stored file is then a folder and cannot be
            // read back.
            EXPECT_EQ(SensorBytes(), original);
        }
        // An unattended run must show nothing in the update's own box.
        EXPECT_TRUE(own.shown.empty());
        update->OnDestroy();
    }
}

// A backup this program made of the attached sensor is always restorable:
// the data set names the sensor by its type, which the USB product string
// need not spell alike, or names no sensor at all; only a serial it names
// is compared. The sensor holds the backup's bytes again afterwards.
struct OwnBackup {
    // The test's display name, as given by PrintTo and the name generator below.
    const char* name;
    // The product string the USB layer reports, which also names the backup file.
    const char* usbProduct;
    const char* dataSetName;  // what the sensor's data set names
    // The serial written into the data set. An empty string names no serial.
    const char* dataSetSerial;
};

// Prints a case by its name only, so gtest output stays short.
void PrintTo(const OwnBackup& c, std::ostream* os) { *os << c.name; }

class OwnBackupRestore : public SimSParameterFixture, public ::testing::WithParamInterface<OwnBackup> {
protected:
    // Rewrites the stored data set's sensor name and serial on disk and sets the reported product
    // before the base SetUp adds the sensor with this flash and identity.
    void SetUp() override {
        // A sensor whose data set was made before its product string
        // changed, as "product=" in a simulated sensor's sensor.ini does.
        SimFlash made(folder / "flash");
        made.Load();
        ASSERT_TRUE(
            simdataset::Rename(made.calibrationData, GetParam().dataSetName, GetParam().dataSetSerial));
        ASSERT_TRUE(made.SaveCalibrationData());
        identity.product = GetParam().usbProduct;
        SimSParameterFixture::SetUp();
    }
};

TEST_P(OwnBackupRestore, WritesTheBackupBack) {
    ASSERT_EQ(RunUnattended("S-PARAMETER=" + Data("attenuator_10db.s2p") + " MINP=0 MAXP=0.1 AUTOCLOSE"),
              CSParameterUpdate::kExitSuccess);
    const std::string backup = update->GetBackupPath();
    // The backup is named after the USB product, not after the name in the data set.
    EXPECT_EQ(backup.rfind(folder / ("backup/" + std::string(GetParam().usbProduct) + "_100001_"), 0), 0u);
    const Bytes saved = ReadBytes(backup);
    // The run must have changed the sensor; otherwise the restore below would prove nothing.
    ASSERT_NE(SensorBytes(), saved);

    // The restore runs on a fresh update with no switches, as when the window is opened later.
    NewUpdate();
    own.shown.clear();
    ASSERT_TRUE(update->Restore(backup)) << ::testing::PrintToString(own.Texts());
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Operation successful !"});
    EXPECT_EQ(SensorBytes(), saved);
}

// Two cases: a product string longer than the data set's name, and a data set that names no sensor
// or serial.
INSTANTIATE_TEST_SUITE_P(Restore, OwnBackupRestore,
                         ::testing::Values(OwnBackup{"ProductStringBeyondTheType", "ZUL 6G Power Sensor USB",
                                                     "ZUL 6G Power Sensor", "100001"},
                                           OwnBackup{"DataSetNamingNoSensor", "ZUL 6G Power Sensor", "", ""}),
                         [](const ::testing::TestParamInfo<OwnBackup>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
