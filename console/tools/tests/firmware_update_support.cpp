/*
 * Drives a firmware update against a simulated sensor with a manually advanced clock. SetUp points
 * the tick source at the fixture's clock through a global and gives the run a private TMPDIR. Open
 * builds the update over queue windows and recording views and boxes. The pump then moves it on:
 * each Step advances 100 ms, runs the after-advance hook, hands queued messages to the update and
 * fires due timers, waiting in real time whenever a stream's end is still pending. Results are
 * read back from the sensor's transcript of control requests.
 */
#include "firmware_update_support.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "CFormat.h"
#include "CmsTimer.h"

namespace updatetest {
namespace {
// The clock that DrivenTicks reads; SetUp sets it and TearDown clears it, so outside a fixture the
// tick source reads 0.
std::atomic<ManualSimClock*> g_clock{nullptr};
std::uint32_t DrivenTicks() {
    ManualSimClock* clock = g_clock.load();
    // Driven milliseconds are cut to 32 bits, so ticks wrap after 2^32 ms of driven time.
    return clock ? static_cast<std::uint32_t>(clock->NowMs()) : 0;
}
}  // namespace

// Joins the name with '/' onto the folder named by the UPDATE_TEST_DATA_DIR macro.
std::string DataPath(const std::string& name) { return std::string(UPDATE_TEST_DATA_DIR) + "/" + name; }

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, because the stream iterator starts at
    // its end.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> Payload(const std::string& name) {
    const auto bytes = ReadFile(DataPath(name));
    // Drops the first 236 bytes and keeps the rest; for example, a 1236-byte file gives 1000
    // payload bytes.
    return std::vector<std::uint8_t>(bytes.begin() + 236, bytes.end());
}

Expected ExpectedOf(const std::string& name) {
    std::ifstream in(DataPath("expected.txt"));
    std::string file;
    Expected e;
    // Reads whitespace-separated triples of name, size and checksum; the first matching name wins,
    // and reading stops at the first malformed triple.
    while (in >> file >> e.size >> e.checksum)
        if (file == name) return e;
    // ADD_FAILURE marks the test failed but lets it go on with a zeroed Expected.
    ADD_FAILURE() << "no expected values for " << name;
    return {};
}

// ---- window ----

void QueueWindow::PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back({message, wParam, lParam, m_now()});
    // Each post goes both to the queue that Take empties and to the history that All keeps,
    // stamped with the driven time.
    m_all.push_back(m_queue.back());
}

void QueueWindow::SetTimer(int timerId, unsigned milliseconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Setting an id again replaces the timer, so its first firing is one period after this call.
    m_timers[timerId] = {milliseconds, m_now() + milliseconds};
}

void QueueWindow::KillTimer(int timerId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.erase(timerId);
}

std::vector<QueueWindow::Message> QueueWindow::Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Message> out;
    // Swapping empties the queue, so each message is taken exactly once, while m_all still holds
    // it.
    out.swap(m_queue);
    return out;
}

std::vector<QueueWindow::Message> QueueWindow::All() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_all;
}

std::vector<int> QueueWindow::DueTimers(std::uint64_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> due;
    for (auto& t : m_timers)
        if (t.second.due <= now) {
            due.push_back(t.first);
            // The due time moves on by one period only: with period 250, due 1000 and now 1100,
            // the timer fires and becomes due at 1250. A timer far behind fires once per call and
            // catches up over later calls.
            t.second.due += t.second.period;
        }
    return due;
}

bool QueueWindow::HasTimer(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timers.count(id) != 0;
}

// ---- view and boxes ----

void RecordingView::ClearStateText() {}
void RecordingView::AppendStateText(const std::string&) {}

void RecordingView::SetProgress(int percent) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progress.push_back(percent);
}

void RecordingView::SetFilePath(const std::string& p) {
    std::lock_guard<std::mutex> lock(m_mutex);
    path = p;
}

std::vector<int> RecordingView::Progress() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

MbResult RecordingBox::Show(const std::string& text, const std::string& caption, MbButtons, MbIcon icon) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shown.push_back({text, caption, icon});
    // Answers Ok whatever buttons were asked for.
    return MbResult::Ok;
}

std::vector<RecordingBox::Shown> RecordingBox::All() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shown;
}

std::string RecordingBox::Texts() const {
    std::string all;
    // Each text is followed by '|', so texts "a" and "b" give "a|b|".
    for (const auto& s : All()) all += s.text + "|";
    return all;
}

// ---- fixture ----

void UpdateFixture::SetUp() {
    // The tick source must see the driven clock before the update reads any ticks.
    g_clock = clock.get();
    CTickClock::SetSource(&DrivenTicks);
    SetUsbBackend(bus);
    // Each test gets its own temp folder, named in TMPDIR, so files written there can be listed by
    // TempEntries and are removed in TearDown.
    char pattern[] = "/tmp/update-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tempFolder = pattern;
    setenv("TMPDIR", tempFolder.c_str(), 1);
}

void UpdateFixture::TearDown() {
    // The update is built on *link, so it is destroyed before the link.
    update.reset();
    link.reset();
    SetUsbBackend(nullptr);
    CTickClock::SetSource(nullptr);
    g_clock = nullptr;
    unsetenv("TMPDIR");
    // The error_code overload keeps a failed removal from throwing during TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(tempFolder, ignored);
}

