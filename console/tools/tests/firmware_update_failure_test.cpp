// Firmware updates that fail: each ends with its message, the update is idle
// again, and the sensor gets no further request.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "CFormat.h"
#include "firmware_update_support.h"

namespace updatetest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Linear search for an exact match, so "I4.2" does not match "I4.21"; the entries are transcript
// strings as returned by Requests.
bool Has(const std::vector<std::string>& requests, const std::string& request) {
    return std::find(requests.begin(), requests.end(), request) != requests.end();
}

// Base for every failure test here: it adds only the shared end check, and setup and running come
// from UpdateFixture.
struct UpdateFailure : UpdateFixture {
    // Runs to the end, then 30 s more: no request may follow the failure.
    void ExpectFailedAndQuiet(const std::shared_ptr<SimSensor>& sensor) {
        // An ASSERT inside a void helper returns only from the helper, so the calling test goes on
        // with its own checks.
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(update->GetOutcome(), CFirmwareUpdate::Outcome::Failed);
        EXPECT_EQ(update->GetState(), CFirmwareUpdate::kIdle);
        EXPECT_FALSE(view.running);
        // Counts the requests once the update is idle, then lets 30 simulated seconds pass; any
        // late poll, retry or reset would raise the count.
        const std::size_t count = Requests(sensor).size();
        RunFor(30000);
        EXPECT_EQ(Requests(sensor).size(), count) << "requests after the failure";
        EXPECT_FALSE(window.HasTimer(CFirmwareUpdate::kPollTimer));
    }
};

// Faults of the sensor and what the update says about them.
struct FaultCase {
    // Also names the test, through the naming lambda of the instantiation below.
    const char* name;
    // Changes a default SimFaults before it is handed to the sensor; each case sets one kind of
    // fault.
    std::function<void(SimFaults&)> inject;
    // Data file started for this case; most cases use sample.zul.
    const char* file;
    const char* paneText;  // the state pane ends with it
    const char* boxText;   // shown in a box, empty for none
    // Whether the programming start request "O3.41=0" must appear; it also decides whether the
    // flash must stay empty.
    bool programmingStarted;
};

// Each FaultCase gives one instance of EndsWithItsMessage.
struct SensorFault : UpdateFailure, ::testing::WithParamInterface<FaultCase> {};

TEST_P(SensorFault, EndsWithItsMessage) {
    const FaultCase& c = GetParam();
    auto sensor = AddSensor();
    Open();
    SimFaults faults;
    // The faults go in before StartWith, so the sensor misbehaves from the very first request.
    c.inject(faults);
    sensor->SetFaults(faults);
    StartWith(c.file);
    ExpectFailedAndQuiet(sensor);
    const std::string text = update->GetStateText();
    EXPECT_THAT(text, HasSubstr(c.paneText));
    // Together with the HasSubstr check above, this requires paneText to be the end of the state
    // text, so nothing is written after the failure message.
    EXPECT_EQ(text.substr(text.size() - std::string(c.paneText).size()), c.paneText);
    // Both boxes are joined because the check is only about what was shown, not which box showed
    // it.
    const std::string boxes = consoleBox.Texts() + ownBox.Texts();
    // An empty boxText has a zero first character, and then neither box may show anything.
    if (*c.boxText)
        EXPECT_THAT(boxes, HasSubstr(c.boxText));
    else
        EXPECT_EQ(boxes, "");
    const auto requests = Requests(sensor);
    // "O3.41=0" is the programming start of the request sequence, so its presence must match the
    // case's flag exactly.
    EXPECT_EQ(Has(requests, "O3.41=0"), c.programmingStarted);
    // "O1.0=0" is the reset that ends a successful image.
    EXPECT_FALSE(Has(requests, "O1.0=0")) << "a failed image is never reset into";
    if (!c.programmingStarted) {
        // Without a programming start the simulated flash must not have received anything.
        EXPECT_TRUE(sensor->Flash()->firmware.empty());
    }
}

// 2^40 ms is about 1.1e12 ms, some 34 years, so a fault limited by it lasts for the whole
// simulated run.
constexpr std::uint64_t kForever = 1ull << 40;

