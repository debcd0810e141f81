// The S-parameter update with a recording link and a scripted calculation
// library: limits, backup read, the call order, the paced download, the
// final result, restore, the unattended end, and one transfer at a time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <ostream>

#include "CmsTimer.h"
#include "quorra/Quorra.h"
#include "quorra/QuorraUtil.h"
#include "simsensor/SimFlash.h"
#include "sparameter_update/SParameterUpdate.h"
#include "transfer_test_support.h"

namespace {

using namespace transfertest;

// ---- a scripted calculation library ----
struct Script {
    // Each scripted entry point appends one line here, so a test can check both the order and the
    // number of library calls.
    std::vector<std::string> calls;
    int failAt = -1;  // 0 load, 1 recalculation, 2 store
    // Size of the file Store writes, which the download then sends; SendAll and the announced
    // length in the header both follow it.
    std::size_t storeSize = 5000;
    // True only when every text and limit pointer reaches Recal as null; the active pointer is
    // left out because its value is recorded on its own.
    bool recalArgsNull = false;
    // Stays -1 when Recal is never called or gets no pointer for the flag.
    int activeFlag = -1;
    std::string mnemonic;
} g_script;

// The failing step's status is 301 plus the step; for example, failAt = 1 makes Recal return 302,
// which ErrorText turns into "status 302".
int Status(int step) { return g_script.failAt == step ? 301 + step : 0; }
// The null check lets a null path be recorded as "(null)" instead of crashing the recording.
int Load(const char* path, int* size) {
    g_script.calls.push_back(std::string("load ") + (path ? path : "(null)"));
    *size = 1000;
    return Status(0);
}
int Recal(const char* s2p, const char* unc, const char* lab, const char* eng, float* lower, float* upper,
          int* active, const char* mnemonic) {
    g_script.calls.push_back("recal");
    // Active is checked separately below, so a run that keeps the current data set can still hand
    // on its flag.
    g_script.recalArgsNull = !s2p && !unc && !lab && !eng && !lower && !upper && !mnemonic;
    g_script.activeFlag = active ? *active : -1;
    g_script.mnemonic = mnemonic ? mnemonic : "";
    return Status(1);
}
// On failure it returns before writing, so there is no new file to download; otherwise it writes
// storeSize bytes of pattern 9, which tests compare with Sent().
int Store(const char* path, int size) {
    g_script.calls.push_back("store " + std::to_string(size));
    if (Status(2)) return Status(2);
    WriteBytes(path, Pattern(g_script.storeSize, 9));
    return 0;
}
// Returns the length the text needs, including the terminator, whether or not a buffer is given;
// for example, "status 302" has 10 characters, so it returns 11. snprintf cuts the text to fit
// length.
int ErrorText(int status, int length, char* buffer) {
    const std::string text = "status " + std::to_string(status);
    if (buffer) std::snprintf(buffer, static_cast<std::size_t>(length), "%s", text.c_str());
    return static_cast<int>(text.size()) + 1;
}

// Records what the update pushes to the controls and hands back a scripted input set when asked.
class FakeSParameterView : public CSParameterView {
public:
    void SetProgress(int percent) override { progress.push_back(percent); }
    // With no scripted inputs, `in` is left as the update passed it; it reports success in every
    // case.
    bool ReadControls(SParameterInputs& in) override {
        if (controls) in = *controls;
        return true;
    }
    // The last input set the update wrote to the controls; the switch-parsing test reads the
    // parsed values from here.
    void FillControls(const SParameterInputs& in) override { filled = in; }
    void EnableStart(bool enable) override { startEnabled = enable; }
    void EnableRestore(bool enable) override { restoreEnabled = enable; }
    std::vector<int> progress;
    const SParameterInputs* controls = nullptr;
    SParameterInputs filled;
    bool startEnabled = false;
    bool restoreEnabled = false;
};

// Pattern 5 with the marker text at offset 0 and the size little-endian in bytes 16 to 19; for
// example, 1000 = 0x3E8 gives E8 03 00 00. Bytes 14 and 15 keep the pattern.
Bytes CalibrationBuffer(std::size_t size) {
    Bytes data = Pattern(size, 5);
    std::memcpy(data.data(), "V&M_CALIB_DATA", 14);
    for (int i = 0; i < 4; ++i)
        data[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
    return data;
}

// Wires one CSParameterUpdate to a fake link, window, view and message boxes, plus a temporary
// folder for the backup and temporary files.
struct SParameterFixture : ::testing::Test {
    FakeLink link;
    FakeWindow window, console;
    FakeSParameterView view;
    RecordingBox own, consoleBox, windowBox;
    TempFolder folder;
    CCommandSwitches switches;
    // Declared after link, window and view, so those members are already constructed when the
    // update takes them.
    CSParameterUpdate update{link, window, view};

    void SetUp() override {
        // g_script is global and outlives each test, so it is reset before every one.
        g_script = Script();
        update.SetMorvane({&Load, &Recal, &Store, &ErrorText});
        update.SetBoxes(&own, &consoleBox);
        update.SetWindowBox(&windowBox);
        update.SetMainDlg(&console);
        // The folder is given as a callback that returns the temporary folder's path.
        update.SetBackupFolder([this] { return folder.path.string(); });
        update.SetTempFolder(folder.path.string());
        // The scripted library reads no file: the file check has its own tests.
        update.SetFileCheck({});
    }
    // A run of that mode, which ends by telling the console.
    CRunContext Run(RunMode mode) {
        // endProgram is replaced so that ending the run posts WM_TOOL_CLOSED with wParam 1 and the
        // exit status to the console window; tests read it with console.Take().
        CRunContext run = MakeRunContext(mode, switches);
        run.endProgram = [this](int status) { console.PostMessage(WM_TOOL_CLOSED, 1, status); };
        return run;
    }
    // The switches are parsed before their pointer and the run are handed over, and OnInitDialog
    // comes last; with S-PARAMETER given, OnInitDialog itself sends the read.
    void Open(const std::string& commandLine = "", RunMode mode = RunMode::Interactive) {
        switches.Parse(commandLine);
        update.SetCommandLine(&switches);
        update.SetRun(Run(mode));
        update.OnInitDialog();
    }
    // Replaces whatever was queued and lets the update read it with a single OnUsbData call.
    void Deliver(std::vector<IO_BLOCK> blocks) {
        link.queued = std::move(blocks);
        update.OnUsbData();
    }
    // Answers "cal:data?" with the buffer and a result, then delivers the
    // message the update posted to itself.
    void AnswerRead(const Bytes& data) {
        auto blocks = BinaryBlocks(data);
        blocks.push_back(Result());
        Deliver(blocks);
        // Take empties the window's queue, so each posted message is handled exactly once.
        for (const auto& m : window.Take()) update.OnMessage(m.id, m.wParam, m.lParam);
    }
    // Ticks the download timer until every byte is sent or the timer is gone. The 20-tick cap
    // stops a stalled download from looping forever. Returns the number of ticks, for example 2
    // for 5000 bytes.
    int SendAll() {
        int ticks = 0;
        while (update.GetSent() < g_script.storeSize && window.HasTimer(CSParameterUpdate::kDownloadTimer) &&
               ticks < 20) {
            update.OnTimer(CSParameterUpdate::kDownloadTimer);
            ++ticks;
        }
        return ticks;
    }
    Bytes Sent() const {
        Bytes all;
        // Starts at 1 because writes[0] is the header, such as "CAL:DATA #45000"; the later writes
        // are the pieces.
        for (std::size_t i = 1; i < link.writes.size(); ++i)
            all.insert(all.end(), link.writes[i].begin(), link.writes[i].end());
        return all;
    }
};

// CheckLimits returns an empty text for usable limits. Equal limits, a negative lower limit, a
// lower limit above the upper one, and an upper limit of 1e-10 are all refused.
TEST(SParameterLimits, UsableOnlyWhenUpperIsAboveLowerAndNotZero) {
    const struct {
        float lower, upper;
        bool usable;
    } cases[] = {{0.1f, 0.1f, false},   {0.0f, 1e-10f, false}, {0.0f, 0.1f, true},
                 {-1e-3f, 0.1f, false}, {0.2f, 0.1f, false},   {1e-6f, 100.0f, true}};
    // The pair is streamed into the failure message so a failing case can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(CSParameterUpdate::CheckLimits(c.lower, c.upper).empty(), c.usable)
            << c.lower << " " << c.upper;
}

TEST_F(SParameterFixture, FullRunBacksUpRecalculatesAndDownloads) {
    SParameterInputs inputs;
    inputs.sParamFile = "/data/att 10dB.s2p";
    inputs.mnemonic = "ATT";
    inputs.lowerLimit = 1e-6f;
    inputs.upperLimit = 0.1f;
    inputs.activeByDefault = true;
    view.controls = &inputs;
    Open();
    // In interactive mode, Open enables Start once a sensor is present.
    EXPECT_TRUE(view.startEnabled);
    ASSERT_TRUE(update.Start());
    // Start only asks for the stored data set; nothing is written until the backup has been read.
    EXPECT_EQ(link.commands, std::vector<std::string>{"cal:data?"});
    // rfind at position 0 tests for a prefix: the backup lies in the folder and its name begins
    // with the device name and serial.
    EXPECT_EQ(update.GetBackupPath().rfind(folder / "ZUL 6G Power Sensor_100001_", 0), 0u);

    const Bytes original = CalibrationBuffer(1000);
    AnswerRead(original);
    // The backup holds exactly the bytes the sensor sent.
    EXPECT_EQ(ReadBytes(update.GetBackupPath()), original);
    EXPECT_EQ(view.progress.back(), 25);
    ASSERT_EQ(g_script.calls.size(), 3u);
    // Load gets the backup just written, so the recalculation starts from the sensor's own data.
    EXPECT_EQ(g_script.calls[0], "load " + update.GetBackupPath());
    EXPECT_EQ(g_script.calls[1], "recal");
    EXPECT_EQ(g_script.calls[2], "store 1000");
    EXPECT_EQ(g_script.mnemonic, "ATT");
    // activeByDefault = true reaches the library as 1.
    EXPECT_EQ(g_script.activeFlag, 1);

    ASSERT_EQ(link.writes.size(), 1u);
    // A definite-length block header: "#4" says four length digits follow, then 5000, which is
    // storeSize.
    EXPECT_EQ(std::string(link.writes[0].begin(), link.writes[0].end()), "CAL:DATA #45000");
    view.progress.clear();
    EXPECT_EQ(SendAll(), 2);
    // One progress value is reported per piece, ending at 50 once every byte is sent.
    EXPECT_EQ(view.progress, (std::vector<int>{45, 50}));
    EXPECT_EQ(Sent(), Pattern(5000, 9));
    EXPECT_TRUE(update.IsWaitingForFinalResult());
    // After the last piece, the same timer is rearmed with a period of 80000 to wait for the
    // sensor's final result.
    EXPECT_EQ(window.TimerPeriod(CSParameterUpdate::kDownloadTimer), 80000u);
    // The temporary file is removed once its bytes are sent.
    EXPECT_FALSE(std::filesystem::exists(update.TempFilePath()));

    Deliver({Result()});
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Operation successful !"});
    EXPECT_EQ(update.GetState(), CSParameterUpdate::kIdle);
    // Without AUTOCLOSE, success leaves the console without a closing message.
    EXPECT_TRUE(console.Take().empty());  // no AUTOCLOSE
}

TEST_F(SParameterFixture, KeepCurrentPassesOnlyTheFlag) {
    SParameterInputs inputs;
    inputs.keepCurrent = true;
    inputs.sParamFile.clear();
    view.controls = &inputs;
    // Set both in the scripted controls and in the update's own inputs, since ReadControls copies
    // the scripted set over them.
    update.Inputs().keepCurrent = true;
    link.serial.clear();
    Open();
    EXPECT_TRUE(view.startEnabled);
    ASSERT_TRUE(update.Start());
    AnswerRead(CalibrationBuffer(100));
    // Keeping the current data set passes null for every file, limit and mnemonic, and 0 for the
    // active flag.
    EXPECT_TRUE(g_script.recalArgsNull);
    EXPECT_EQ(g_script.activeFlag, 0);
}

TEST_F(SParameterFixture, AFinalResultIsAwaitedAfterAMultipleOfThePieceSize) {
    // With 8192 bytes, the second tick sends the last piece and the update then waits for the
    // final result.
    g_script.storeSize = 8192;
    SParameterInputs inputs;
    inputs.upperLimit = 0.1f;
    view.controls = &inputs;
    Open();
    ASSERT_TRUE(update.Start());
    AnswerRead(CalibrationBuffer(300));
    EXPECT_EQ(SendAll(), 2);
    EXPECT_TRUE(update.IsWaitingForFinalResult());
    // No answer within the final time: the run fails.
    update.OnTimer(CSParameterUpdate::kDownloadTimer);
    EXPECT_EQ(own.Texts(), std::vector<std::string>{"Operation failed!"});
}

// A step that fails ends the unattended run with status 1 and sends nothing.
TEST_F(SParameterFixture, UnattendedFailureAtEachStepExitsOneWithoutWriting) {
    // Step 0 fails the load, 1 the recalculation and 2 the store.
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        g_script = Script();
        g_script.failAt = step;
        link.writes.clear();
        console.Take();
        own.shown.clear();
        // A fresh update for each step, so no state from the previous step carries over.
        CSParameterUpdate run{link, window, view};
        run.SetMorvane({&Load, &Recal, &Store, &ErrorText});
        run.SetBoxes(&own, &consoleBox);
        run.SetMainDlg(&console);
        run.SetBackupFolder([this] { return folder.path.string(); });
        run.SetTempFolder(folder.path.string());
        run.SetFileCheck({});
        // Without a window, OnInitDialog starts the read from the switches alone.
        switches.Parse("S-PARAMETER=a.s2p MINP=0 MAXP=0.1 AUTOCLOSE");
        run.SetCommandLine(&switches);
        run.SetRun(Run(RunMode::UnattendedWithoutWindow));
        run.OnInitDialog();
        EXPECT_EQ(link.commands.back(), "cal:data?");
        link.queued = BinaryBlocks(CalibrationBuffer(200));
        link.queued.push_back(Result());
        run.OnUsbData();
        // The posted messages drive the library calls; the failing call ends the run.
        for (const auto& m : window.Take()) run.OnMessage(m.id, m.wParam, m.lParam);
        EXPECT_TRUE(link.writes.empty());
        EXPECT_TRUE(own.shown.empty());  // nobody is there to press OK
        const auto closed = console.Take();
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_EQ(closed[0].id, WM_TOOL_CLOSED);
        EXPECT_EQ(closed[0].wParam, 1u);
        EXPECT_EQ(closed[0].lParam, CSParameterUpdate::kExitFailed);
        // Calls stop at the failing one: step + 1 calls in all, for example load alone when the
        // load fails.
        EXPECT_EQ(g_script.calls.size(), static_cast<std::size_t>(step + 1));
        // Destroyed before the next iteration builds a new update on the same link and window.
        run.OnDestroy();
    }
}

TEST_F(SParameterFixture, UnattendedRunNeedsExactlyOneSensor) {
    // A count of -1 and a count of 2 are both refused before any command is sent.
    for (int sensors : {-1, 2}) {
        link.sensors = sensors;
        CSParameterUpdate run{link, window, view};
        run.SetMainDlg(&console);
        switches.Parse("S-PARAMETER=a.s2p MINP=0 MAXP=0.1 AUTOCLOSE");
        run.SetCommandLine(&switches);
        run.SetRun(Run(RunMode::UnattendedWithoutWindow));
        run.OnInitDialog();
        EXPECT_TRUE(link.commands.empty());
        const auto closed = console.Take();
        ASSERT_EQ(closed.size(), 1u);
        EXPECT_EQ(closed[0].lParam, CSParameterUpdate::kExitFailed);
        run.OnDestroy();
    }
}

// How a run with S-PARAMETER=<file> AUTOCLOSE ends follows from its mode:
// a success ends the program at once, and nothing new starts meanwhile; a
// failure shows where someone may read it and leaves the window open until
// it is closed, and only without a window ends the program at once.
struct RunEndCase {
    // Both the printed name and the suffix of the test name.
    const char* name;
    RunMode mode;
    bool succeeds;
    // Whether the closing message is posted without the window being closed.
    bool endsAtOnce;
    bool inABox;         // the text in the window's own box
    bool onTheStreams;   // the text on standard output or error
    bool overTheWindow;  // the failure in a box over the window too
};

// Lets gtest print the case by its name instead of by its bytes.
void PrintTo(const RunEndCase& c, std::ostream* os) { *os << c.name; }

class RunEndTest : public SParameterFixture, public ::testing::WithParamInterface<RunEndCase> {};

TEST_P(RunEndTest, FollowsFromTheRunMode) {
    const RunEndCase& c = GetParam();
    // A failing recalculation returns 302, so the failure text is "status 302".
    g_script.failAt = c.succeeds ? -1 : 1;  // the recalculation fails
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // S-PARAMETER starts the run from Open in every mode, interactive included; no Start call is
    // needed.
    Open("S-PARAMETER=a.s2p MINP=0 MAXP=0.1 AUTOCLOSE", c.mode);
    AnswerRead(CalibrationBuffer(500));
    if (c.succeeds) {
        SendAll();
        Deliver({Result()});
    }
    const std::string streams =
        ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    const std::string text = c.succeeds ? "Operation successful !" : "status 302";
    // Only the last text in the update's own box counts.
    EXPECT_EQ(!own.shown.empty() && own.shown.back().text == text, c.inABox);
    EXPECT_EQ(streams.find(text) != std::string::npos, c.onTheStreams) << streams;
    EXPECT_EQ(windowBox.Texts(),
              c.overTheWindow ? std::vector<std::string>{text} : std::vector<std::string>{});
    // Once the program is about to end, nothing new starts.
    EXPECT_EQ(view.startEnabled, !c.endsAtOnce);
    EXPECT_EQ(view.restoreEnabled, !c.endsAtOnce);
    // When the run ends at once, Start is refused as well as disabled.
    if (c.endsAtOnce) {
        EXPECT_FALSE(update.Start());
    }
    auto closed = console.Take();
    // A window left open posts the closing message only when Close is called.
    if (!c.endsAtOnce) {
        EXPECT_TRUE(closed.empty()) << "the window went away by itself";
        update.Close();
        closed = console.Take();
    }
    // Exactly one closing message, whichever way the run ended.
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].wParam, 1u);
    EXPECT_EQ(closed[0].lParam,
              c.succeeds ? CSParameterUpdate::kExitSuccess : CSParameterUpdate::kExitFailed);
}

