#include "calibration/CalibrationTransfer.h"

#include <algorithm>
#include <cstring>

#include "CZulFormat.h"
#include "MachineSettings.h"

namespace {
constexpr const char* kCalibrationMagic = "V&M_CALIB_DATA";
constexpr std::size_t kMagicLength = 14;
constexpr std::size_t kTotalLengthOffset = 16;
}  // namespace

CCalibrationTransfer::CCalibrationTransfer(CTransferLink& link, CMessageWindow& window, CTransferView& view)
    : m_link(link), m_window(window), m_view(view), m_serviceCode(GetServiceAccessCode()) {
    m_watchdog.Stop();
}

void CCalibrationTransfer::SetBoxes(CMessageBox* own, CMessageBox* console) {
    m_ownBox = own;
    m_consoleBox = console;
}

void CCalibrationTransfer::OnInitDialog() {
    m_link.Initialize(&m_window, true);
    m_window.SetTimer(kWatchdogTimer, kWatchdogTickMs);
    m_watchdog.Stop();
}

void CCalibrationTransfer::OnDestroy() {
    m_window.KillTimer(kWatchdogTimer);
    StopSending();
    FreeBuffer();
    m_link.Exit(m_console);
}

void CCalibrationTransfer::ClearTransferState() {
    m_resultCount = 0;
    m_overflow = false;
    m_gap = false;
    m_position.Reset();
    m_headComplete = false;
    m_thirdPieceSeen = false;
    m_cancelled = false;
    m_received = 0;
    m_saveLength = 0;
    StopSending();
    FreeBuffer();
}

bool CCalibrationTransfer::ReadCalibrationData(const std::string& path) {
    ClearTransferState();
    m_savePath = path;
    m_job = Job::CalibrationRead;
    m_waitingForFirstBlock = true;
    return m_link.SendCommand("cal:data?");
}

bool CCalibrationTransfer::ReadTargetDescriptor(const std::string& path) {
    ClearTransferState();
    m_savePath = path;
    m_job = Job::DescriptorRead;
    m_waitingForFirstBlock = true;
    return m_link.SendCommand("service:unlock " + m_serviceCode + "\nservice:tdes?\nservice:unlock 0000");
}

bool CCalibrationTransfer::WriteCalibrationData(const std::string& path) {
    ClearTransferState();
    std::string error;
    if (!m_sender.Open(path, error)) {
        Error(error);
        return false;
    }
    m_watchdog.Start();
    m_waitingForFirstBlock = false;
    m_job = Job::Write;
    const std::string header = FormatBlockHeader(m_sender.GetSize());
    if (!m_link.Write(header.data(), static_cast<int>(header.size()))) {
        StopSending();
        m_watchdog.Stop();
        m_job = Job::None;
        Error("The sensor link did not take the data.");
        return false;
    }
    WaitWhileWriting(m_link);
    m_window.SetTimer(kSendTimer, kSendTickMs);
    return true;
}

void CCalibrationTransfer::OnUsbData() { HandleBlocks(m_link.TakeBlocks()); }

void CCalibrationTransfer::HandleBlocks(const std::vector<IO_BLOCK>& blocks) {
    for (const IO_BLOCK& block : blocks) {
        switch (block.Type()) {
        case 'B':
            if (!HandleBinary(block)) return;  // the rest of this batch is dropped
            break;
        case 'R':
            HandleResult(block);
            break;
        case 'z':
            if (m_job == Job::Write && m_sender.GetSent() > 0)
                m_view.SetProgress(std::min<int>(block.bytes[1], 100));
            break;
        default:
            break;
        }
    }
}

bool CCalibrationTransfer::HandleBinary(const IO_BLOCK& block) {
    if (m_job != Job::CalibrationRead && m_job != Job::DescriptorRead) return true;
    const int n = block.BlockCount();
    if (n > IO_BLOCK::kMaxDataBytes) {
        // A block never carries more than nine bytes: the reply is corrupt.
        if (!m_cancelled) CancelRead("Invalid binary block\r\nDownload canceled");
        return false;
    }
    std::int64_t p = block.BlockIndex();
    if (p < m_position.GetHighest()) p += 0x10000;
    if (p == 0) {
        m_saveLength = 0;
        m_waitingForFirstBlock = false;
        m_headComplete = false;
        m_thirdPieceSeen = false;
        m_cancelled = false;
        m_gap = false;
        m_buffer.assign(kReceiveBufferSize, 0);
        std::memcpy(m_buffer.data(), block.BlockData(), static_cast<std::size_t>(n));
        m_received = n;
        m_view.SetProgress(0);
        return true;
    }
    if (m_cancelled) return false;
    if (p == 9) {
        if (m_waitingForFirstBlock) {
            m_headComplete = false;
            CancelRead("First binary block missing\r\nDownload canceled");
            return false;
        }
        m_headComplete = true;
        m_received = 9 + n;
        std::memcpy(m_buffer.data() + 9, block.BlockData(), static_cast<std::size_t>(n));
        return true;
    }
    if (p == 18 && m_headComplete) {
        m_thirdPieceSeen = true;
        m_received = 18 + n;
        std::memcpy(m_buffer.data() + 18, block.BlockData(), static_cast<std::size_t>(n));
        m_nextPosition = 27;
        return true;
    }
    if (!m_headComplete || !m_thirdPieceSeen || m_buffer.empty()) {
        CancelRead("Download initialization failed\r\nDownload canceled");
        return false;
    }
    m_received += n;
    p = m_position.Extend(p);
    m_view.SetProgress(static_cast<int>(std::min<std::int64_t>(m_received * 100 / kReceiveBufferSize, 100)));
    if (p != m_nextPosition) m_gap = true;
    m_nextPosition = p + n;
    if (p + n <= static_cast<std::int64_t>(kReceiveBufferSize))
        std::memcpy(m_buffer.data() + p, block.BlockData(), static_cast<std::size_t>(n));
    else
        m_overflow = true;
    return true;
}

