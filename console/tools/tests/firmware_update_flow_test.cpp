// Firmware updates that succeed: a plain image, an image without erase and
// programming phases, a container of three images, and unattended runs.
#include <gmock/gmock.h>

#include <future>

#include "CFormat.h"
#include "firmware_update_support.h"
#include "update/UnattendedFirmwareUpdate.h"

namespace updatetest {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

std::string Param(int index, std::uint32_t value) { return FormatC("O2.%X=%u", index, value); }

// The request sequence of one image: header check (device information),
// boot-loader switch, parameters, download start, status, programming
// start, the phase polls of `phases`, reset.
std::vector<std::string> ImageRequests(const Expected& e, std::uint32_t a, std::uint32_t b, int type,
                                       const std::vector<std::string>& phases, bool container = false) {
    // The device name (I6.5) tells whether the boot loader runs already.
    std::vector<std::string> r = {"I6.1", "I6.2", "I6.3", "I6.4", "I6.5", "O0.1=0"};
    // A container's image is checked once more when the boot loader is there.
    if (container) r.insert(r.end(), {"I6.1", "I6.2", "I6.3", "I6.4"});
    r.insert(r.end(), {Param(1, e.size & 0xFFFF), Param(2, e.size >> 16), Param(0x20, e.checksum & 0xFFFF),
                       Param(0x21, e.checksum >> 16), Param(0x30, a & 0xFFFF), Param(0x31, a >> 16),
                       Param(0x32, b & 0xFFFF), Param(0x33, b >> 16),
                       Param(0x10, static_cast<std::uint32_t>(type)), "O3.40=0", "I4.1", "I4.2", "O3.41=0"});
    r.insert(r.end(), phases.begin(), phases.end());
    r.push_back("O1.0=0");
    return r;
}

struct UpdateFlow : UpdateFixture {};

TEST_F(UpdateFlow, PlainImageIsWrittenAndTheSensorComesBack) {
    auto sensor = AddSensor();
    Open();
    EXPECT_EQ(update->GetStateText(), "Click 'Start' to write '*.zul'\r\n");
    StartWith("sample.zul");
    ASSERT_TRUE(RunToEnd());
    RunFor(2000);  // the sensor's return

    EXPECT_EQ(update->GetOutcome(), CFirmwareUpdate::Outcome::Success);
    EXPECT_THAT(Milestones(sensor), ElementsAreArray(ImageRequests(ExpectedOf("sample.zul"), 0x00010002,
                                                                   0x12345678, 1, {"I5.1", "I5.2", "I5.4"})));
    EXPECT_EQ(
        update->GetStateText(),
        "sample.zul...\r\nActivating bootloader ...\r\nWriting file ...\r\nWriting finished\r\n"
        "Checksum OK\r\nErasing ...\r\nErasing finished\r\nProgramming ...\r\n"
        "Resetting device...\r\nWaiting for device reset...\r\n\r\n*** Do not unplug the device ***\r\n\r\n"
        "Device <ZUL> serial <100001> is active\r\nProgramming finished!\r\n"
        "It is now safe to unplug the device\r\n");
    const std::string log = link->GetLogText();
    EXPECT_THAT(log, HasSubstr("\r\nBoot loader activated\r\n"));
    EXPECT_THAT(log, HasSubstr("Filesize: 0x00000BB8 / 3000\r\n"));
    const Expected e = ExpectedOf("sample.zul");
    EXPECT_THAT(log, HasSubstr(FormatC("Checksum: 0x%08X / %u\r\n", e.checksum, e.checksum)));
    // What the sensor keeps is exactly the payload; the bar ran up to 90 and back to 0.
    EXPECT_EQ(sensor->Flash()->firmware, Payload("sample.zul"));
    EXPECT_EQ(sensor->CurrentMode(), SimSensor::Mode::Application);
    const auto progress = view.Progress();
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress[progress.size() - 2], 90);
    EXPECT_EQ(progress.back(), 0);
    EXPECT_TRUE(consoleBox.All().empty());
    EXPECT_TRUE(ownBox.All().empty());
    EXPECT_FALSE(view.running);
    EXPECT_TRUE(ToolClosed().empty());
}