// Only the failure without a window ends at once; the failure with a window is also shown over the
// window, and both unattended modes print to the streams.
INSTANTIATE_TEST_SUITE_P(
    Modes, RunEndTest,
    ::testing::Values(
        RunEndCase{"InteractiveSuccess", RunMode::Interactive, true, true, true, false, false},
        RunEndCase{"InteractiveFailure", RunMode::Interactive, false, false, true, false, false},
        RunEndCase{"WindowSuccess", RunMode::UnattendedWithWindow, true, true, false, true, false},
        RunEndCase{"WindowFailure", RunMode::UnattendedWithWindow, false, false, false, true, true},
        RunEndCase{"NoWindowSuccess", RunMode::UnattendedWithoutWindow, true, true, false, true, false},
        RunEndCase{"NoWindowFailure", RunMode::UnattendedWithoutWindow, false, true, false, true, false}),
    [](const ::testing::TestParamInfo<RunEndCase>& info) { return std::string(info.param.name); });

TEST_F(SParameterFixture, UnattendedSuccessEndsWithZeroOnlyAfterTheSensorConfirmed) {
    // Quoted path with a space, and a comma as decimal mark in MINP. With no MNEMONIC switch, the
    // mnemonic comes from the file name without folder or extension.
    Open("S-PARAMETER=\"/x/My Att.s2p\" S-UNCERTAINTIES=u.txt MINP=0,001 MAXP=0.5 S-ON AUTOCLOSE",
         RunMode::UnattendedWithoutWindow);
    EXPECT_EQ(view.filled.mnemonic, "My Att");
    EXPECT_FLOAT_EQ(view.filled.lowerLimit, 0.001f);
    EXPECT_FLOAT_EQ(view.filled.upperLimit, 0.5f);
    EXPECT_EQ(view.filled.uncertaintyFile, "u.txt");
    EXPECT_TRUE(view.filled.activeByDefault);
    AnswerRead(CalibrationBuffer(500));
    SendAll();
    // Sending every byte is not yet success: nothing is posted until the sensor's result arrives.
    EXPECT_TRUE(console.Take().empty());
    Deliver({Result()});
    const auto closed = console.Take();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].wParam, 1u);
    EXPECT_EQ(closed[0].lParam, CSParameterUpdate::kExitSuccess);
}

