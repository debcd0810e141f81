// The main window's commands on the data set, without the window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

#include "SampleSets.h"
#include "editor/FlexGridModel.h"
#include "editor/SundrelSession.h"
#include "quorra/QuorraUtil.h"
#include "support/TempDir.h"

namespace {

using namespace sundrel_text;

// Fixture with a temporary folder, the path of the last stored user set and a session. Each test
// gets a fresh one, so the session starts with nothing loaded.
class SessionTest : public ::testing::Test {
protected:
    // Stores the sample user set under a file name containing a space, in the version pair given,
    // and loads it. The session's title becomes "user set.cal" and its version that pair.
    void LoadUserSet(char version = '3', char revision = '1') {
        CQuorra set = UserSetWithDevices();
        path = dir.Path() + "/user set.cal";
        StoreSet(set, path, version, revision);
        session.LoadFile(path);
    }
    // Device mnemonics in data-set order, read through the session so each check sees what the
    // commands left.
    std::vector<std::string> Mnemonics() const {
        std::vector<std::string> names;
        for (int d = 0; d < session.DataSet().GetSParaDeviceNumber(); ++d)
            names.push_back(session.DataSet().GetSPDMnemonic(d));
        return names;
    }
    // "-" stands for a negative default index, which a user data set has once its default is
    // clicked off.
    std::string DefaultName() const {
        const int def = session.DataSet().GetSParaDefaultDevice();
        return def < 0 ? std::string("-") : session.DataSet().GetSPDMnemonic(def);
    }