// Builds a request fault with remaining set to -1 and an end time instead; the ParametersRefused
// case below sets remaining to 1 for a single refusal.
SimRequestFault FailingFor(std::uint64_t ms) {
    SimRequestFault f;
    f.remaining = -1;
    f.failUntilMs = ms;
    return f;
}

// Keys are (request, index) pairs as in the transcript: (4,1) and (4,2) are the "I4.1" and "I4.2"
// reads, and (5,n) the phase polls "I5.n". The failPhase cases pair 1, 2 and 4 with erase, program
// and manifestation errors. The erase status case expects the link's own error text instead of a
// timeout.
INSTANTIATE_TEST_SUITE_P(
    Faults, SensorFault,
    ::testing::Values(
        FaultCase{"BootLoaderNeverReturns", [](SimFaults& f) { f.noReattach = true; }, "sample.zul",
                  "Ardeno timeout occurred !\r\n", "Ardeno timeout occurred !", false},
        FaultCase{"UnplugWhileStreaming", [](SimFaults& f) { f.unplugAfterPayloadBytes = 1000; },
                  "sample.zul", "Timeout in download status request occurred !",
                  "Timeout in download status request occurred !", false},
        FaultCase{"ChecksumError", [](SimFaults& f) { f.wrongChecksum = true; }, "sample.zul",
                  "Writing finished\r\nChecksum erroneous\r\n", "Checksum erroneous", false},
        FaultCase{"EraseError", [](SimFaults& f) { f.failPhase = 1; }, "sample.zul",
                  "Erase error occurred !\r\nError in Ardeno occurred !\r\n", "", true},
        FaultCase{"ProgramError", [](SimFaults& f) { f.failPhase = 2; }, "sample.zul",
                  "Program error occurred !\r\nError in Ardeno occurred !\r\n", "", true},
        FaultCase{"ManifestationError", [](SimFaults& f) { f.failPhase = 4; }, "sample.zul",
                  "Manifestation error occurred !\r\nError in Ardeno occurred !\r\n", "", true},
        FaultCase{"ManifestationErrorOfTypeTwo", [](SimFaults& f) { f.failPhase = 4; }, "type2.zul",
                  "Manifestation error occurred !\r\nError in Ardeno occurred !\r\n", "", true},
        FaultCase{"DownloadStatusFailing",
                  [](SimFaults& f) { f.requests[SimFaults::Key(4, 1)] = FailingFor(kForever); }, "sample.zul",
                  "Timeout in download status request occurred !",
                  "Timeout in download status request occurred !", false},
        FaultCase{"ChecksumStatusFailing",
                  [](SimFaults& f) { f.requests[SimFaults::Key(4, 2)] = FailingFor(kForever); }, "sample.zul",
                  "Timeout in checksum request occurred !", "Timeout in checksum request occurred !", false},
        FaultCase{"ManifestationStatusFailing",
                  [](SimFaults& f) { f.requests[SimFaults::Key(5, 4)] = FailingFor(kForever); }, "sample.zul",
                  "Timeout in progress status request occurred !",
                  "Timeout in progress status request occurred !", true},
        FaultCase{"EraseStatusFailingShowsTheLinkError",
                  [](SimFaults& f) { f.requests[SimFaults::Key(5, 1)] = FailingFor(kForever); }, "sample.zul",
                  "Error in sending vendor in request; The device stalled the request.\r\n",
                  "Error in sending vendor in request; ", true},
        FaultCase{"DownloadBusyForever", [](SimFaults& f) { f.busyUntilMs = kForever; }, "sample.zul",
                  "Ardeno timeout occurred !\r\n", "Ardeno timeout occurred !", false},
        FaultCase{"ParametersRefused",
                  [](SimFaults& f) {
                      // remaining = 1 makes only one answer fail; that single refusal is enough to
                      // end the update.
                      SimRequestFault once;
                      once.remaining = 1;
                      // Index 0x20 is the parameter carrying the low 16 bits of the checksum,
                      // "O2.20=...", the third parameter sent.
                      f.requests[SimFaults::Key(2, 0x20)] = once;
                  },
                  "sample.zul", "Ardeno error\r\n", "Ardeno error !\r\nSee details in debug window", false}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

// Nobody may answer an unattended run's box, so the link's errors show
// none: failing status requests of every phase end the update after ten
// seconds instead.
struct FailingPhaseStatus : UpdateFailure, ::testing::WithParamInterface<int> {};

// Runs once for each phase index listed in the instantiation below.
TEST_P(FailingPhaseStatus, EndsAfterTenSeconds) {
    const int phase = GetParam();
    auto sensor = AddSensor();
    // An unattended run with a window, so the link errors must not open a box that nobody answers.
    Open("AUTOCLOSE", RunMode::UnattendedWithWindow);
    SimFaults faults;
    // Only the status poll of this one phase fails; the earlier requests succeed, so the update
    // gets as far as this phase.
    faults.requests[SimFaults::Key(5, static_cast<std::uint16_t>(phase))] = FailingFor(kForever);
    sensor->SetFaults(faults);
    StartWith("sample.zul");
    // True once the transcript holds a control-in of this phase's request with a nonzero status,
    // i.e. the first failed poll.
    const auto failed = [&] {
        for (const auto& e : sensor->Transcript().Entries())
            if (e.kind == SimTranscriptEntry::ControlIn && e.request == 5 && e.index == phase &&
                e.status != 0)
                return true;
        return false;
    };
    ASSERT_TRUE(RunUntil(failed));
    // The ten seconds are measured from the first failure seen, not from the start of the update.
    const std::uint64_t failingSince = clock->NowMs();
    ASSERT_TRUE(RunToEnd());
    const std::uint64_t ended = clock->NowMs();
    EXPECT_GE(ended - failingSince, 10000u);
    // Allows 700 ms beyond the ten seconds for the time the last poll takes.
    EXPECT_LE(ended - failingSince, 10700u);
    ExpectFailedAndQuiet(sensor);
    EXPECT_THAT(update->GetStateText(), HasSubstr("Timeout in progress status request occurred !"));
}

// Phases 1, 2 and 4, the same indices as the erase, program and manifestation polls "I5.1", "I5.2"
// and "I5.4".
INSTANTIATE_TEST_SUITE_P(ErasePogramManifestation, FailingPhaseStatus, ::testing::Values(1, 2, 4));

TEST_F(UpdateFailure, StatusErrorEndsBeforeProgramming) {
    // The sensor answers the download status with an error code.
    struct ErrorStatus : CUpdateRequests {
        // Passes every request to the real USB requests over the fixture's link and only alters
        // one answer.
        explicit ErrorStatus(CUsbLayer& link) : real(link) {}
        bool In(void* buffer, int length, int request, int index) override {
            const bool ok = real.In(buffer, length, request, index);
            // Only a successful download status read, "I4.1", gets its first byte replaced with 7,
            // so the sensor seems to answer with an error code instead of failing the request.
            if (ok && request == 4 && index == 1) static_cast<std::uint8_t*>(buffer)[0] = 7;
            return ok;
        }
        bool Out(int request, int index, int value) override { return real.Out(request, index, value); }
        CUsbUpdateRequests real;
    };
    auto sensor = AddSensor();
    Open();
    // Installed before StartWith, so every request of this run goes through the wrapper.
    ErrorStatus requests(*link);
    update->SetRequests(&requests);
    StartWith("sample.zul");
    ExpectFailedAndQuiet(sensor);
    EXPECT_THAT(consoleBox.Texts(), HasSubstr("Error in download status request occurred"));
    EXPECT_FALSE(Has(Requests(sensor), "O3.41=0"));
    // Neither programming start nor the checksum read "I4.2" may follow the failed download
    // status.
    EXPECT_FALSE(Has(Requests(sensor), "I4.2"));
}

TEST_F(UpdateFailure, BadHeaderSendsNothingToTheBootLoader) {
    struct Case {
        const char* file;
        const char* message;
    };
    // A header of another product, a file that is no firmware file, and a folder; each must fail
    // before the boot loader is requested.
    const Case cases[] = {
        {"wrong_product.zul",
         "USB product strings do not match !\r\nDevice: ZUL 6G Power Sensor\r\nFile: ZUL 18G Power Sensor"},
        {"expected.txt", "Unable to read file header !"},
        {".", "Unable to read file header !"},  // a folder
    };
    auto sensor = AddSensor();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Cleared for each case, so the request check below sees only this case's requests.
        sensor->Transcript().Clear();
        StartWith(c.file);
        ExpectFailedAndQuiet(sensor);
        EXPECT_THAT(ownBox.Texts(), HasSubstr(c.message));
        // Each request left must be a device-information read ("I6.n"); the boot loader switch
        // "O0.1=0" would break this.
        for (const auto& r : Requests(sensor))
            EXPECT_EQ(r.substr(0, 2), "I6") << "only device information is read";
    }
}

TEST_F(UpdateFailure, NoSensorAttached) {
    Open();
    // The pane already says so when the window opens, before Start is pressed.
    EXPECT_THAT(update->GetStateText(), HasSubstr("No device attached !\r\n"));
    StartWith("sample.zul");
    // Checked without running the clock, so the failure is decided within Start itself.
    EXPECT_EQ(update->GetOutcome(), CFirmwareUpdate::Outcome::Failed);
    EXPECT_EQ(update->GetState(), CFirmwareUpdate::kIdle);
    EXPECT_FALSE(window.HasTimer(CFirmwareUpdate::kPollTimer));
}

TEST_F(UpdateFailure, TwoSensorsAreRefusedWithTheirNames) {
    auto first = AddSensor("100001");
    auto second = AddSensor("100002");
    Open();
    StartWith("sample.zul");
    // Only the first sensor is passed, but both are checked for requests below.
    ExpectFailedAndQuiet(first);
    const auto shown = ownBox.All();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().caption, "Too many sensors attached");
    EXPECT_EQ(shown.back().icon, MbIcon::None);
    // Both sensors are listed in the order they were added, each as name and serial joined by a
    // semicolon.
    EXPECT_EQ(shown.back().text,
              "Following sensors found: \nZUL 6G Power Sensor;100001\nZUL 6G Power Sensor;100002\n"
              "Ardeno cannot handle more than one attached sensor.\n"
              "Please detach all sensors except the one to be updated !");
    EXPECT_TRUE(Requests(first).empty());
    EXPECT_TRUE(Requests(second).empty());
}