struct BrokenBackup {
    const char* name;
    // A function, so each test builds its own blocks.
    std::function<std::vector<IO_BLOCK>()> replies;
    const char* message;
};

class BrokenBackupTest : public SParameterFixture, public ::testing::WithParamInterface<BrokenBackup> {};

TEST_P(BrokenBackupTest, NoBackupAndNoDownload) {
    SParameterInputs inputs;
    inputs.upperLimit = 0.1f;
    view.controls = &inputs;
    Open();
    ASSERT_TRUE(update.Start());
    Deliver(GetParam().replies());
    for (const auto& m : window.Take()) update.OnMessage(m.id, m.wParam, m.lParam);
    // No library call, no write and no backup file; the first message names the fault, and the
    // update is idle again.
    EXPECT_TRUE(g_script.calls.empty());
    EXPECT_TRUE(link.writes.empty());
    EXPECT_FALSE(std::filesystem::exists(update.GetBackupPath()));
    ASSERT_FALSE(own.shown.empty());
    EXPECT_EQ(own.shown.front().text, GetParam().message);
    EXPECT_EQ(update.GetState(), CSParameterUpdate::kIdle);
}

// Overwrites the length field in bytes 16 to 19 of a 100-byte buffer; for example, 20 becomes 14
// 00 00 00. Only the first `blocks` blocks are kept, followed by a result.
std::vector<IO_BLOCK> WithLength(std::uint32_t length, std::size_t blocks = 3) {
    Bytes data = CalibrationBuffer(100);
    for (int i = 0; i < 4; ++i)
        data[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    auto b = BinaryBlocks(data);
    b.resize(blocks);
    b.push_back(Result());
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Read, BrokenBackupTest,
    ::testing::Values(
        BrokenBackup{"ResultBeforeLastBlock",
                     [] {
                         // The result arrives after only 50 blocks.
                         auto b = BinaryBlocks(CalibrationBuffer(1000));
                         b.resize(50);
                         b.push_back(Result());
                         return b;
                     },
                     "Block(s) missing"},
        BrokenBackup{"Gap",
                     [] {
                         auto b = BinaryBlocks(CalibrationBuffer(1000));
                         // Removing block 20 leaves a gap in the sequence.
                         b.erase(b.begin() + 20);
                         b.push_back(Result());
                         return b;
                     },
                     "Block(s) missing"},
        BrokenBackup{"NoData", [] { return std::vector<IO_BLOCK>{Result()}; }, "Command not accepted"},
        BrokenBackup{"ZeroLength", [] { return WithLength(0); }, "Filelength <= 0\r\nDownload cancelled"},
        BrokenBackup{"ShorterThanItsHead", [] { return WithLength(20); },
                     "Filelength 20 out of range\r\nDownload cancelled"},
        BrokenBackup{"AbsurdLength", [] { return WithLength(0x7FFFFFF0u); },
                     "Filelength 2147483632 out of range\r\nDownload cancelled"},
        BrokenBackup{"ShortFirstBlock",
                     [] {
                         auto b = BinaryBlocks(CalibrationBuffer(1000));
                         b[0].bytes[6] = 5;  // bytes 5 to 8 never arrive
                         b.push_back(Result());
                         return b;
                     },
                     "Block(s) missing"},
        BrokenBackup{"ShortSecondBlock",
                     [] {
                         auto b = BinaryBlocks(CalibrationBuffer(1000));
                         // Byte 6 set to 5 or 8 is taken as a short block that leaves bytes
                         // missing, while 12 below is refused as an invalid block.
                         b[1].bytes[6] = 8;
                         b.push_back(Result());
                         return b;
                     },
                     "Block(s) missing"},
        BrokenBackup{"CountAboveNine",
                     [] {
                         auto b = BinaryBlocks(CalibrationBuffer(1000));
                         b[3].bytes[6] = 12;
                         // No result follows; the invalid block alone ends the read.
                         return b;
                     },
                     "Invalid binary block\r\nDownload cancelled"}),
    [](const ::testing::TestParamInfo<BrokenBackup>& info) { return std::string(info.param.name); });

// What may happen while the new data set is being written: the download
// still sends exactly the bytes its header announced, and only the sensor's
// result after the last piece counts.
struct DownloadInterference {
    const char* name;
    std::function<void(SParameterFixture&)> interfere;
    // The texts shown in the update's own box, in order.
    std::vector<std::string> messages;  // shown before the sensor's final result
    std::size_t logged;                 // results not taken as final, each logged
};

void PrintTo(const DownloadInterference& c, std::ostream* os) { *os << c.name; }

class DownloadInterferenceTest : public SParameterFixture,
                                 public ::testing::WithParamInterface<DownloadInterference> {};

constexpr const char* kRunning = "A transfer with the sensor is running; wait until it has ended.";

TEST_P(DownloadInterferenceTest, SendsExactlyTheAnnouncedFileAndReportsTheFinalResult) {
    // 10000 bytes gives the header "#510000": five length digits.
    g_script.storeSize = 10000;
    SParameterInputs inputs;
    inputs.upperLimit = 0.1f;
    view.controls = &inputs;
    Open();
    ASSERT_TRUE(update.Start());
    AnswerRead(CalibrationBuffer(300));
    ASSERT_EQ(update.GetState(), CSParameterUpdate::kDownloading);
    // One piece is sent first, so the interference comes in the middle of the download.
    update.OnTimer(CSParameterUpdate::kDownloadTimer);
    GetParam().interfere(*this);
    // The cap of 10 ticks ends the loop if the download never finishes.
    for (int ticks = 0; !update.IsWaitingForFinalResult() && ticks < 10; ++ticks)
        update.OnTimer(CSParameterUpdate::kDownloadTimer);
    EXPECT_TRUE(update.IsWaitingForFinalResult());
    // Neither interference leads to a new query.
    EXPECT_EQ(link.commands, std::vector<std::string>{"cal:data?"});
    ASSERT_FALSE(link.writes.empty());
    EXPECT_EQ(std::string(link.writes[0].begin(), link.writes[0].end()), "CAL:DATA #510000");
    // The 3000 bytes appended to the file are not sent; exactly the 10000 announced bytes go out.
    EXPECT_EQ(Sent(), Pattern(10000, 9));
    EXPECT_EQ(own.Texts(), GetParam().messages);
    // A result arriving before the last piece is logged, not taken as final.
    EXPECT_EQ(link.log.size(), GetParam().logged);
    EXPECT_FALSE(view.startEnabled);
    EXPECT_FALSE(view.restoreEnabled);
    Deliver({Result()});
    auto expected = GetParam().messages;
    expected.push_back("Operation successful !");
    EXPECT_EQ(own.Texts(), expected);
    EXPECT_EQ(update.GetState(), CSParameterUpdate::kIdle);
    // Ready for the next sensor.
    EXPECT_TRUE(view.startEnabled);
    EXPECT_TRUE(view.restoreEnabled);
    // Success resets the progress to 0.
    EXPECT_EQ(view.progress.back(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Download, DownloadInterferenceTest,
    ::testing::Values(
        DownloadInterference{
            "SuccessBeforeTheLastPiece", [](SParameterFixture& f) { f.Deliver({Result()}); }, {}, 1},
        DownloadInterference{"FileGrows",
                             [](SParameterFixture& f) {
                                 // Appends to the very file the update is sending from.
                                 std::ofstream(f.update.TempFilePath(), std::ios::binary | std::ios::app)
                                     << std::string(3000, 'x');
                             },
                             {},
                             0},
        DownloadInterference{"StartOrRestore",
                             [](SParameterFixture& f) {
                                 const std::string backup =
                                     f.folder / "ZUL 6G Power Sensor_100001_20260101_120000.bak";
                                 WriteBytes(backup, CalibrationBuffer(700));
                                 // Both calls are refused, each showing kRunning once.
                                 EXPECT_FALSE(f.update.Start());
                                 EXPECT_FALSE(f.update.Restore(backup));
                             },
                             {kRunning, kRunning},
                             0}),
    [](const ::testing::TestParamInfo<DownloadInterference>& info) { return std::string(info.param.name); });

TEST_F(SParameterFixture, StartAndRestoreWaitForTheBackupRead) {
    SParameterInputs inputs;
    inputs.upperLimit = 0.1f;
    view.controls = &inputs;
    Open();
    ASSERT_TRUE(update.Start());
    const std::string backup = folder / "ZUL 6G Power Sensor_100001_20260101_120000.bak";
    WriteBytes(backup, CalibrationBuffer(700));
    // While the backup is being read, a second Start and a Restore are both refused and send
    // nothing.
    EXPECT_FALSE(update.Start());
    EXPECT_FALSE(update.Restore(backup));
    EXPECT_EQ(link.commands, std::vector<std::string>{"cal:data?"});
    EXPECT_TRUE(link.writes.empty());
    EXPECT_EQ(own.Texts(), (std::vector<std::string>{kRunning, kRunning}));
    // The read goes on as if nothing had happened.
    AnswerRead(CalibrationBuffer(500));
    // The refused calls leave the read intact; it goes on to the download.
    EXPECT_EQ(update.GetState(), CSParameterUpdate::kDownloading);
}

// Switch values the update cannot use end the unattended run before anything
// is asked of the sensor; the message names the value.
struct RefusedSwitches {
    const char* name;
    std::string line;
    std::string message;
};

void PrintTo(const RefusedSwitches& c, std::ostream* os) { *os << c.name; }

class RefusedSwitchesTest : public SParameterFixture,
                            public ::testing::WithParamInterface<RefusedSwitches> {};

TEST_P(RefusedSwitchesTest, UnattendedRunEndsWithOneAndSendsNothing) {
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    Open("S-PARAMETER=a.s2p " + GetParam().line + " AUTOCLOSE", RunMode::UnattendedWithoutWindow);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(link.commands.empty());
    EXPECT_TRUE(link.writes.empty());
    // The reason goes to standard error only; standard output stays empty.
    EXPECT_NE(err.find(GetParam().message), std::string::npos) << err;
    EXPECT_EQ(out, "");
    const auto closed = console.Take();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].lParam, CSParameterUpdate::kExitFailed);
}

// 128 bytes of mnemonic is refused, while the 127 in a later test is passed on.
INSTANTIATE_TEST_SUITE_P(
    Switches, RefusedSwitchesTest,
    ::testing::Values(RefusedSwitches{"LowerNotANumber", "MINP=abc MAXP=0.1", "MINP=abc is not a number"},
                      RefusedSwitches{"UpperWithUnit", "MINP=0 MAXP=0.2W", "MAXP=0.2W is not a number"},
                      RefusedSwitches{"LowerNaN", "MINP=nan MAXP=0.1", "MINP=nan is not a number"},
                      RefusedSwitches{"UpperInfinite", "MINP=0 MAXP=inf", "MAXP=inf is not a number"},
                      RefusedSwitches{"UpperTwoNumbers", "MINP=0 MAXP=0.1.2", "MAXP=0.1.2 is not a number"},
                      RefusedSwitches{"MnemonicTooLong", "MINP=0 MAXP=0.1 MNEMONIC=" + std::string(128, 'M'),
                                      "longer than the 127 bytes"}),
    [](const ::testing::TestParamInfo<RefusedSwitches>& info) { return std::string(info.param.name); });

// Atomic, so the clock source can read it from any thread.
std::atomic<std::uint32_t> g_now{1000};
std::uint32_t FakeNow() { return g_now.load(); }

// A sensor that stops answering ends the run over the console's window, and
// the window is ready for the next start.
TEST_F(SParameterFixture, WatchdogEndsASilentRun) {
    // Replaces the tick source so the watchdog sees time jump; it is set back to nullptr at the
    // end.
    CTickClock::SetSource(&FakeNow);
    SParameterInputs inputs;
    inputs.upperLimit = 0.1f;
    view.controls = &inputs;
    Open();
    ASSERT_TRUE(update.Start());
    EXPECT_FALSE(view.startEnabled);
    // One millisecond past the watchdog limit.
    g_now += CSParameterUpdate::kWatchdogLimitMs + 1;
    update.OnTimer(CSParameterUpdate::kWatchdogTimer);
    // The timeout text goes to the console's box, not to the update's own.
    EXPECT_EQ(consoleBox.Texts(), std::vector<std::string>{"No response during timeout period !"});
    EXPECT_EQ(update.GetState(), CSParameterUpdate::kIdle);
    EXPECT_TRUE(view.startEnabled);
    EXPECT_TRUE(view.restoreEnabled);
    // The ended run frees the update for a new start.
    EXPECT_TRUE(update.Start());
    CTickClock::SetSource(nullptr);
}

TEST_F(SParameterFixture, AMnemonicOfTheDataSetsLengthIsHandedOn) {
    // Interactive mode, since no mode is given; a 127-byte mnemonic reaches Recal unchanged.
    Open("S-PARAMETER=a.s2p MINP=0 MAXP=0.1 MNEMONIC=" + std::string(127, 'M') + " AUTOCLOSE");
    AnswerRead(CalibrationBuffer(300));
    EXPECT_EQ(g_script.mnemonic, std::string(127, 'M'));
}

TEST_F(SParameterFixture, BackupNamesFromDeviceStringsStayInTheBackupFolder) {
    // Device strings with '/', '\' and "..".
    link.product = "../../etc/ZUL";
    link.serial = "a/b\\c";
    SParameterInputs inputs;
    inputs.upperLimit = 0.1f;
    view.controls = &inputs;
    Open();
    ASSERT_TRUE(update.Start());
    const std::filesystem::path backup(update.GetBackupPath());
    EXPECT_EQ(backup.parent_path(), folder.path);
    // Every slash and backslash becomes '_' while the dots stay, so "../../etc/ZUL" turns into
    // ".._.._etc_ZUL" and the file stays in the folder.
    EXPECT_EQ(backup.filename().string().rfind(".._.._etc_ZUL_a_b_c_", 0), 0u);
}

// The data set a new sensor of `serial` comes with, as its backup holds it.
Bytes RealDataSet(const std::string& serial = "100001") {
    // The simulated flash writes the data set of a sensor with this serial.
    SimIdentity owner;
    owner.serial = serial;
    // A folder of its own: the test's folder is in use.
    const auto seed =
        std::filesystem::temp_directory_path() / ("seed_" + std::to_string(::getpid()) + "_" + serial);
    SimFlash flash(seed.string());
    flash.Load(owner);
    // Only the returned bytes are needed, so the seed folder is removed at once.
    std::filesystem::remove_all(seed);
    return flash.calibrationData;
}

TEST_F(SParameterFixture, RestoreSendsTheBackupOfThisSensorOnly) {
    Open();
    const Bytes backup = RealDataSet();
    const std::string mine = folder / "ZUL 6G Power Sensor_100001_20260101_120000.bak";
    // This serial begins with 100001, so the name check has to compare the whole serial, not a
    // prefix.
    const std::string other = folder / "ZUL 6G Power Sensor_1000011_20260101_120000.bak";
    WriteBytes(mine, backup);
    WriteBytes(other, backup);

    EXPECT_FALSE(update.Restore(other));
    EXPECT_EQ(own.Texts(),
              std::vector<std::string>{"'" + other +
                                       "': Sensor Type/Serialnumbers don't match\r\nRestore cancelled"});
    EXPECT_TRUE(link.writes.empty());

    // A backup that cannot be copied stops the restore; nothing is sent.
    own.shown.clear();
    // A leftover temporary file must not be sent when the copy fails.
    WriteBytes(update.TempFilePath(), Pattern(10));  // left over from an earlier run
    const std::string missing = folder / "ZUL 6G Power Sensor_100001_missing.bak";
    EXPECT_FALSE(update.Restore(missing));
    EXPECT_TRUE(link.writes.empty());
    ASSERT_EQ(own.shown.size(), 1u);
    // The message starts with the quoted path.
    EXPECT_EQ(own.shown[0].text.rfind("'" + missing + "': ", 0), 0u) << own.shown[0].text;

    own.shown.clear();
    // Matches SendAll's stop condition to the size of the backup.
    g_script.storeSize = backup.size();
    ASSERT_TRUE(update.Restore(mine));
    // Restore calls no library function; the backup is sent as it is.
    EXPECT_TRUE(g_script.calls.empty());
    SendAll();
    EXPECT_EQ(Sent(), backup);
    // Progress ends at 50, as it does after a download.
    EXPECT_EQ(view.progress.back(), 50);
}

// A backup larger than any sensor's calibration data is refused by its size
// before it is read, loaded or copied, naming the backup; nothing is sent.
// The files are sparse.
TEST_F(SParameterFixture, ABackupLargerThanASensorHoldsIsRefusedUnread) {
    Open();
    const std::string path = folder / "ZUL 6G Power Sensor_100001_20260101_120000.bak";
    // One byte over the limit, which the message gives as 4194304, and 3 << 30 = 3221225472,
    // beyond a signed 32-bit size.
    for (const std::uint64_t size : {kMaxCalibrationDataLength + 1, std::uint64_t{3} << 30}) {
        SCOPED_TRACE(size);
        WriteBytes(path, RealDataSet());
        std::filesystem::resize_file(path, size);
        own.shown.clear();
        EXPECT_FALSE(update.Restore(path));
        EXPECT_EQ(own.Texts(),
                  std::vector<std::string>{"'" + path + "': The file holds " + std::to_string(size) +
                                           " bytes; a sensor holds at most 4194304 bytes of "
                                           "calibration data.\r\nRestore cancelled"});
        EXPECT_TRUE(link.writes.empty());
        // No temporary copy is made.
        EXPECT_FALSE(std::filesystem::exists(update.TempFilePath()));
        // Restore stays enabled for another attempt.
        EXPECT_TRUE(view.restoreEnabled);
    }
}

// A backup is written back only when it loads and names no other sensor;
// any other is refused by its name and reason, and nothing reaches the
// sensor.
struct RefusedBackup {
    const char* name;
    std::function<Bytes()> bytes;
    const char* reason;
};

void PrintTo(const RefusedBackup& c, std::ostream* os) { *os << c.name; }

class RefusedBackupTest : public SParameterFixture, public ::testing::WithParamInterface<RefusedBackup> {};

TEST_P(RefusedBackupTest, NothingIsSent) {
    Open();
    const std::string path = folder / "ZUL 6G Power Sensor_100001_20260101_120000.bak";
    WriteBytes(path, GetParam().bytes());
    EXPECT_FALSE(update.Restore(path));
    EXPECT_TRUE(link.writes.empty());
    EXPECT_FALSE(std::filesystem::exists(update.TempFilePath()));
    ASSERT_EQ(own.shown.size(), 1u);
    const std::string text = own.shown[0].text;
    EXPECT_EQ(text.rfind("'" + path + "': ", 0), 0u) << text;
    EXPECT_NE(text.find(GetParam().reason), std::string::npos) << text;
    // 19 is the length of "\r\nRestore cancelled": 2 + 17.
    EXPECT_EQ(text.substr(text.size() - 19), "\r\nRestore cancelled");
    EXPECT_EQ(update.GetState(), CSParameterUpdate::kIdle);
    EXPECT_TRUE(view.restoreEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Restore, RefusedBackupTest,
    ::testing::Values(
        RefusedBackup{"OneByteOfTheBodyFlipped",
                      [] {
                          Bytes b = RealDataSet();
                          // Flips the lowest bit of the middle byte.
                          b[b.size() / 2] ^= 0x01;
                          return b;
                      },
                      "The backup does not load"},
        RefusedBackup{"CutShort",
                      [] {
                          Bytes b = RealDataSet();
                          // Drops the last 100 bytes.
                          b.resize(b.size() - 100);
                          return b;
                      },
                      "The backup does not load"},
        RefusedBackup{"Empty", [] { return Bytes(); }, "The backup does not load"},
        RefusedBackup{"NoDataSet", [] { return CalibrationBuffer(700); }, "The backup does not load"},
        RefusedBackup{"AnotherSensorsDataSet", [] { return RealDataSet("100002"); },
                      "holds the data set of ZUL 6G Power Sensor 100002, not of this sensor (ZUL 6G Power "
                      "Sensor 100001)"}),
    [](const ::testing::TestParamInfo<RefusedBackup>& info) { return std::string(info.param.name); });

}  // namespace