    TempDir dir;
    std::string path;
    SundrelSession session;
};

// Before any load the status stays kNothingLoaded even after commands, and an appended device gets
// no calibration date stamp.
TEST_F(SessionTest, StartsEmptyAndUnannounced) {
    EXPECT_EQ(session.DataSet().GetSParaDeviceNumber(), 0);
    EXPECT_EQ(session.GetStatus(), kNothingLoaded);
    EXPECT_EQ(session.GetTitle(), kWindowTitle);
    EXPECT_EQ(session.CheckDevice(true), kNoDevice);
    session.SetCorrectionFlags(true, false, false, false);
    session.AppendDevice();
    EXPECT_EQ(session.GetStatus(), kNothingLoaded);
    EXPECT_EQ(session.DataSet().GetCalDate(&CMeasurement::SPara), "");
    // Nothing in the misc numbers: the documented defaults of a new device.
    EXPECT_EQ(session.DataSet().GetSPDMnemonic(0), "new_device");
    EXPECT_EQ(session.DataSet().GetSParaFreq(0, 0), 0.0);
    EXPECT_EQ(session.DataSet().GetSParaMinPower(0), 0.0);
    EXPECT_EQ(session.DataSet().GetSParaMaxPower(0), 0.1);
}

// After a load the title is only the file name and the status line is empty.
TEST_F(SessionTest, LoadTakesVersionTitleAndClearsStatus) {
    LoadUserSet('3', '1');
    EXPECT_TRUE(session.IsLoaded());
    EXPECT_EQ(session.GetVersion(), '3');
    EXPECT_EQ(session.GetRevision(), '1');
    EXPECT_EQ(session.GetTitle(), L"user set.cal");
    EXPECT_EQ(session.GetStatus(), L"");
    EXPECT_EQ(Mnemonics(), (std::vector<std::string>{"dev A", "dev B", "dev C"}));
}

// The move makes the loaded set modified. The loop then shows that neither a file of 300 'x' bytes
// nor a missing file replaces the devices, version, title or status.
TEST_F(SessionTest, FailedLoadKeepsEverything) {
    LoadUserSet('3', '1');
    session.MoveDeviceDown(0);
    const std::string broken = dir.WriteFile("broken.cal", std::string(300, 'x'));
    for (const std::string& bad : {broken, dir.Path() + "/missing.cal"}) {
        EXPECT_THROW(session.LoadFile(bad), MorvaneDLLError) << bad;
        EXPECT_EQ(Mnemonics(), (std::vector<std::string>{"dev B", "dev A", "dev C"}));
        EXPECT_EQ(session.GetVersion(), '3');
        EXPECT_EQ(session.GetRevision(), '1');
        EXPECT_EQ(session.GetTitle(), L"user set.cal");
        EXPECT_EQ(session.GetStatus(), kModified);
    }
}

TEST_F(SessionTest, SaveKeepsTheLoadedVersion) {
    LoadUserSet('3', '1');
    session.AppendDevice();
    const std::string out = dir.Path() + "/saved.cal";
    session.SaveFile(out);
    // After a save the title is the full path saved to, not just the file name as after a load.
    EXPECT_EQ(session.GetTitle(), std::wstring(out.begin(), out.end()));
    CQuorra back;
    // Reading the file back gives the version pair '3','1' taken from the load, with the appended
    // device as the fourth.
    EXPECT_EQ(CQuorraUtil::LoadQorFromFile2(back, out.c_str()), std::make_tuple('3', '1'));
    EXPECT_EQ(back.GetSParaDeviceNumber(), 4);
    EXPECT_EQ(back.GetSPDMnemonic(3), "new_device");
}

// Every command that changes the data set leaves it unsaved; one that
// changes nothing (a refused move, a failed import, the factory set's
// default clicked again, the identity confirmed as it was) does not.
TEST_F(SessionTest, EveryChangeAndOnlyAChangeLeavesTheDataSetUnsaved) {
    using Command = std::function<void(SundrelSession&, const std::string& xml)>;
    // Serial number differs from the sample set's "100017", so setting this identity is a real
    // change.
    const SensorIdValues otherSerial{"PS-Z51", "1234.5678.02", "attr", "4711", "internal"};
    const std::pair<const char*, Command> changes[] = {
        {"append", [](SundrelSession& s, const std::string&) { s.AppendDevice(); }},
        {"insert", [](SundrelSession& s, const std::string&) { s.InsertDevice(1); }},
        {"delete", [](SundrelSession& s, const std::string&) { s.DeleteDevice(0); }},
        {"move down", [](SundrelSession& s, const std::string&) { s.MoveDeviceDown(0); }},
        {"move up", [](SundrelSession& s, const std::string&) { s.MoveDeviceUp(2); }},
        {"new default", [](SundrelSession& s, const std::string&) { s.ClickDefaultDevice(0); }},
        {"no default", [](SundrelSession& s, const std::string&) { s.ClickDefaultDevice(1); }},
        {"write protection", [](SundrelSession& s, const std::string&) { s.ToggleWriteProtection(2); }},
        {"flags",
         [](SundrelSession& s, const std::string&) { s.SetCorrectionFlags(false, false, true, false); }},
        {"device editor OK", [](SundrelSession& s, const std::string&) { s.MarkModified(true); }},
        {"identity completed", [&](SundrelSession& s, const std::string&) { s.SetSensorId(otherSerial); }},
        {"import", [](SundrelSession& s, const std::string& xml) { s.ImportXml(xml); }},
    };
    // Every command runs on a freshly loaded set, so no earlier command's change can carry over
    // into the next check.
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        LoadUserSet();
        const std::string xml = dir.Path() + "/devices.xml";
        // Exporting first gives the import command a file to read, and the assertion after it
        // shows that an export alone leaves the set saved.
        session.ExportXml(xml);
        ASSERT_FALSE(session.HasUnsavedChanges());
        change(session, xml);
        EXPECT_TRUE(session.HasUnsavedChanges());
    }

    // Each of these commands leaves the data set exactly as loaded, so HasUnsavedChanges must stay
    // false.
    const std::pair<const char*, Command> noChanges[] = {
        {"move up refused", [](SundrelSession& s, const std::string&) { s.MoveDeviceUp(0); }},
        {"move down refused", [](SundrelSession& s, const std::string&) { s.MoveDeviceDown(2); }},
        {"identity as it was", [](SundrelSession& s, const std::string&) { s.SetSensorId(s.SensorId()); }},
        {"failed import",
         [](SundrelSession& s, const std::string& xml) {
             EXPECT_THROW(s.ImportXml(xml + ".missing"), MorvaneDLLError);
         }},
        {"factory default again",
         [](SundrelSession& s, const std::string&) {
             ASSERT_FALSE(s.IsUserDataSet());
             s.ClickDefaultDevice(s.DataSet().GetSParaDefaultDevice());
         }},
    };
    // Only the "factory default again" case loads this file. On a user set, clicking the default
    // again would clear it, which DefaultDeviceClicks shows to be a change.
    CQuorra factory = FactorySet();
    StoreSet(factory, dir.Path() + "/factory.cal", '3', '0');
    for (const auto& [name, change] : noChanges) {
        SCOPED_TRACE(name);
        if (name == std::string("factory default again"))
            session.LoadFile(dir.Path() + "/factory.cal");
        else
            LoadUserSet();
        // The devices.xml path is passed so the failed import case can append ".missing" and name
        // a file that does not exist.
        change(session, dir.Path() + "/devices.xml");
        EXPECT_FALSE(session.HasUnsavedChanges());
    }
}