// Each container is refused after unpacking is tried, and no image list and no unpack folder may
// remain.
TEST_F(UpdateFailure, RefusedContainersFlashNothingAndLeaveNoFiles) {
    struct Case {
        const char* file;
        const char* message;
    };
    // An empty container, one holding only a folder, one with 101 images (the limit is 100), and
    // one that cannot be opened.
    const Case cases[] = {
        {"container_empty.zul", "The firmware container holds no image !"},
        {"container_folder_only.zul", "The firmware container holds no image !"},
        {"container_101.zul", "The firmware container holds more than 100 images !"},
        {"container_corrupt.zul", "Unable to open the firmware container !"},
    };
    auto sensor = AddSensor();
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        StartWith(c.file);
        ExpectFailedAndQuiet(sensor);
        EXPECT_THAT(ownBox.Texts(), HasSubstr(c.message));
        EXPECT_THAT(update->GetStateText(), HasSubstr(c.message));
        EXPECT_TRUE(update->GetImages().empty());
        // The private unpack folder must be gone after each refusal, not only after the last one.
        EXPECT_TRUE(TempEntries().empty());
    }
    // Checked once after all four cases, since the transcript is never cleared here.
    EXPECT_TRUE(Requests(sensor).empty());
}

// Once the boot loader is there the image is opened again for its size and
// checksum: a FIFO put in its place meanwhile is refused without waiting
// for a writer, and the boot loader gets no parameter.
TEST_F(UpdateFailure, AnImageReplacedByAFifoIsRefusedWithoutWaiting) {
    auto sensor = AddSensor();
    Open();
    const std::string image = tempFolder + "/swapped.zul";
    std::filesystem::copy_file(DataPath("sample.zul"), image);
    update->SetFilePath(image);
    update->Start();
    // Start alone has already asked for the boot loader; the image is swapped before the clock
    // runs, while the update waits for the boot loader.
    ASSERT_EQ(update->GetState(), CFirmwareUpdate::kBootLoaderRequested);
    std::filesystem::remove(image);
    // A plain blocking open of a FIFO for reading waits until a writer appears, so the test would
    // hang if the update opened it that way.
    ASSERT_EQ(::mkfifo(image.c_str(), 0600), 0);
    ExpectFailedAndQuiet(sensor);
    EXPECT_THAT(update->GetStateText(), HasSubstr("Unable to open file '" + image + "'"));
    // No "O2" request means not even the first parameter reached the boot loader.
    for (const auto& r : Requests(sensor)) EXPECT_NE(r.substr(0, 2), "O2") << "a parameter was sent";
}

