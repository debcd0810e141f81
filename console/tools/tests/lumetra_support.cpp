/*
 * Provides the test support for the measurement dialogue. A global tick count, moved by hand, is
 * installed as the stopwatch clock. ScriptedLink records each line written and hands out queued
 * reply blocks in two stages: Queue fills an incoming list, FetchBlocks moves it to the decoder,
 * and GetNextBlock pops from there. TimerWindow fires timers against the driven ticks, and the
 * block builders write the header and then the payload at byte 4. EngineFixture builds an engine
 * over these parts and walks it from opening to measuring.
 */
#include "lumetra_support.h"

#include <cstring>

#include "CmsTimer.h"

namespace lumetratest {
namespace {
// Atomic because the stopwatch clock may read it from any thread. Each DrivenTicks resets it to
// 1000.
std::atomic<std::uint32_t> g_ticks{1000};
std::uint32_t DrivenNow() { return g_ticks.load(); }

// Starts a block of the given type and fills its error, group and parameter header fields. Each
// builder below adds its payload at byte 4.
IO_BLOCK Head(char type, std::uint8_t error, std::uint8_t group, std::uint8_t param) {
    IO_BLOCK block = IO_BLOCK::Make(type);
    block.SetError(error);
    block.SetGroup(group);
    block.SetParam(param);
    return block;
}
}  // namespace

DrivenTicks::DrivenTicks() {
    g_ticks = 1000;
    CTickClock::SetSource(&DrivenNow);
}
// Detaches the source, so stopwatches no longer read the shared count once the fixture is gone.
DrivenTicks::~DrivenTicks() { CTickClock::SetSource(nullptr); }
void DrivenTicks::Advance(std::uint32_t ms) { g_ticks += ms; }
std::uint32_t DrivenTicks::Now() { return g_ticks.load(); }

// ---- link ----

bool ScriptedLink::SendCommand(const std::string& line) {
    // Lines added with AddCommand but not yet flushed are dropped; the sent line alone is
    // recorded.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.clear();
    m_sent.push_back(line);
    return true;
}

bool ScriptedLink::AddCommand(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending.push_back(line);
    return true;
}

bool ScriptedLink::Flush() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Moves the pending lines in the order they were added, so Sent lists lines as the sensor
    // would receive them.
    m_sent.insert(m_sent.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
    return true;
}

void ScriptedLink::Log(const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log += text;
}

bool ScriptedLink::FetchBlocks() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Everything queued so far becomes readable. m_fetched counts only this move, so a fetch with
    // nothing queued reports 0 even if earlier blocks are still unread.
    m_decoder.insert(m_decoder.end(), m_incoming.begin(), m_incoming.end());
    m_fetched = static_cast<int>(m_incoming.size());
    m_incoming.clear();
    return true;
}

int ScriptedLink::GetBlockCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fetched;
}

IO_BLOCK ScriptedLink::GetNextBlock() {
    std::lock_guard<std::mutex> lock(m_mutex);
    IO_BLOCK block{};
    // An empty decoder yields a value-initialised block rather than blocking.
    if (!m_decoder.empty()) {
        block = m_decoder.front();
        m_decoder.pop_front();
    }
    return block;
}

void ScriptedLink::Queue(const IO_BLOCK& block) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_incoming.push_back(block);
}

std::vector<std::string> ScriptedLink::Sent() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sent;
}

std::vector<std::string> ScriptedLink::TakeSent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> out;
    // Swapping hands over the recorded lines and leaves the record empty for the next stage.
    out.swap(m_sent);
    return out;
}

std::string ScriptedLink::LogText() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

// ---- view ----

void RecordingView::AddErrorQueueEntry(std::uint8_t error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errorQueue.push_back(error);
}

std::vector<int> RecordingView::ErrorQueue() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errorQueue;
}

void RecordingView::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clears only the texts and the error queue. The atomic flags and counters keep their values.
    valueTexts.clear();
    sensorNames.clear();
    statusLines.clear();
    errorBoxes.clear();
    m_errorQueue.clear();
}

void RecordingView::Add(std::vector<std::string>& list, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    list.push_back(text);
}

void RecordingView::Set(std::string& field, const std::string& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    field = text;
}

std::vector<std::string> RecordingView::Get(const std::vector<std::string>& list) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return list;
}

std::string RecordingView::Get(const std::string& field) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return field;
}

// ---- window ----

void TimerWindow::PostMessage(unsigned, std::uintptr_t, std::intptr_t) {}

void TimerWindow::SetTimer(int timerId, unsigned milliseconds) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first due time is one period from now. Setting an id again replaces its period and due
    // time.
    m_timers[timerId] = {milliseconds, DrivenTicks::Now() + milliseconds};
}

void TimerWindow::KillTimer(int timerId) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.erase(timerId);
}

// The signed difference keeps the comparison right when the tick count wraps. A timer fires at
// most once per call: set at 1000 with 500 ms, it is due at 1500; at 1600 it fires and its next
// due time is 2000. At 2600 it would fire once and move to 2000, and so still be due on the next
// call.
std::vector<int> TimerWindow::DueTimers(std::uint32_t now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> due;
    for (auto& t : m_timers)
        if (static_cast<std::int32_t>(now - t.second.due) >= 0) {
            due.push_back(t.first);
            t.second.due += t.second.period;
        }
    return due;
}

