/*
 * Drives a line-based terminal over a link: typed input or a command file is sent line by line,
 * replies are written to the output text, and loops repeat the sending on a timer. A run (m_run)
 * holds the lines in progress. ContinueRun sends lines until they end or a "@DEL" line asks for a
 * wait; it then parks the run behind the delay timer, and OnTimer resumes it. FinishRun flushes
 * whatever is still queued and resets the run. Each timer comes from the window and is routed by
 * OnTimer; user-visible effects go through the view, which Open sets and Close clears.
 */
#include "terminal/Terminal.h"

#include <thread>

#include "CFormat.h"
#include "CUsbLayer.h"
#include "CmsTimer.h"
#include "suite/SensorLimits.h"

namespace {
// Typed lines longer than this are cut before sending; SendableLine caps them again at its own
// length.
constexpr std::size_t kMaxInputLine = 499;
}

static_assert(CTerminal::kMaxCommandFileLine > suite::sensor::kCommandLineChars,
              "a command file's line that a sensor refuses is still sent, for the sensor's own answer");

// The output starts with kInitialOutput; Open may clear it when autoDelete or deleteOnStartup is
// set.
CTerminal::CTerminal() { m_output.SetText(kInitialOutput); }

// Either pointer may be null; the USB-only features check m_usbLink on their own. The tool passes
// one object as both.
void CTerminal::SetInterface(CInterface* link, CUsbLayer* usbLink) {
    m_link = link;
    m_usbLink = usbLink;
}

// Returns the window title: the link's transport name before " terminal" when a link is set, else
// " terminal" alone.
std::string CTerminal::Open(CMessageWindow& window, CTerminalView& view) {
    m_window = &window;
    m_view = &view;
    ApplyOutputLimit();
    if (m_options.autoDelete || m_options.deleteOnStartup) m_output.Clear(false);
    std::string title = " terminal";
    if (m_link) {
        // Whether a sensor was found or not, the terminal opens.
        m_link->Initialize(&window, true);
        title = m_link->GetTransportName() + title;
    }
    // The link only says how long a "@DEL" line waits; the wait is ours.
    if (m_usbLink) m_usbLink->SetSleeper([this](unsigned ms) { m_run.delayMs = ms; });
    m_window->SetTimer(kFlushTimer, kFlushPeriodMs);
    m_window->SetTimer(kCaretTimer, kCaretPeriodMs);
    // A fresh window starts with no loop and no partial hex line; a caret of -1s differs from any
    // real one, so the first caret tick reports the position.
    m_loop.running = false;
    m_hexLine.Reset();
    m_lastCaret = CaretPosition{-1, -1, -1};
    return title;
}

// Does nothing unless Open ran. m_window stays set until the last step, since StopLoop and the
// timer kills go through it.
void CTerminal::Close() {
    if (!m_window) return;
    m_view = nullptr;  // the window is going: nothing is shown any more
    if (m_link) {
        // The link's owner window goes back to the console.
        m_link->Exit(false);
        m_link->SetOwnerWindow(m_console);
    }
    // StopLoop also ends a "@DEL" wait and closes the command file; with m_view already null, its
    // LoopChanged call shows nothing.
    StopLoop();
    m_loop.running = false;
    // The sleeper captures this terminal, so it is removed before the window goes.
    if (m_usbLink) m_usbLink->SetSleeper(nullptr);
    // Every timer this class can start is killed, whether or not it is running.
    for (int timer : {kCaretTimer, kFlushTimer, kLoopTimer, kHexTimer, kReconnectTimer, kDelayTimer})
        m_window->KillTimer(timer);
    m_responseWindowOpen = false;
    m_window = nullptr;
}

// ---- sending ----

void CTerminal::SendLines() {
    // Ignored while a run waits in "@DEL", so a waiting run is not replaced here.
    if (!IsUsable() || m_run.waiting) return;
    if (!m_link->IsReading()) m_link->StartReader();
    if (m_options.autoDelete) m_output.Clear(false);
    // Every input line is prepared now, so edits made during a "@DEL" wait don't change the lines
    // still to come.
    m_run = LineRun{};
    m_run.mode = kLoopInput;
    // Example: inputText "*IDN?\r\n*RST" gives "*IDN?" and "*RST", each then passed through
    // SendableLine.
    for (const std::string& edited : terminal::EditLines(m_options.inputText, kMaxInputLine))
        m_run.lines.push_back(terminal::SendableLine(edited));
    ContinueRun();
}