TEST_F(UpdateFlow, TypeTwoImageGoesStraightToManifestation) {
    auto sensor = AddSensor();
    Open();
    StartWith("type2.zul");
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(update->GetOutcome(), CFirmwareUpdate::Outcome::Success);
    EXPECT_THAT(Milestones(sensor), ElementsAreArray(ImageRequests(ExpectedOf("type2.zul"), 0x00030004,
                                                                   0x12345678, 2, {"I5.4"})));
    EXPECT_THAT(update->GetStateText(), Not(HasSubstr("Erasing")));
    EXPECT_EQ(sensor->Flash()->firmware, Payload("type2.zul"));
}

TEST_F(UpdateFlow, ContainerWritesEachImageInTurnAndClosesOnlyAfterTheLast) {
    auto sensor = AddSensor();
    Open("AUTOCLOSE");
    StartWith("container3.zul");
    EXPECT_EQ(update->GetImages().size(), 3u);
    ASSERT_TRUE(RunToEnd(120000));
    RunFor(8000);

    EXPECT_EQ(update->GetOutcome(), CFirmwareUpdate::Outcome::Success);
    std::vector<std::string> expected;
    for (int i = 1; i <= 3; ++i) {
        const auto one =
            ImageRequests(ExpectedOf(FormatC("part%d.zul", i)), 0x00020000u + static_cast<std::uint32_t>(i),
                          0x12345678, 1, {"I5.1", "I5.2", "I5.4"}, true);
        expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_THAT(Milestones(sensor), ElementsAreArray(expected));
    const std::string text = update->GetStateText();
    const auto first = text.find("part1.zul...\r\n"), second = text.find("part2.zul...\r\n"),
               third = text.find("part3.zul...\r\n");
    ASSERT_NE(third, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    EXPECT_EQ(sensor->Flash()->firmware, Payload("part3.zul"));
    // The private unpack folder is gone, and the program was told to end once.
    EXPECT_TRUE(TempEntries().empty());
    const auto closed = ToolClosed();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].wParam, 1u);
    EXPECT_EQ(closed[0].lParam, CFirmwareUpdate::kExitSuccess);
}

TEST_F(UpdateFlow, FilePathIsFixedWhenStartIsPressed) {
    auto sensor = AddSensor();
    Open();
    StartWith("sample.zul");
    update->SetFilePath(DataPath("type2.zul"));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(sensor->Flash()->firmware, Payload("sample.zul"));
}

TEST_F(UpdateFlow, BusyDownloadStatusDoesNotCountAsFailingRequests) {
    auto sensor = AddSensor();
    Open();
    SimFaults faults;
    faults.busyUntilMs = 15000;  // longer than the ten seconds of failing requests
    sensor->SetFaults(faults);
    StartWith("sample.zul");
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(update->GetOutcome(), CFirmwareUpdate::Outcome::Success);
}

// Without an arrival after the reset, the third node change since the last
// removal reports the end.
TEST_F(UpdateFlow, ThirdNodeChangeReportsTheEndWhenNoArrivalDoes) {
    auto sensor = AddSensor();
    Open();
    StartWith("sample.zul");
    ASSERT_TRUE(RunUntil([&] { return update->GetState() >= CFirmwareUpdate::kErasing; }));
    SimFaults faults;
    faults.noReattach = true;  // the sensor stays away after its reset
    sensor->SetFaults(faults);
    ASSERT_TRUE(RunToEnd());
    RunFor(2000);
    const std::string reset = "\r\n*** Do not unplug the device ***\r\n\r\n";
    ASSERT_EQ(update->GetStateText().substr(update->GetStateText().size() - reset.size()), reset);
    EXPECT_EQ(update->GetProgress(), 90);

    update->OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, 0);
    update->OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
    update->OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(update->GetProgress(), 90);
    update->OnDeviceChange(DBT_DEVNODES_CHANGED, 0);
    EXPECT_EQ(update->GetProgress(), 0);
    const std::string text = update->GetStateText();
    const std::string end = reset + "Programming finished!\r\nIt is now safe to unplug the device \r\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    EXPECT_EQ(update->GetOutcome(), CFirmwareUpdate::Outcome::Success);
}