void CCalibrationTransfer::HandleResult(const IO_BLOCK& block) {
    ++m_resultCount;
    m_watchdog.Stop();
    std::string text;
    const bool success = CZulFormat::GetResultText(block, text);
    const Job job = m_job;
    const bool endsJob = job != Job::DescriptorRead || m_resultCount >= 3;
    if (!success) {
        Error(text);
        if (job == Job::Write) StopSending();
        if (endsJob) {
            m_job = Job::None;
            FreeBuffer();
        }
        return;
    }
    if (job == Job::CalibrationRead && m_waitingForFirstBlock) {
        m_job = Job::None;
        m_view.SetProgress(0);
        Error("Command not accepted");
        return;
    }
    if (m_overflow) {
        m_overflow = false;
        m_job = endsJob ? Job::None : job;
        FreeBuffer();
        m_view.SetProgress(0);
        Error("Block(s) missing");
        return;
    }
    m_view.SetProgress(0);
    if (endsJob) m_job = Job::None;
    if (job == Job::Write) {
        StopSending();
        Inform(text);
    } else if (job == Job::CalibrationRead) {
        FinishRead(text, true);
    } else if (job == Job::DescriptorRead && m_resultCount == 2) {
        FinishRead(text, false);
    }
}

void CCalibrationTransfer::FinishRead(const std::string& resultText, bool calibrationData) {
    bool complete = !m_cancelled && m_headComplete && !m_gap && !m_buffer.empty();
    if (complete && calibrationData && m_received >= 20 &&
        std::memcmp(m_buffer.data(), kCalibrationMagic, kMagicLength) == 0) {
        // A calibration data buffer names its own length.
        const std::uint8_t* field = m_buffer.data() + kTotalLengthOffset;
        const std::uint32_t total =
            field[0] | (field[1] << 8) | (field[2] << 16) | (static_cast<std::uint32_t>(field[3]) << 24);
        complete = total == static_cast<std::uint32_t>(m_received);
    }
    if (!complete) {
        FreeBuffer();
        Error("Block(s) missing");
        return;
    }
    m_saveLength = m_received;
    m_view.SetProgress(100);
    const bool saved = SaveReceivedData();
    m_view.SetProgress(0);
    if (saved) Inform(resultText);
}

bool CCalibrationTransfer::SaveReceivedData() {
    if (m_buffer.empty()) return false;
    const std::size_t length =
        static_cast<std::size_t>(std::clamp<std::int64_t>(m_saveLength, 0, m_buffer.size()));
    std::string error;
    const bool saved = WriteWholeFile(m_savePath, m_buffer.data(), length, error);
    FreeBuffer();
    if (!saved) Error(error);
    return saved;
}

void CCalibrationTransfer::OnTimer(int timerId) {
    if (timerId == kSendTimer) {
        SendPiece();
        return;
    }
    if (timerId == kWatchdogTimer && !m_watchdog.IsStopped() && m_watchdog.GetElapsed() > kWatchdogLimitMs) {
        m_watchdog.Stop();
        Error("No response during timeout period !", true);
    }
}

void CCalibrationTransfer::OnDeviceChange(unsigned event, std::uintptr_t broadcast) {
    m_link.OnDeviceChange(event, broadcast);
}

void CCalibrationTransfer::SendPiece() {
    if (!m_sender.IsOpen()) {
        m_window.KillTimer(kSendTimer);
        return;
    }
    std::string error;
    const long n = m_sender.SendNextPiece(m_link, error);
    if (n < 0) {
        StopSending();
        m_watchdog.Stop();
        Error(error);
        return;
    }
    if (n > 0) {
        m_watchdog.Start();
        const std::uint64_t size = std::max<std::uint64_t>(m_sender.GetSize(), 1);
        m_view.SetProgress(static_cast<int>(m_sender.GetSent() * 50 / size));
    }
    // Everything sent: the file is closed at once, also when its size is a
    // multiple of the piece size.
    if (m_sender.IsComplete()) StopSending();
}

void CCalibrationTransfer::StopSending() {
    m_sender.Close();
    m_window.KillTimer(kSendTimer);
}

void CCalibrationTransfer::Error(const std::string& text, bool overConsole) {
    CMessageBox* box = overConsole && m_consoleBox ? m_consoleBox : m_ownBox;
    (box ? *box : GetMessageBox()).Show(text, "Error", MbButtons::Ok, MbIcon::Stop);
}

void CCalibrationTransfer::Inform(const std::string& text) {
    (m_ownBox ? *m_ownBox : GetMessageBox()).Show(text, "Tessaly", MbButtons::Ok, MbIcon::None);
}

void CCalibrationTransfer::CancelRead(const std::string& text) {
    m_cancelled = true;
    FreeBuffer();
    m_view.SetProgress(0);
    Error(text);
}

void CCalibrationTransfer::FreeBuffer() {
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}