// Loads and stores leave the data set saved; a failed one leaves it as it
// was. The status line is no guide: nothing is announced before a load, and
// a save keeps "Calibration data set modified.".
TEST_F(SessionTest, LoadsAndStoresLeaveTheDataSetSaved) {
    // A new session has nothing unsaved. A device appended before any load does count as unsaved,
    // although the status still says nothing is loaded.
    EXPECT_FALSE(session.HasUnsavedChanges());
    session.AppendDevice();  // a data set built before any load
    EXPECT_EQ(session.GetStatus(), kNothingLoaded);
    EXPECT_TRUE(session.HasUnsavedChanges());
    EXPECT_THROW(session.LoadFile(dir.Path() + "/missing.cal"), MorvaneDLLError);
    EXPECT_TRUE(session.HasUnsavedChanges());
    // A save into a folder that does not exist throws and keeps the unsaved state; only a save
    // that succeeds clears it.
    EXPECT_THROW(session.SaveFile(dir.Path() + "/no folder/x.cal"), MorvaneDLLError);
    EXPECT_TRUE(session.HasUnsavedChanges());
    session.SaveFile(dir.Path() + "/built.cal");
    EXPECT_FALSE(session.HasUnsavedChanges());

    LoadUserSet();
    EXPECT_FALSE(session.HasUnsavedChanges());
    session.MoveDeviceDown(0);
    EXPECT_THROW(session.SaveFile(dir.Path() + "/no folder/x.cal"), MorvaneDLLError);
    EXPECT_TRUE(session.HasUnsavedChanges());
    session.SaveFile(dir.Path() + "/saved.cal");
    EXPECT_FALSE(session.HasUnsavedChanges());
    EXPECT_EQ(session.GetStatus(), kModified);

    session.MoveDeviceDown(0);
    // A buffer of garbage throws and keeps the unsaved state, like a failed file load.
    EXPECT_THROW(session.LoadBuffer(std::string(300, 'x')), MorvaneDLLError);
    EXPECT_TRUE(session.HasUnsavedChanges());
    session.MarkSaved();  // stored into a sensor
    EXPECT_FALSE(session.HasUnsavedChanges());

    session.MoveDeviceDown(0);
    std::string block;
    CQuorra set = UserSetWithDevices();
    // A block stored as version '3','0' loads from memory and leaves the set saved, like a file
    // load.
    CQuorraUtil::StoreQorToBuffer2(set, block, '3', '0');
    session.LoadBuffer(block);
    EXPECT_FALSE(session.HasUnsavedChanges());
}

TEST_F(SessionTest, MovesKeepTheDefaultWithItsDevice) {
    LoadUserSet();
    ASSERT_EQ(DefaultName(), "dev B");
    // Device 2 moving up swaps places with the default "dev B" at index 1, and the default index
    // follows to 2. A move that is done returns an empty text.
    EXPECT_EQ(session.MoveDeviceUp(2), L"");  // the device below the default moves up
    EXPECT_EQ(Mnemonics(), (std::vector<std::string>{"dev A", "dev C", "dev B"}));
    EXPECT_EQ(DefaultName(), "dev B");
    // Moves past either end are refused with a message instead of the empty text.
    EXPECT_EQ(session.MoveDeviceDown(2), kAlreadyAtEnd);
    EXPECT_EQ(session.MoveDeviceUp(0), kAlreadyOnTop);
    EXPECT_EQ(session.MoveDeviceDown(0), L"");
    EXPECT_EQ(Mnemonics(), (std::vector<std::string>{"dev C", "dev A", "dev B"}));
    EXPECT_EQ(DefaultName(), "dev B");
    EXPECT_EQ(session.GetStatus(), kModified);
}