// How a run with UPDATE=<file> AUTOCLOSE ends follows from its mode. The
// update starts at once; after a success the outcome stays readable for
// the close delay, with nothing offered that starts another update, unless
// no window shows it: then the program ends as soon as the sensor is back.
// A failure shows where someone may read it and leaves the window open
// until it is closed; without a window the program ends at once.
enum class End { AfterDelay, WhenTheSensorIsBack, AtOnce, WhenClosed };
struct RunEndCase {
    const char* name;
    RunMode mode;
    bool succeeds;
    End end;
    RecordingBox UpdateFixture::*failureShownIn;  // null: in no box
    bool overTheWindowToo;
};

struct RunEnd : UpdateFixture, ::testing::WithParamInterface<RunEndCase> {};

TEST_P(RunEnd, FollowsFromTheRunMode) {
    const RunEndCase& c = GetParam();
    auto sensor = AddSensor();
    SimFaults faults;
    faults.noReattach = !c.succeeds;  // the boot loader never arrives
    sensor->SetFaults(faults);
    Open("UPDATE=" + DataPath("sample.zul") + " AUTOCLOSE", c.mode);
    ASSERT_TRUE(RunToEnd());
    const std::uint64_t ended = clock->NowMs();
    EXPECT_EQ(update->GetOutcome(),
              c.succeeds ? CFirmwareUpdate::Outcome::Success : CFirmwareUpdate::Outcome::Failed);
    // While the program is about to end, no other update starts.
    EXPECT_EQ(view.newUpdate, !c.succeeds);
    if (c.succeeds) {
        update->Start();
        EXPECT_FALSE(update->IsRunning());
    }
    RunFor(CFirmwareUpdate::kAutoCloseDelayMs + 1000);
    if (c.end == End::WhenClosed) {
        EXPECT_TRUE(ToolClosed().empty()) << "the window went away by itself";
        update->Close();
    }
    const auto closed = ToolClosed();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].wParam, 1u);
    EXPECT_EQ(closed[0].lParam, c.succeeds ? CFirmwareUpdate::kExitSuccess : CFirmwareUpdate::kExitFailed);
    if (c.end == End::AfterDelay) {
        EXPECT_GE(closed[0].at, ended + CFirmwareUpdate::kAutoCloseDelayMs - 100);
    }
    if (c.end == End::WhenTheSensorIsBack) {
        EXPECT_LT(closed[0].at, ended + CFirmwareUpdate::kAutoCloseDelayMs - 100);
        EXPECT_THAT(update->GetStateText(), HasSubstr("Programming finished!"));
    }
    if (c.end == End::AtOnce) {
        EXPECT_EQ(closed[0].at, ended);
    }
    EXPECT_EQ(sensor->Flash()->firmware.empty(), !c.succeeds);
    // Where the failure was told; no other box shows anything.
    for (RecordingBox UpdateFixture::*box :
         {&UpdateFixture::ownBox, &UpdateFixture::consoleBox, &UpdateFixture::sinkBox}) {
        if (box == c.failureShownIn) {
            EXPECT_THAT((this->*box).Texts(), HasSubstr("Ardeno timeout occurred !"));
        } else {
            EXPECT_TRUE((this->*box).All().empty()) << (this->*box).Texts();
        }
    }
    EXPECT_EQ(windowBox.Texts(), c.overTheWindowToo ? sinkBox.Texts() : "");
}

