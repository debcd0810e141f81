/*
 * Runs the calibration transfers of CCalibrationTransfer. A start call checks that no job runs,
 * begins the job, which restarts the watchdog and disables the start buttons, and then sends SCPI
 * queries or starts a timed download. Replies arrive as blocks through OnUsbData: 'B' blocks feed
 * the block reader, 'R' blocks carry the results that finish or continue a job, and 'z' blocks
 * report write progress. EndJob is the one place a job stops; it runs after a final result, a
 * failure, a watchdog timeout or a refused command.
 */
#include "calibration/CalibrationTransfer.h"

#include <algorithm>
#include <cstring>

#include "CZulFormat.h"

namespace {
constexpr const char* kCalibrationMagic = "V&M_CALIB_DATA";
constexpr std::size_t kMagicLength = 14;
constexpr std::size_t kTotalLengthOffset = 16;

// The reply length is not known ahead, the data is bounded by the receive buffer, a gap does not
// cancel the read, and the given line is what the sensor sends when it cancels.
BlockReadPolicy ReadPolicy() {
    BlockReadPolicy policy;
    policy.length = BlockReadPolicy::Length::Unknown;
    policy.capacity = CCalibrationTransfer::kReceiveBufferSize;
    policy.cancelAtGap = false;
    policy.cancelLine = "Download canceled";
    return policy;
}
}  // namespace

CCalibrationTransfer::CCalibrationTransfer(CTransferLink& link, CMessageWindow& window, CTransferView& view)
    : m_link(link), m_window(window), m_view(view), m_reader(link, ReadPolicy()), m_download(link) {
    // The watchdog is held stopped until a job starts, so the timer ticks before it never time
    // anything out.
    m_watchdog.Stop();
}

void CCalibrationTransfer::SetBoxes(CMessageBox* own, CMessageBox* console) {
    m_ownBox = own;
    m_consoleBox = console;
}

void CCalibrationTransfer::OnInitDialog() {
    // The link is started before the watchdog timer so any reply it delivers has a window to go
    // to.
    m_link.Initialize(&m_window, true);
    m_window.SetTimer(kWatchdogTimer, kWatchdogTickMs);
    m_watchdog.Stop();
}

void CCalibrationTransfer::OnDestroy() {
    m_window.KillTimer(kWatchdogTimer);
    m_window.KillTimer(kSendTimer);
    // The download and reader are stopped before the link is handed to the console window, so
    // nothing more is sent from this tool.
    m_download.Stop();
    m_reader.Close();
    m_job = Job::None;
    m_link.Exit(m_console);
}

// ---- one transfer at a time ----

bool CCalibrationTransfer::RefuseWhileRunning() {
    // A refusal shows the running-transfer message and changes nothing, leaving the running job
    // and its save path untouched.
    if (m_job == Job::None) return false;
    Error(kTransferRunningText);
    return true;
}

void CCalibrationTransfer::BeginJob(Job job, const std::string& savePath) {
    m_job = job;
    m_savePath = savePath;
    m_resultCount = 0;
    // A silent sensor must not leave the transfer running for ever.
    m_watchdog.Start();
    m_view.EnableTransferStarts(false);
}

void CCalibrationTransfer::EndJob() {
    m_job = Job::None;
    // The send timer is killed here too, because a job can end in the middle of a download.
    m_window.KillTimer(kSendTimer);
    m_download.Stop();
    m_reader.Close();
    m_watchdog.Stop();
    m_view.EnableTransferStarts(true);
}

bool CCalibrationTransfer::ReadCalibrationData(const std::string& path) {
    if (RefuseWhileRunning()) return false;
    BeginJob(Job::CalibrationRead, path);
    // The reader is opened before the query is sent, so a reply arriving at once already finds it
    // ready.
    m_reader.Open();
    if (!m_link.SendCommand("cal:data?")) {
        EndJob();
        Error("The sensor link did not take the command.");
        return false;
    }
    return true;
}

bool CCalibrationTransfer::ReadTargetDescriptor(const std::string& path) {
    if (RefuseWhileRunning()) return false;
    BeginJob(Job::DescriptorRead, path);
    m_reader.Open();
    // Three commands go in one send: unlock with the service code, the descriptor query, and a
    // re-lock, giving the three results HandleReadResult counts.
    if (!m_link.SendCommand("service:unlock " + m_serviceCode + "\nservice:tdes?\nservice:unlock 0000")) {
        EndJob();
        Error("The sensor link did not take the command.");
        return false;
    }
    return true;
}