bool CTerminal::SendLine(const std::string& line) {
    if (!IsUsable()) return false;
    // Text lines go to the link's command queue and leave on a later Flush; hex lines are written
    // at once and waited for.
    if (!m_options.sendAsHex) return m_link->AddCommand(line);
    const std::vector<std::uint8_t> bytes = terminal::HexInputBytes(line);
    // A line without a byte writes nothing.
    if (bytes.empty()) return true;
    const int length = static_cast<int>(bytes.size());
    // A short write counts as a refusal.
    if (m_link->Write(bytes.data(), length) != length) return false;
    return WaitWriteDone();
}

// Busy-waits, yielding the thread, until the link stops writing. After kWriteTimeoutMs it tells
// the view and returns false, so the caller is blocked for at most about that long.
bool CTerminal::WaitWriteDone() {
    if (!IsUsable()) return false;
    CmsTimer waited;
    waited.Start();
    while (m_link->IsWriting()) {
        if (waited.GetElapsed() > kWriteTimeoutMs) {
            if (m_view) m_view->ShowWriteTimeout();
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// Within a loop the file stays open between steps.
void CTerminal::RunCommandFile() { RunFile(false); }

// Counter 0 makes RunFile open the file afresh. A run that finished or failed closes the file
// here; a run left waiting in "@DEL" closes it when it ends, through closeFile.
void CTerminal::SendCommandFileOnce() {
    if (m_run.waiting) return;
    m_loop.counter = 0;
    RunFile(true);
    if (!m_run.waiting) m_commandFile.Close();
    if (m_view) m_view->LoopChanged();
}

// Only a loop's first step (counter 0) opens the file; later steps read it from the start again
// after FinishRun's rewind. A failed open shows the error and ends any loop.
void CTerminal::RunFile(bool once) {
    if (!IsUsable() || m_run.waiting) return;
    if (m_loop.counter == 0) {
        if (m_view) m_view->EnterCommandFile(m_commandFileName);
        if (!m_commandFile.Open(m_commandFileName)) {
            if (m_view) m_view->ShowFileError(m_commandFile.GetError());
            m_loopMode = kNoLoop;
            return;
        }
    }
    if (m_options.autoDelete) m_output.Clear(false);
    m_run = LineRun{};
    m_run.mode = kLoopFile;
    // The end of this run closes the file, whether the run ends in FinishRun or in EndWait.
    m_run.closeFile = once;
    ContinueRun();
}

// Yields the run's next line: from the command file in file mode, else from the prepared input
// lines by index.
bool CTerminal::NextLine(std::string& line) {
    if (m_run.mode == kLoopFile) {
        if (m_commandFile.ReadLine(line)) return true;
        // A line grown too long since the file was opened ends the run and the loop.
        if (!m_commandFile.GetError().empty()) {
            if (m_view) m_view->ShowFileError(m_commandFile.GetError());
            m_loopMode = kNoLoop;
        }
        return false;
    }
    if (m_run.next >= m_run.lines.size()) return false;
    line = m_run.lines[m_run.next++];
    return true;
}

void CTerminal::ContinueRun() {
    std::string line;
    while (NextLine(line)) {
        // The link's sleeper sets delayMs while SendLine handles a "@DEL" line, so a nonzero value
        // after the call marks that line as a wait.
        m_run.delayMs = 0;
        if (!SendLine(line)) {
            // A refused input line stops the loop; a refused file line ends the file.
            if (m_run.mode == kLoopInput) m_loopMode = kNoLoop;
            break;
        }
        if (m_options.protocolMode) EchoSentLine(line);
        // An ordinary line stays queued in the link until a flush.
        if (m_run.delayMs == 0) {
            m_run.queued = true;
            continue;
        }
        // A "@DEL" line: what came before it goes out now, the rest after the wait.
        if (m_run.queued && !m_options.sendAsHex) {
            m_link->Flush();
            WaitWriteDone();
        }
        // The wait restarts the count of queued lines; waited tells FinishRun that the buttons
        // changed.
        m_run.queued = false;
        m_run.waited = true;
        m_run.waiting = true;
        // When the delay timer fires, OnTimer resumes the run from the next line; meanwhile the
        // view disables sending through LoopChanged.
        if (m_window) m_window->SetTimer(kDelayTimer, m_run.delayMs);
        if (m_view) m_view->LoopChanged();
        return;
    }
    FinishRun();
}

// In protocol mode an input line gets an "out:" prefix and a timestamp.
void CTerminal::EchoSentLine(const std::string& line) {
    // A command file's line is shown as it is.
    if (m_run.mode == kLoopFile) {
        m_output.AddString(line);
        return;
    }
    m_output.Add("out:");
    m_output.AddTimestamp(false);
    m_output.Add(" - ");
    m_output.AddLine(line.c_str());
}

// Flushes what is still queued, resets m_run, then does the mode's end step. The flush runs when
// lines were queued after the last wait, or when the run never waited. Example: three lines with
// no "@DEL" leave queued true, so one flush sends all three.
void CTerminal::FinishRun() {
    // Lines queued before a refused one still go out.
    if (!m_options.sendAsHex && (m_run.queued || !m_run.waited)) {
        m_link->Flush();
        WaitWriteDone();
    }
    // m_run is reset before the end steps, so LoopChanged sees no waiting run and the view enables
    // sending again.
    const LineRun run = std::move(m_run);
    m_run = LineRun{};
    if (run.mode == kLoopInput) {
        ArmResponseTime();
    } else {
        // The rewind lets the next loop step read the file from its first line.
        m_commandFile.Rewind();
        if (run.closeFile) m_commandFile.Close();
    }
    // Only a run that waited changed the buttons, so only that run updates the view.
    if (run.waited && m_view) m_view->LoopChanged();
}

// Abandons a waiting run: its remaining lines are never sent, and it gets neither FinishRun's
// flush nor response-time arming.
void CTerminal::EndWait() {
    if (!m_run.waiting) return;
    if (m_window) m_window->KillTimer(kDelayTimer);
    if (m_run.closeFile) m_commandFile.Close();
    m_run = LineRun{};
    if (m_view) m_view->LoopChanged();
}

// ---- receiving ----

void CTerminal::OnUsbData(std::uintptr_t wParam, std::intptr_t lParam) {
    if (!IsUsable()) return;
    std::string text;
    // A message whose blocks an earlier one already took brings nothing.
    if (m_link->ReadResponse(wParam, lParam, text) <= 0 && text.empty()) return;
    Receive(text);
}

// Writes received text to the output, either as hex lines or as text, then feeds the response-time
// log.
void CTerminal::Receive(const std::string& text) {
    m_postfilter.ForgetSavedOutput();
    if (m_options.hexMode) {
        // The hex timer restarts on each arrival, so a partial hex line is flushed kHexFlushMs
        // after the last data.
        if (m_window) m_window->SetTimer(kHexTimer, kHexFlushMs);
        for (char c : text)
            if (m_hexLine.Add(static_cast<std::uint8_t>(c))) FlushHexLine();
    } else {
        if (m_options.protocolMode) {
            m_output.Add("In :");
            m_output.AddTimestamp(false);
            m_output.Add(" - ");
        }
        // With lfAtEot, each end-of-transmission character of the link ends an output line.
        if (m_options.lfAtEot && m_link)
            terminal::AddSplitAtEot(m_output, text, static_cast<char>(m_link->GetEotChar()));
        else
            m_output.AddString(text);
    }
    // With any trigger other than kFilteredResponse every reply counts; with it, only replies that
    // match the post-filter rule count.
    const bool triggers =
        m_responseTime.trigger != CResponseTimeLog::kFilteredResponse || m_postfilter.Rule().MatchText(text);
    if (triggers && m_link) {
        std::uint32_t milliseconds = 0;
        m_link->GetResponseTime(&milliseconds);
        // OnResponse says whether the log changed; the view is told only then.
        if (m_responseTime.OnResponse(milliseconds, m_responseWindowOpen) && m_view)
            m_view->ResponseTimeChanged();
    }
    if (m_link) m_link->OnReceiveHandled();
}

void CTerminal::FlushHexLine() { m_hexLine.Flush(m_output); }

// Dispatches the window's timers by id. The hex, reconnect and delay timers are killed when they
// fire, so each acts once per arming.
void CTerminal::OnTimer(int timerId) {
    switch (timerId) {
    case kCaretTimer:
        UpdateCaret();
        break;
    case kFlushTimer:
        m_output.Update(m_options.autoScroll);
        break;
    case kLoopTimer:
        OnTerminalStep();
        if (m_view) m_view->LoopChanged();
        break;
    case kHexTimer:
        FlushHexLine();
        if (m_window) m_window->KillTimer(kHexTimer);
        break;
    case kReconnectTimer:
        Reconnect();
        break;
    case kDelayTimer:
        if (m_window) m_window->KillTimer(kDelayTimer);
        // EndWait may end the run before this tick arrives; then nothing resumes.
        if (m_run.waiting) {
            m_run.waiting = false;
            ContinueRun();
        }
        break;
    default:
        break;
    }
}

void CTerminal::UpdateCaret() {
    const CaretPosition caret = m_output.GetCaretPos();
    if (caret.line == m_lastCaret.line && caret.column == m_lastCaret.column &&
        caret.index == m_lastCaret.index)
        return;
    m_lastCaret = caret;
    m_caretText = FormatC("%d - %d - %d", caret.line + 1, caret.column, caret.index);
    if (m_view) m_view->CaretChanged(m_caretText);
}

// The link gets the id of kReconnectTimer; when that timer fires, Reconnect runs.
void CTerminal::OnDeviceChange(unsigned event, std::uintptr_t broadcast) {
    if (!IsUsable()) return;
    if (m_usbLink) m_usbLink->ClearLogText();
    m_link->OnDeviceChange(event, broadcast, kReconnectTimer);
}

// The link's log is cleared first, so only this reconnect's log text reaches the output.
void CTerminal::Reconnect() {
    if (m_usbLink) m_usbLink->ClearLogText();
    if (m_link) m_link->Reconnect(true);
    if (m_usbLink) m_output.AddString(m_usbLink->GetLogText());
    if (m_window) m_window->KillTimer(kReconnectTimer);
}

// ---- loops ----

void CTerminal::OnLoopButton(int mode) {
    if (m_loop.running) {
        StopLoop();
        m_loop.running = false;
        return;
    }
    // While a single sending waits, its loop button reads "Stop".
    if (m_run.waiting) {
        EndWait();
        return;
    }
    (mode == kLoopFile ? m_fileLoopLabel : m_inputLoopLabel) = kStopLabel;
    StartLoop(mode);
}

// The first step runs at once; the loop timer repeats it with period GetPeriod().
void CTerminal::StartLoop(int mode) {
    m_loop.running = true;
    m_loopMode = mode;
    m_loop.counter = 0;
    OnTerminalStep();
    if (m_view) m_view->LoopChanged();
    if (m_window) m_window->SetTimer(kLoopTimer, m_loop.GetPeriod());
}

// Resets both labels and the mode, whatever loop ran. It also ends a waiting run and closes the
// command file.
void CTerminal::StopLoop() {
    EndWait();
    m_inputLoopLabel = kInputLoopLabel;
    m_fileLoopLabel = kFileLoopLabel;
    m_loopMode = kNoLoop;
    if (m_window) m_window->KillTimer(kLoopTimer);
    m_commandFile.Close();
    if (m_view) m_view->LoopChanged();
}

// The counter rises only while a loop mode is still set after the step. A failed file open clears
// the mode, so that step isn't counted.
void CTerminal::OnTerminalStep() {
    // The step before still waits: this one is left out.
    if (m_run.waiting) return;
    if (m_loopMode == kLoopInput)
        SendLines();
    else if (m_loopMode == kLoopFile)
        RunCommandFile();
    if (m_loopMode != kNoLoop) ++m_loop.counter;
}

// Stores the new delay, then stops any loop and any waiting run.
void CTerminal::OnLoopDelayChanged(int delay) {
    m_loop.loopDelay = delay;
    m_loopMode = kNoLoop;
    m_loop.running = false;
    StopLoop();
}

// While a run of this mode waits in "@DEL", its button reads m_stopLabel, whatever the loop label
// is.
const std::string& CTerminal::GetLoopLabel(int mode) const {
    if (m_run.waiting && m_run.mode == mode) return m_stopLabel;
    return mode == kLoopFile ? m_fileLoopLabel : m_inputLoopLabel;
}

// ---- options and side windows ----

void CTerminal::SetHexMode(bool on) {
    m_options.hexMode = on;
    if (m_link) m_link->SetHexMode(on);
}

// GetLimit gives -1 for no limit.
void CTerminal::ApplyOutputLimit() { m_output.SetMaxLength(m_options.limit.GetLimit()); }

// Returns what the post-filter's Apply returns; the pane is redrawn from the filtered text when
// its control exists.
int CTerminal::ApplyPostfilter() {
    // Text still pending belongs to the complete output.
    m_output.Update(m_options.autoScroll);
    const int kept = m_postfilter.Apply(m_output);
    if (CLogPane* pane = m_output.GetEdit(); pane && pane->HasWindow()) pane->SetText(m_output.GetText());
    return kept;
}

// Called when an input run finishes, so response time counts from the sent lines.
void CTerminal::ArmResponseTime() {
    m_responseTime.Arm();
    if (m_responseWindowOpen && m_view) m_view->ResponseTimeChanged();
}