INSTANTIATE_TEST_SUITE_P(Modes, RunEnd,
                         ::testing::Values(RunEndCase{"InteractiveSuccess", RunMode::Interactive, true,
                                                      End::AfterDelay, nullptr, false},
                                           RunEndCase{"InteractiveFailure", RunMode::Interactive, false,
                                                      End::WhenClosed, &UpdateFixture::consoleBox, false},
                                           RunEndCase{"WindowSuccess", RunMode::UnattendedWithWindow, true,
                                                      End::AfterDelay, nullptr, false},
                                           RunEndCase{"WindowFailure", RunMode::UnattendedWithWindow, false,
                                                      End::WhenClosed, &UpdateFixture::sinkBox, true},
                                           RunEndCase{"NoWindowSuccess", RunMode::UnattendedWithoutWindow,
                                                      true, End::WhenTheSensorIsBack, nullptr, false},
                                           RunEndCase{"NoWindowFailure", RunMode::UnattendedWithoutWindow,
                                                      false, End::AtOnce, &UpdateFixture::sinkBox, false}),
                         [](const ::testing::TestParamInfo<RunEndCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(UpdateFlow, QueryPresetsTheFileAndWaitsForStart) {
    auto sensor = AddSensor();
    Open("UPDATE=" + DataPath("sample.zul") + " AUTOCLOSE QUERY");
    RunFor(3000);
    EXPECT_EQ(view.path, DataPath("sample.zul"));
    EXPECT_TRUE(Requests(sensor).empty());
    EXPECT_EQ(update->GetStateText(), "Click 'Start' to write 'sample.zul'\r\n");
    update->Start();
    ASSERT_TRUE(RunToEnd());
    RunFor(7000);
    EXPECT_EQ(update->GetOutcome(), CFirmwareUpdate::Outcome::Success);
    EXPECT_TRUE(ToolClosed().empty());
}

TEST_F(UpdateFlow, ClosingReportsTheOutcomeToTheConsole) {
    AddSensor();
    Open("AUTOCLOSE QUERY");
    update->Close();
    auto closed = ToolClosed();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].wParam, 1u);
    EXPECT_EQ(closed[0].lParam, CFirmwareUpdate::kExitFailed);  // nothing was written
}

// Without a window nobody looks at the outcome: the program ends as soon as
// the sensor is back with its new firmware, not after the window's six
// seconds (a limit only for a sensor that never comes back).
TEST(UnattendedProgram, EndsWithTheUpdate) {
    auto bus = std::make_shared<SimUsbBus>();  // in real time, as the program runs
    auto sensor = bus->AddSensor();
    SimTiming timing;
    timing.reattachMs = 200;
    sensor->SetTiming(timing);
    SetUsbBackend(bus);
    CCommandSwitches switches;
    switches.Parse("UPDATE=" + DataPath("sample.zul") + " AUTOCLOSE");
    ::testing::internal::CaptureStdout();
    int status = -1;
    {
        CUnattendedFirmwareUpdate run(switches, MakeRunContext(RunMode::UnattendedWithoutWindow, switches));
        auto ended = std::async(std::launch::async, [&] { return run.Run(); });
        // A limit for a hang, never a wait the test relies on.
        ASSERT_EQ(ended.wait_for(std::chrono::minutes(2)), std::future_status::ready);
        status = ended.get();
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    SetUsbBackend(nullptr);
    EXPECT_EQ(status, CFirmwareUpdate::kExitSuccess) << out;
    EXPECT_THAT(out, HasSubstr("\r\n*** Do not unplug the device ***\r\n"));
    EXPECT_THAT(out, HasSubstr("Programming finished!")) << "the run ended before the sensor was back";
    EXPECT_EQ(sensor->Flash()->firmware, Payload("sample.zul"));
}

}  // namespace
}  // namespace updatetest