TEST_F(SessionTest, DefaultDeviceClicks) {
    LoadUserSet();
    session.ClickDefaultDevice(2);
    EXPECT_EQ(session.DataSet().GetSParaDefaultDevice(), 2);
    // A second click on a user set's default device clears it to -1.
    session.ClickDefaultDevice(2);  // a user data set may have none
    EXPECT_EQ(session.DataSet().GetSParaDefaultDevice(), -1);

    CQuorra factory = FactorySet();
    StoreSet(factory, dir.Path() + "/factory.cal", '3', '0');
    session.LoadFile(dir.Path() + "/factory.cal");
    // On a factory set, clicking device 0, already the default, keeps it and leaves the status
    // empty.
    session.ClickDefaultDevice(0);
    EXPECT_EQ(session.DataSet().GetSParaDefaultDevice(), 0);
    EXPECT_EQ(session.GetStatus(), L"");
}

// Deleting index 0 three times removes every device, so no default remains and CheckDevice reports
// kNoDevice.
TEST_F(SessionTest, DeletingTheLastUserDeviceClearsTheDefault) {
    LoadUserSet();
    for (int i = 0; i < 3; ++i) session.DeleteDevice(0);
    EXPECT_EQ(session.DataSet().GetSParaDefaultDevice(), -1);
    EXPECT_EQ(session.CheckDevice(true), kNoDevice);
    // With no devices, insert at index 0 still gives one device, the new default one.
    session.InsertDevice(0);  // with no device, insert appends
    EXPECT_EQ(Mnemonics(), std::vector<std::string>{"new_device"});
}

TEST_F(SessionTest, StampsAndWriteProtection) {
    LoadUserSet('3', '0');
    session.Options().calLab = "Lab M\xC3\xBCnchen";
    session.Options().calEng = "engineer";
    // A fixed date supplier makes the stamp checkable.
    session.SetTodayProvider([] { return std::string("2026-12-13"); });
    session.ToggleWriteProtection(1);
    EXPECT_TRUE(session.IsWriteProtected(1));
    // Toggling write protection changes the data set but stamps no date.
    EXPECT_EQ(session.DataSet().GetCalDate(&CMeasurement::SPara), "");  // no stamp for protection
    session.InsertDevice(1);
    EXPECT_EQ(Mnemonics(), (std::vector<std::string>{"dev A", "new_device", "dev B", "dev C"}));
    EXPECT_EQ(DefaultName(), "dev B");
    // Inserting a device stamps the date, lab and engineer from the options, with the UTF-8 lab
    // text stored as given.
    EXPECT_EQ(session.DataSet().GetCalDate(&CMeasurement::SPara), "2026-12-13");
    EXPECT_EQ(session.DataSet().GetCalLab(&CMeasurement::SPara), "Lab M\xC3\xBCnchen");
    EXPECT_EQ(session.DataSet().GetCalEng(&CMeasurement::SPara), "engineer");

    FlexGridModel grid;
    // Row 0 is the header, so four devices give five rows. In this version '3' set, device numbers
    // start at 1001.
    grid.SetColumns(4, {1, 1, 2, 3}, {L"Dev. #", L"Dev. Mnemonic", L"Default Dev.", L"Write Prot."});
    session.FillDeviceList(grid);
    ASSERT_EQ(grid.GetRows(), 5);
    EXPECT_EQ(grid.GetTextMatrix(1, 0), L"1001");
    EXPECT_EQ(grid.GetTextMatrix(2, 1), L"new_device");
    // Row 3 holds "dev B", which the insert moved from index 1 to 2. It is both the default and
    // the write-protected device.
    EXPECT_EQ(grid.GetPicture(3, 2), CellPicture::RadioOn);
    EXPECT_EQ(grid.GetPicture(3, 3), CellPicture::Checked);
    EXPECT_EQ(grid.GetPicture(1, 3), CellPicture::Unchecked);
}