TEST_F(UpdateFailure, AbortWhileStreamingStopsAtTheNextPoll) {
    auto sensor = AddSensor();
    Open();
    SimFaults faults;
    faults.busyUntilMs = kForever;
    sensor->SetFaults(faults);
    int polls = 0;
    // Each poll pause advances the simulated clock by 50 ms; the twentieth pause aborts the update
    // from inside the poll loop.
    update->SetPollPause([&] {
        clock->Advance(50);
        if (++polls == 20) update->Abort();
    });
    StartWith("sample.zul");
    ExpectFailedAndQuiet(sensor);
    // Exactly 20 means the update polled no more after the abort.
    EXPECT_EQ(polls, 20);
    // The busy answer never ended, so the checksum read "I4.2" must never have been sent.
    EXPECT_FALSE(Has(Requests(sensor), "I4.2"));
    // An abort shows no box in the console.
    EXPECT_TRUE(consoleBox.All().empty());
}

// Abort leaves the stream and the sensor as they are: here the sensor stays
// in its boot loader, half-way through an image. The pane says so, the bar
// is back at 0, and the next Start writes the image to the sensor where it
// is instead of waiting for a boot loader that never arrives anew.
struct AbortCase {
    const char* name;
    const char* file;
    // Matched against the state text as this name followed by "...", the line that starts an
    // image.
    const char* abortIn;  // the image whose programming is aborted
    // For the container this is part3.zul: after the interrupted part2.zul the second run goes on
    // until the last image is written.
    const char* kept;     // the image the sensor holds in the end
};