std::shared_ptr<SimSensor> UpdateFixture::AddSensor(const std::string& serial) {
    SimIdentity identity;
    identity.serial = serial;
    return bus->AddSensor(identity);
}

void UpdateFixture::Open(const std::string& commandLine, RunMode mode) {
    switches.Parse(commandLine);
    link = std::make_unique<CUsbLayer>(&console);
    update = std::make_unique<CFirmwareUpdate>(*link, window, view);
    update->SetMainDlg(&console);
    update->SetCommandLine(&switches);
    CRunContext run = MakeRunContext(mode, switches);
    run.messages = &sinkBox;
    // The end of the run posts WM_TOOL_CLOSED to the console, with wParam 1 and the status as
    // lParam; ToolClosed collects these posts.
    run.endProgram = [this](int status) { console.PostMessage(WM_TOOL_CLOSED, 1, status); };
    update->SetRun(run);
    update->SetBoxes({&ownBox, &consoleBox, &windowBox});
    // The writer thread's status polls move the driven clock on.
    update->SetPollPause([this] { clock->Advance(50); });
    update->OnInitDialog();
    Settle();
}

void UpdateFixture::StartWith(const std::string& name) {
    update->SetFilePath(DataPath(name));
    update->Start();
    Settle();
}

void UpdateFixture::Settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Returns at once when settle is false or there is no update. A failed ASSERT_LT returns only
    // from Settle, and the test goes on marked failed.
    while (settle && update && update->IsStreamPending()) {
        ASSERT_LT(std::chrono::steady_clock::now(), end) << "the stream's end was never handled";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void UpdateFixture::Deliver() {
    // Works on a snapshot of the queue: messages posted while these are handled wait for the next
    // Deliver.
    for (const auto& m : window.Take()) {
        if (m.id == WM_DEVICECHANGE)
            update->OnDeviceChange(static_cast<std::uint32_t>(m.wParam),
                                   static_cast<std::uintptr_t>(m.lParam));
        else
            update->OnMessage(m.id, m.wParam, m.lParam);
        // Each message's stream end is handled before the next message is given to the update.
        Settle();
    }
}

void UpdateFixture::Step() {
    Settle();
    clock->Advance(100);
    if (afterAdvance) afterAdvance();
    Deliver();
    for (int id : window.DueTimers(clock->NowMs())) {
        // A handler earlier in this batch may have killed this timer, so the still-registered
        // check is needed here.
        if (!window.HasTimer(id)) continue;
        update->OnTimer(id);
        Settle();
        // Whatever a timer posts is handed over right after that timer, before the next due timer
        // fires.
        Deliver();
    }
}

bool UpdateFixture::RunUntil(const std::function<bool()>& done, std::uint64_t ms) {
    const std::uint64_t end = clock->NowMs() + ms;
    // The condition is checked before each step, so a condition that already holds returns true
    // without moving time. At 100 ms per step, the default 60000 ms allows up to 600 steps.
    while (!done()) {
        if (clock->NowMs() >= end) return false;
        Step();
    }
    return true;
}

bool UpdateFixture::RunToEnd(std::uint64_t ms) {
    return RunUntil(
        [this] { return update->GetOutcome() != CFirmwareUpdate::Outcome::None && !update->IsRunning(); },
        ms);
}

void UpdateFixture::RunFor(std::uint64_t ms) {
    const std::uint64_t end = clock->NowMs() + ms;
    while (clock->NowMs() < end) Step();
}

std::vector<std::string> UpdateFixture::Requests(const std::shared_ptr<SimSensor>& sensor) const {
    std::vector<std::string> out;
    for (const auto& e : sensor->Transcript().Entries()) {
        // Only control transfers are listed. An in-request 5 at index 3 gives "I5.3"; an
        // out-request 1 at index 0x1A with value 7 gives "O1.1A=7".
        if (e.kind == SimTranscriptEntry::ControlIn)
            out.push_back(FormatC("I%u.%X", e.request, e.index));
        else if (e.kind == SimTranscriptEntry::ControlOut)
            out.push_back(FormatC("O%u.%X=%u", e.request, e.index, e.value));
    }
    return out;
}

std::vector<std::string> UpdateFixture::Milestones(const std::shared_ptr<SimSensor>& sensor) const {
    std::vector<std::string> out;
    for (const auto& r : Requests(sensor))
        if (r != "I5.3" && (out.empty() || out.back() != r)) out.push_back(r);
    return out;
}

std::vector<std::string> UpdateFixture::TempEntries() const {
    std::vector<std::string> out;
    // Lists files and subfolders at every depth, as full paths.
    for (const auto& e : std::filesystem::recursive_directory_iterator(tempFolder))
        out.push_back(e.path().string());
    return out;
}

std::vector<QueueWindow::Message> UpdateFixture::ToolClosed() const {
    std::vector<QueueWindow::Message> out;
    for (const auto& m : console.All())
        if (m.id == WM_TOOL_CLOSED) out.push_back(m);
    return out;
}

}  // namespace updatetest