bool TimerWindow::HasTimer(int id) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_timers.count(id) != 0;
}

// ---- blocks ----

IO_BLOCK Response(std::uint8_t group, std::uint8_t param, std::uint8_t error) {
    return Head('R', error, group, param);
}

IO_BLOCK FloatValue(std::uint8_t group, std::uint8_t param, float value) {
    IO_BLOCK block = Head('L', 0, group, param);
    block.SetFloat(4, value);
    return block;
}

IO_BLOCK MaskValue(std::uint8_t group, std::uint8_t param, std::uint32_t value) {
    IO_BLOCK block = Head('M', 0, group, param);
    block.SetU32(4, value);
    return block;
}

IO_BLOCK IntValue(std::uint8_t group, std::uint8_t param, std::int32_t value) {
    IO_BLOCK block = Head('N', 0, group, param);
    block.SetI32(4, value);
    return block;
}

IO_BLOCK Measurement(float watts, std::uint8_t state) {
    IO_BLOCK block = Head('E', 0, state, 0);
    block.SetFloat(4, watts);
    return block;
}

std::vector<IO_BLOCK> InfoText(const std::string& text) {
    std::vector<IO_BLOCK> blocks;
    // Cuts the text into pieces of kTextLength characters. Each piece carries its index as a
    // 16-bit number at byte 4 and the text from byte 6; the last piece may be shorter. An empty
    // text gives no blocks.
    for (std::size_t at = 0, index = 0; at < text.size(); at += IO_BLOCK::kTextLength, ++index) {
        IO_BLOCK block = Head('T', 0, 8, 1);
        block.SetU16(4, static_cast<std::uint16_t>(index));
        const std::string piece = text.substr(at, IO_BLOCK::kTextLength);
        std::memcpy(block.bytes + 6, piece.data(), piece.size());
        blocks.push_back(block);
    }
    return blocks;
}

// ---- fixture ----

void EngineFixture::SetUp() {
    // The trace is written under traceMutex, as in the USB fixture.
    engine = std::make_unique<CZulDisplayEngine>(link, window, view);
    engine->SetStateObserver([this](int state) {
        std::lock_guard<std::mutex> lock(traceMutex);
        trace.push_back(state);
    });
}

void EngineFixture::TearDown() {
    if (engine) engine->OnDestroy();
    engine.reset();
}

// Blocks still queued on the link and the tick count carry over into the new dialogue. Only the
// view, the sent lines and the trace start empty.
void EngineFixture::Fresh() {
    TearDown();
    view.Clear();
    link.TakeSent();
    {
        std::lock_guard<std::mutex> lock(traceMutex);
        trace.clear();
    }
    SetUp();
}

std::vector<int> EngineFixture::Trace() {
    std::lock_guard<std::mutex> lock(traceMutex);
    return trace;
}

void EngineFixture::RunFor(std::uint32_t ms) {
    // Time passes in 100 ms steps, so a value that is not a multiple of 100 is rounded up: 250
    // gives three steps, 300 ms.
    for (std::uint32_t passed = 0; passed < ms; passed += 100) {
        ticks.Advance(100);
        for (int id : window.DueTimers(DrivenTicks::Now()))
            if (window.HasTimer(id)) engine->OnTimer(id);
    }
}

void EngineFixture::Step() {
    // Fires the step timer directly after 500 ms, whether or not the engine has set it.
    ticks.Advance(500);
    engine->OnTimer(CZulDisplayEngine::kStepTimer);
}

void EngineFixture::Reply(const std::vector<IO_BLOCK>& blocks) {
    for (const auto& b : blocks) link.Queue(b);
    // Announces the queued blocks as if their bytes had arrived: one block makes kSize bytes.
    engine->OnDataReceived(nullptr, static_cast<int>(blocks.size() * IO_BLOCK::kSize));
}

// Each Step advances the state machine by one state, so the replies must come between exactly
// these steps.
std::vector<std::string> EngineFixture::OpenToMeasuring() {
    engine->OnCreate();
    engine->OnInitDialog();
    ticks.Advance(CZulDisplayEngine::kStartDelayMs);
    engine->OnTimer(CZulDisplayEngine::kStartTimer);
    Step();  // "*rst"
    // Answers the reset command before the dialogue restarts.
    Reply({Response(11, 1)});
    Step();  // restart
    Step();  // information
    Step();  // "system:info?"
    auto info = InfoText("Manufacturer:Sim\nMinPower:1e-10\nMaxPower:0.1\n");
    // The closing response follows the information text, after every text block.
    info.push_back(Response(8, 1));
    Reply(info);
    // Discards the lines from reset and information, so the next TakeSent returns only those
    // written by the configuration step.
    link.TakeSent();
    Step();  // configuration
    const auto lines = link.TakeSent();
    Step();  // "init:imm"
    return lines;
}

}  // namespace lumetratest