struct AbortThenStart : UpdateFailure, ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortThenStart, NextStartWritesTheImage) {
    const AbortCase& c = GetParam();
    auto sensor = AddSensor();
    Open();
    StartWith(c.file);
    // Waits until the programming phase of the chosen image, not just any programming phase, since
    // a container programs three images.
    ASSERT_TRUE(RunUntil([&] {
        return update->GetState() == CFirmwareUpdate::kProgramming &&
               update->GetStateText().find(std::string(c.abortIn) + "...") != std::string::npos;
    })) << update->GetStateText();
    update->Abort();
    const std::string aborted = "Update aborted !\r\n";
    const std::string text = update->GetStateText();
    // Guards the substr below, which would throw on a text shorter than the message.
    ASSERT_GE(text.size(), aborted.size());
    EXPECT_EQ(text.substr(text.size() - aborted.size()), aborted);
    EXPECT_EQ(update->GetProgress(), 0);
    EXPECT_EQ(view.Progress().back(), 0);
    EXPECT_FALSE(view.running);
    // Thirty simulated seconds show the sensor staying in its boot loader and the update staying
    // idle.
    RunFor(30000);
    EXPECT_EQ(sensor->CurrentMode(), SimSensor::Mode::BootLoader);
    EXPECT_EQ(update->GetState(), CFirmwareUpdate::kIdle);