TEST_F(SessionTest, VersionTwoHasOneDeviceAndNoWriteProtection) {
    CQuorra set = FactorySet();
    StoreSet(set, dir.Path() + "/v2.cal", '2', '4');
    session.LoadFile(dir.Path() + "/v2.cal");
    ASSERT_EQ(session.GetVersion(), '2');
    // In a version '2' set, adding devices breaks the version and the device lock is off. Toggling
    // protection does nothing, numbering starts at 1 and the protection column is grey.
    EXPECT_TRUE(session.AddingBreaksVersion());
    EXPECT_FALSE(session.DeviceLockEnabled());
    session.ToggleWriteProtection(0);
    EXPECT_FALSE(session.IsWriteProtected(0));
    FlexGridModel grid;
    grid.SetColumns(4, {1, 1, 2, 3}, {});
    session.FillDeviceList(grid);
    EXPECT_EQ(grid.GetTextMatrix(1, 0), L"1");
    EXPECT_EQ(grid.GetPicture(1, 3), CellPicture::Grey);
}

TEST_F(SessionTest, NewDeviceTakesTheMiscNumbersButNotNaN) {
    MiscNum misc = session.DataSet().GetMiscNum();
    misc.refFrequency = 5e7f;
    // A NaN lower limit falls back to 0 for the minimum power, while an infinite upper limit is
    // taken as is. 5e7f is exact in float, so the first frequency compares equal to 5e7.
    misc.lowerPowerLimit = std::numeric_limits<float>::quiet_NaN();
    misc.upperPowerLimit = std::numeric_limits<float>::infinity();
    session.DataSet().SetMiscNum(misc);
    session.AppendDevice();
    EXPECT_EQ(session.DataSet().GetSParaFreq(0, 0), 5e7);
    EXPECT_EQ(session.DataSet().GetSParaMinPower(0), 0.0);
    EXPECT_TRUE(std::isinf(session.DataSet().GetSParaMaxPower(0)));
}

TEST_F(SessionTest, ExportThenImportGivesTheDevicesBack) {
    LoadUserSet();
    const std::string xml = dir.Path() + "/devices.xml";
    session.ExportXml(xml);
    session.DeleteDevice(0);
    session.ImportXml(xml);
    EXPECT_EQ(Mnemonics(), (std::vector<std::string>{"dev A", "dev B", "dev C"}));
    EXPECT_EQ(session.GetVersion(), '3');
    // A file that cannot be written is reported (with its path).
    const std::string nowhere = dir.Path() + "/no folder/devices.xml";
    try {
        session.ExportXml(nowhere);
        ADD_FAILURE() << "exported into a missing folder";
    } catch (const MorvaneDLLError& error) {
        // A failed write is error code 2 with the path as its text.
        EXPECT_EQ(error.code, 2);
        EXPECT_STREQ(error.text, nowhere.c_str());
    }
    const std::string bad = dir.WriteFile("bad.xml", "<not xml");
    EXPECT_THROW(session.ImportXml(bad), MorvaneDLLError);
    // Malformed XML throws and the three imported devices stay.
    EXPECT_EQ(Mnemonics().size(), 3u);
}

// Only a regular file is imported: a FIFO is refused at once instead of
// waiting for a writer, a device or a folder instead of being read. Each
// refusal is error 1 naming the path, and the devices stay.
TEST_F(SessionTest, XmlImportRefusesWhatIsNoRegularFile) {
    LoadUserSet();
    const std::string fifo = dir.Path() + "/devices.xml";
    // A named pipe sits at the path an export would use. Opening it to read would block without a
    // writer, so the import must refuse it before opening.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string paths[] = {fifo, dir.Path(), "/dev/null", dir.Path() + "/missing.xml"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        try {
            session.ImportXml(path);
            ADD_FAILURE() << "imported";
        } catch (const MorvaneDLLError& error) {
            EXPECT_EQ(error.code, 1);
            EXPECT_EQ(error.text, path.c_str());
        }
        EXPECT_EQ(Mnemonics(), (std::vector<std::string>{"dev A", "dev B", "dev C"}));
    }
}

}  // namespace