bool CCalibrationTransfer::WriteCalibrationData(const std::string& path) {
    if (RefuseWhileRunning()) return false;
    // A write saves nothing, so its save path is empty.
    BeginJob(Job::Write, std::string());
    std::string error;
    if (!m_download.Start(path, error)) {
        EndJob();
        Error(error);
        return false;
    }
    // The pieces go out on this timer's ticks, one per tick, rather than all at once.
    m_window.SetTimer(kSendTimer, kSendTickMs);
    return true;
}

// ---- replies ----

void CCalibrationTransfer::OnUsbData() { HandleBlocks(m_link.TakeBlocks()); }

void CCalibrationTransfer::HandleBlocks(const std::vector<IO_BLOCK>& blocks) {
    for (const IO_BLOCK& block : blocks) {
        switch (block.Type()) {
        case 'B':
            // A cancelled or refused binary block stops the loop, so blocks after it in the same
            // batch, results included, are never handled.
            if (!HandleBinary(block)) return;  // the rest of this batch is dropped
            break;
        case 'R':
            HandleResult(block);
            break;
        case 'z':
            // The sensor's own figure is shown only once the write has sent something, and capped
            // at 100.
            if (m_job == Job::Write && m_download.GetSent() > 0)
                m_view.SetProgress(std::min<int>(block.bytes[1], 100));
            break;
        default:
            break;
        }
    }
}

bool CCalibrationTransfer::HandleBinary(const IO_BLOCK& block) {
    switch (m_reader.Take(block)) {
    // A block the reader did not take changes neither the progress nor the watchdog.
    case CBlockReader::Step::Ignored:
        return true;
    case CBlockReader::Step::Cancelled:
        // A cancel with no text is dropped silently; one with text resets the bar and shows the
        // text.
        if (!m_reader.GetCancelText().empty()) {
            m_view.SetProgress(0);
            Error(m_reader.GetCancelText());
        }
        return false;
    default:
        break;
    }
    m_watchdog.Start();
    const std::int64_t received = m_reader.GetReceived();
    // Progress is scaled to the receive buffer, not to an expected length: 32768 bytes gives 32768
    // * 100 / 65535 = 50. At or below the head size it stays 0.
    m_view.SetProgress(received <= CBlockReader::kHeadSize ? 0
                                                           : static_cast<int>(std::min<std::int64_t>(
                                                                 received * 100 / kReceiveBufferSize, 100)));
    return true;
}

void CCalibrationTransfer::HandleResult(const IO_BLOCK& block) {
    std::string text;
    const bool success = CZulFormat::GetResultText(block, text);
    // With no job running the result is not counted and nothing ends.
    if (m_job == Job::None) {
        // No transfer waits for it: only a refusal is worth saying.
        if (!success) Error(text);
        return;
    }
    ++m_resultCount;
    if (m_job == Job::Write) {
        // Results before the one the download calls final are counted and otherwise ignored, and
        // the write keeps running.
        if (!m_download.IsFinalResult(success)) return;
        EndJob();
        m_view.SetProgress(0);
        if (success)
            Inform(text);
        else
            Error(text);
        return;
    }
    HandleReadResult(success, text);
}

void CCalibrationTransfer::HandleReadResult(bool success, const std::string& text) {
    // A descriptor read has three results: the unlock's, the query's (after
    // the data) and the re-lock's.
    const bool descriptor = m_job == Job::DescriptorRead;
    // For a descriptor read only the second result follows the data and only the third ends the
    // job; for a calibration read the single result is both. A failed unlock, the first result, is
    // shown and the job still waits for the other two.
    const bool dataResult = !descriptor || m_resultCount == 2;
    const bool endsJob = !descriptor || m_resultCount >= 3;
    if (!success) {
        Error(text);
        if (dataResult) m_reader.Close();
    } else if (!descriptor && m_reader.IsWaitingForFirstBlock()) {
        m_view.SetProgress(0);
        Error("Command not accepted");
    } else if (dataResult) {
        m_view.SetProgress(0);
        FinishRead(text, !descriptor);
    }
    if (endsJob)
        EndJob();
    else
        m_watchdog.Start();
}