    StartWith(c.file);
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(update->GetOutcome(), CFirmwareUpdate::Outcome::Success)
        << update->GetStateText() << consoleBox.Texts() << ownBox.Texts();
    // Payload is the image without its file header, which is what a success leaves in the flash.
    EXPECT_EQ(sensor->Flash()->firmware, Payload(c.kept));
}

INSTANTIATE_TEST_SUITE_P(PlainAndContainer, AbortThenStart,
                         ::testing::Values(AbortCase{"Plain", "sample.zul", "sample.zul", "sample.zul"},
                                           AbortCase{"Container", "container3.zul", "part2.zul",
                                                     "part3.zul"}),
                         [](const ::testing::TestParamInfo<AbortCase>& info) { return info.param.name; });

// A file larger than any sensor's flash is refused before it is read or
// anything is sent; the message names the limit. The files are sparse.
TEST_F(UpdateFailure, FileLargerThanTheFlashIsRefusedUnread) {
    auto sensor = AddSensor();
    Open();
    const std::vector<std::uint8_t> sample = ReadFile(DataPath("sample.zul"));
    // One byte over the limit and 3 GiB (3 << 30 = 3221225472 bytes), so the refusal holds both at
    // the limit and far beyond it.
    for (const std::uint64_t image : {CFirmwareUpdate::kMaxImageBytes + 1, std::uint64_t{3} << 30}) {
        SCOPED_TRACE(image);
        const std::string path = tempFolder + "/large.zul";
        {
            // Only the header of sample.zul is written, so the header can be read while the size
            // is far too large.
            std::FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(std::fwrite(sample.data(), 1, CCheckFlashFileHeader::kHeaderSize, file),
                      CCheckFlashFileHeader::kHeaderSize);
            std::fclose(file);
        }
        // Extends the file to header plus image bytes, e.g. for 3 GiB the file becomes kHeaderSize
        // + 3221225472 bytes.
        std::filesystem::resize_file(path, CCheckFlashFileHeader::kHeaderSize + image);
        update->SetFilePath(path);
        update->Start();
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(update->GetOutcome(), CFirmwareUpdate::Outcome::Failed);
        // ASSERT stops the loop at once, since a sent request would make the later cases
        // meaningless.
        ASSERT_TRUE(Requests(sensor).empty()) << "something was sent";
        // The casts match %llu, which expects unsigned long long whatever type std::uint64_t is.
        const std::string limit = FormatC("Image: %llu bytes\r\nLargest image of a sensor: %llu bytes",
                                          static_cast<unsigned long long>(image),
                                          static_cast<unsigned long long>(CFirmwareUpdate::kMaxImageBytes));
        EXPECT_THAT(ownBox.Texts(),
                    HasSubstr("The firmware file is too large !\r\n" + path + "\r\n" + limit));
        EXPECT_THAT(update->GetStateText(), HasSubstr(limit));
    }
}

// A sensor that answers "busy" for ever must not keep the window from
// closing: the writer thread's poll sees the close and ends.
TEST_F(UpdateFailure, BusyForeverCannotHangClosing) {
    auto sensor = AddSensor();
    Open();
    SimFaults faults;
    faults.busyUntilMs = kForever;
    sensor->SetFaults(faults);
    // The pause really sleeps, because the writer thread runs in real time and the simulated clock
    // does not pace it.
    update->SetPollPause([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    // Tells the fixture not to wait for the end of the stream, since it never comes.
    settle = false;  // the stream's end never comes
    StartWith("sample.zul");
    ASSERT_TRUE(RunUntil([&] { return update->IsStreamPending(); }, 5000));
    // Closing runs on its own thread so that a hang fails the wait below instead of blocking the
    // whole test.
    auto closing = std::async(std::launch::async, [&] {
        update->Close();
        update->OnDestroy();
    });
    ASSERT_EQ(closing.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "closing hangs";
    EXPECT_FALSE(update->IsStreamPending());
    // Takes the count after closing and compares it 50 ms later; a writer thread still polling
    // would add requests.
    const std::size_t count = Requests(sensor).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Requests(sensor).size(), count);
}

}  // namespace
}  // namespace updatetest
