// The terminal against the simulated sensor: what it sends arrives as
// command lines, and the replies come back decoded into the output pane.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "CUsbLayer.h"
#include "CZulFormat.h"
#include "simsensor/SimUsbBus.h"
#include "suite/SensorLimits.h"
#include "support/TempDir.h"
#include "terminal_support.h"

namespace {

using namespace std::chrono_literals;

// The sensor's last reply to "*idn?".
constexpr const char* kIdnDone = "R;Errcde:000 NO ERROR;Cmd:(11/ 3) *idn?;";

// Counts the link's WM_USB_DATA messages and notes the timers started; the
// timers are the test's to drive.
class CDataWindow : public CMessageWindow {
public:
    bool IsWindow() const override { return true; }
    void PostMessage(unsigned message, std::uintptr_t, std::intptr_t) override {
        std::lock_guard<std::mutex> lock(mutex);
        if (message == WM_USB_DATA) ++dataMessages;
    }
    void SetTimer(int id, unsigned ms) override { timers.emplace_back(id, ms); }
    void KillTimer(int) override {}
    int TakeDataMessages() {
        std::lock_guard<std::mutex> lock(mutex);
        const int n = dataMessages;
        dataMessages = 0;
        return n;
    }
    std::mutex mutex;
    int dataMessages = 0;
    std::vector<std::pair<int, unsigned>> timers;
};

struct TerminalSensorFixture : ::testing::Test {
    std::shared_ptr<ManualSimClock> clock = std::make_shared<ManualSimClock>();
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>(clock);
    std::shared_ptr<SimSensor> sensor = bus->AddSensor();
    CDataWindow window;
    termtest::CFakeView view;
    termtest::CTextPane pane;
    std::vector<unsigned> sleeps;
    std::unique_ptr<CUsbLayer> link;
    CTerminal terminal;