void CCalibrationTransfer::FinishRead(const std::string& resultText, bool calibrationData) {
    const bool cancelled = m_reader.IsCancelled();
    const std::int64_t received = m_reader.GetReceived();
    bool whole = m_reader.IsWhole();
    // Only a calibration buffer that starts with the magic and holds at least 20 bytes, enough for
    // the length field at 16 to 19, gets this extra check; any other buffer rests on the reader's
    // own verdict.
    if (whole && calibrationData && received >= 20 &&
        std::memcmp(m_reader.GetData(), kCalibrationMagic, kMagicLength) == 0) {
        // A calibration data buffer names its own length.
        const std::uint8_t* field = m_reader.GetData() + kTotalLengthOffset;
        const std::uint32_t total =
            field[0] | (field[1] << 8) | (field[2] << 16) | (static_cast<std::uint32_t>(field[3]) << 24);
        whole = total == static_cast<std::uint32_t>(received);
    }
    if (!whole) {
        m_reader.Close();
        // A cancelled read has said why.
        if (!cancelled) Error("Block(s) missing");
        return;
    }
    // The bar goes to 100 during the save and back to 0 after it; the success message is shown
    // only when the file was written.
    m_view.SetProgress(100);
    const bool saved = SaveReceivedData();
    m_view.SetProgress(0);
    if (saved) Inform(resultText);
}

bool CCalibrationTransfer::SaveReceivedData() {
    // A read that received nothing saves nothing and shows no error.
    if (!m_reader.HasData()) return false;
    std::string error;
    const bool saved = WriteWholeFile(m_savePath, m_reader.GetData(),
                                      static_cast<std::size_t>(m_reader.GetReceived()), error);
    // The read is over: a block that comes now is no part of it.
    m_reader.Close();
    if (!saved) Error(error);
    return saved;
}

// ---- timers ----

void CCalibrationTransfer::OnTimer(int timerId) {
    if (timerId == kSendTimer) {
        SendPiece();
        return;
    }
    // The watchdog tick only acts while a job runs and more than 40000 ms have passed since its
    // last restart; the error then shows over the console's window when that box is set.
    if (timerId == kWatchdogTimer && !m_watchdog.IsStopped() && m_watchdog.GetElapsed() > kWatchdogLimitMs) {
        EndJob();
        m_view.SetProgress(0);
        Error("No response during timeout period !", true);
    }
}

void CCalibrationTransfer::OnDeviceChange(unsigned event, std::uintptr_t broadcast) {
    m_link.OnDeviceChange(event, broadcast);
}

void CCalibrationTransfer::SendPiece() {
    // The timer stops itself once the download is no longer sending, whatever ended it.
    if (!IsSending()) {
        m_window.KillTimer(kSendTimer);
        return;
    }
    std::string error;
    const long n = m_download.SendNextPiece(error);
    if (n < 0) {
        EndJob();
        Error(error);
        return;
    }
    // A tick that sent nothing, which the sender also returns when it has nothing left, touches
    // neither the watchdog nor the bar.
    if (n > 0) {
        m_watchdog.Start();
        // An empty file gives a size of 1, keeping the division defined.
        const std::uint64_t size = std::max<std::uint64_t>(m_download.GetSize(), 1);
        // Sending fills only half the bar: 2048 of 8192 bytes shows 12.
        m_view.SetProgress(static_cast<int>(m_download.GetSent() * 50 / size));
    }
    // Everything sent: the sensor now has its time to answer.
    if (m_download.IsComplete()) m_window.KillTimer(kSendTimer);
}

void CCalibrationTransfer::Error(const std::string& text, bool overConsole) {
    // The console's box is used only when asked for and set; otherwise the tool's own box, and
    // without that the one GetMessageBox returns.
    CMessageBox* box = overConsole && m_consoleBox ? m_consoleBox : m_ownBox;
    (box ? *box : GetMessageBox()).Show(text, "Error", MbButtons::Ok, MbIcon::Stop);
}

void CCalibrationTransfer::Inform(const std::string& text) {
    (m_ownBox ? *m_ownBox : GetMessageBox()).Show(text, "Tessaly", MbButtons::Ok, MbIcon::None);
}