    void SetUp() override {
        SetUsbBackend(bus);
        link = std::make_unique<CUsbLayer>(&window);
        link->SetSleeper([this](unsigned ms) { sleeps.push_back(ms); });
        terminal.SetInterface(link.get(), link.get());
        terminal.Output().SetEdit(&pane);
        EXPECT_EQ(terminal.Open(window, view), "USB terminal");
    }
    void TearDown() override {
        terminal.Close();
        link.reset();
        SetUsbBackend(nullptr);
    }
    // Hands the replies to the terminal as its window would, until the pane
    // shows `expected` (the sensor answers every command with an 'R' block).
    bool ShowsEventually(const std::string& expected) {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < end) {
            for (int n = window.TakeDataMessages(); n > 0; --n) terminal.OnUsbData(0, 0);
            terminal.OnTimer(CTerminal::kFlushTimer);
            if (pane.text.find(expected) != std::string::npos) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    std::vector<std::string> CommandLines() const {
        std::vector<std::string> lines;
        for (const auto& entry : sensor->Transcript().Entries(SimTranscriptEntry::CommandLine))
            lines.push_back(entry.Text());
        return lines;
    }
};

TEST_F(TerminalSensorFixture, IdnQueryComesBackDecoded) {
    terminal.SendLines();
    ASSERT_TRUE(ShowsEventually(kIdnDone)) << pane.text;
    EXPECT_NE(pane.text.find("T;Idx:000;<"), std::string::npos) << pane.text;
    EXPECT_EQ(CommandLines(), std::vector<std::string>{"*idn?"});
}

TEST_F(TerminalSensorFixture, CommandFileWithDirectivesRunsInOrder) {
    const TempDir dir;
    const std::string file = dir.WriteFile("commands.txt",
                                           "; reset, wait, then ask\n"
                                           "*rst\n"
                                           "@del 250\n"
                                           "@TMO 1.5\n"
                                           "syst:info?\n"
                                           "*idn?\n"
                                           "@EXIT\n"
                                           "*tst?\n");
    terminal.CommandFileName() = file;
    terminal.SendCommandFileOnce();
    // The line before the wait goes out at once; the wait is the window's
    // timer, never a sleep of the window's thread.
    ASSERT_TRUE(ShowsEventually("Cmd:(11/ 1) *rst;")) << pane.text;
    EXPECT_TRUE(terminal.IsWaiting());
    EXPECT_EQ(CommandLines(), std::vector<std::string>{"*rst"});
    ASSERT_FALSE(window.timers.empty());
    EXPECT_EQ(window.timers.back(), std::make_pair(static_cast<int>(CTerminal::kDelayTimer), 250u));
    EXPECT_TRUE(sleeps.empty());
    terminal.OnTimer(CTerminal::kDelayTimer);
    EXPECT_FALSE(terminal.IsWaiting());
    ASSERT_TRUE(ShowsEventually(kIdnDone)) << pane.text;
    EXPECT_EQ(CommandLines(), (std::vector<std::string>{"*rst", "syst:info?", "*idn?"}));
    EXPECT_TRUE(sleeps.empty());
    // The replies come back in the order of the lines.
    const std::size_t rst = pane.text.find("Cmd:(11/ 1) *rst;");
    const std::size_t info = pane.text.find("R;Errcde:000 NO ERROR;Cmd:( 8/ 1) SYSTem:INFo;");
    ASSERT_NE(rst, std::string::npos) << pane.text;
    ASSERT_NE(info, std::string::npos) << pane.text;
    EXPECT_LT(rst, info);
    EXPECT_LT(info, pane.text.find(kIdnDone));
}

// A loop step that comes while the step before still waits is left out, so
// two runs never read the file at once; Stop ends the wait.
TEST_F(TerminalSensorFixture, LoopStepsWaitForADelayToEnd) {
    const TempDir dir;
    const std::string file = dir.WriteFile("commands.txt", "*rst\n@DEL 1000\n*idn?\n");
    terminal.CommandFileName() = file;
    terminal.OnLoopButton(CTerminal::kLoopFile);
    ASSERT_TRUE(ShowsEventually("Cmd:(11/ 1) *rst;")) << pane.text;
    EXPECT_TRUE(terminal.IsWaiting());
    const int counter = terminal.Loop().counter;
    terminal.OnTimer(CTerminal::kLoopTimer);
    EXPECT_EQ(terminal.Loop().counter, counter);
    EXPECT_EQ(CommandLines(), std::vector<std::string>{"*rst"});

    terminal.OnTimer(CTerminal::kDelayTimer);  // the wait ends: the step finishes
    ASSERT_TRUE(ShowsEventually(kIdnDone)) << pane.text;
    terminal.OnTimer(CTerminal::kLoopTimer);  // the next step reads the file again
    EXPECT_TRUE(terminal.IsWaiting());
    EXPECT_EQ(terminal.GetLoopLabel(CTerminal::kLoopFile), "Stop");
    terminal.OnLoopButton(CTerminal::kLoopFile);
    EXPECT_FALSE(terminal.IsWaiting());
    EXPECT_EQ(terminal.GetLoopLabel(CTerminal::kLoopFile), "L&oop");
    terminal.OnTimer(CTerminal::kDelayTimer);  // a tick already on its way changes nothing
    EXPECT_EQ(CommandLines(), (std::vector<std::string>{"*rst", "*idn?", "*rst"}));
}

// A command file's lines go to the sensor whatever their length, and a line
// longer than the sensor takes is answered with its error. Only a line to be
// sent beyond the terminal's bound, far above any command, refuses the file
// before anything goes out; lines the link passes over are never refused.
TEST_F(TerminalSensorFixture, CommandFileLinesAreLeftToTheSensorUpToTheFileBound) {
    const std::size_t sensorTakes = suite::sensor::kCommandLineChars;
    const std::size_t bound = CTerminal::kMaxCommandFileLine;
    const std::string idn = "*idn?";
    const std::string fits = idn + std::string(sensorTakes - idn.size(), ' ');
    const std::string tooLongForTheSensor = idn + std::string(sensorTakes, ' ');
    const struct {
        const char* name;
        std::string content;
        const char* refusal;  // the end of the error message, or nullptr
        bool syntaxError;     // the sensor answers a line with its error
    } cases[] = {
        {"a line as long as the sensor takes, its CR not counted", "*rst\n" + fits + "\r\n", nullptr, false},
        {"a comment beyond the sensor's line", ";" + std::string(2 * sensorTakes, 'c') + "\n*idn?\n", nullptr,
         false},
        {"a comment beyond the file bound", ";" + std::string(bound + 10, 'c') + "\r\n*idn?\n", nullptr,
         false},
        {"a blank-first line beyond the file bound", " " + std::string(bound + 10, 'b') + "\n*idn?\n",
         nullptr, false},
        {"a command beyond the sensor's line", "*rst\n" + tooLongForTheSensor + "\n*idn?\n", nullptr, true},
        {"a command beyond the file bound", "*rst\n" + idn + std::string(bound, ' ') + "\n*idn?\n",
         "line 2 is longer than 65536 characters.", false},
        {"the same as the file's last line", "*rst\n*idn?\n" + std::string(bound + 1, 'x'),
         "line 3 is longer than 65536 characters.", false},
    };
    const TempDir dir;
    const std::string file = dir.Path() + "/commands.txt";
    terminal.CommandFileName() = file;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.content;
        view.fileErrors.clear();
        terminal.ClearOutput();
        pane.text.clear();
        const std::size_t sent = CommandLines().size();
        terminal.SendCommandFileOnce();
        if (c.refusal) {
            ASSERT_EQ(view.fileErrors.size(), 1u);
            EXPECT_EQ(view.fileErrors[0], "'" + file + "': " + c.refusal);
            EXPECT_EQ(CommandLines().size(), sent);
            EXPECT_FALSE(terminal.IsWaiting());
            continue;
        }
        ASSERT_TRUE(ShowsEventually(kIdnDone)) << pane.text.substr(0, 500);
        EXPECT_TRUE(view.fileErrors.empty()) << view.fileErrors.front();
        EXPECT_EQ(pane.text.find("SYNTAX ERROR") != std::string::npos, c.syntaxError)
            << pane.text.substr(0, 500);
        EXPECT_GT(CommandLines().size(), sent);
    }
}

// The bytes of the 'B' lines in `text`, as the decoder writes them.
std::string BinaryBytes(const std::string& text) {
    std::string bytes;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("B;", 0) != 0) continue;
        std::istringstream items(line.substr(line.find("Cnt:")));
        for (std::string item; std::getline(items, item, ';');)
            if (item.find("0x") != std::string::npos)
                bytes += static_cast<char>(std::stoi(item, nullptr, 16));
    }
    return bytes;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The group and parameter under which the decode table names `header` (case
// aside, a trailing "?" aside), or nothing when it names it nowhere.
std::optional<std::pair<int, int>> DecodeTableNumbers(const std::string& header) {
    const auto bare = [](std::string name) {
        if (!name.empty() && name.back() == '?') name.pop_back();
        return Lower(name);
    };
    for (int group = 0; group < 256; ++group)
        for (int parameter = 1; parameter < 256; ++parameter)
            if (const char* name = CZulFormat::GetParamName(static_cast<std::uint8_t>(group),
                                                            static_cast<std::uint8_t>(parameter));
                name && bare(name) == bare(header))
                return std::make_pair(group, parameter);
    return std::nullopt;
}

// Every command the sensor lists is answered under the number the console's
// decode table gives it, so that the terminal shows the command's own name;
// a command the table does not know is shown without a name, never under
// another command's.
TEST_F(TerminalSensorFixture, EveryListedCommandIsAnsweredUnderItsOwnName) {
    terminal.Options().inputText = "syst:help:head?";
    terminal.SendLines();
    ASSERT_TRUE(ShowsEventually("\nR;")) << pane.text;
    const std::string list = BinaryBytes(pane.text);
    ASSERT_FALSE(list.empty()) << pane.text;
    std::istringstream headers(list);
    for (std::string header; std::getline(headers, header);) {
        SCOPED_TRACE(header);
        terminal.ClearOutput();
        pane.text.clear();
        terminal.Options().inputText = header;
        terminal.SendLines();
        // Every command ends its reply with its 'R' line.
        ASSERT_TRUE(ShowsEventually("R;Errcde:")) << pane.text;
        const std::string result = pane.text.substr(pane.text.find("R;Errcde:"));
        int group = -1, parameter = -1;
        char name[100] = {};
        ASSERT_EQ(
            std::sscanf(result.c_str(), "R;Errcde:%*d %*[^;];Cmd:(%d/%d) %99[^;];", &group, &parameter, name),
            3)
            << result;
        const std::string command = header.substr(header[0] == ':' ? 1 : 0);
        if (const auto numbers = DecodeTableNumbers(command)) {
            EXPECT_EQ(std::make_pair(group, parameter), *numbers) << "shown as " << name;
        } else {
            EXPECT_STREQ(name, "(null)") << "at " << group << "/" << parameter;
        }
    }
}

}  // namespace
