#include "sparameter_update/SParameterUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "CLocaleNumber.h"
#include "CZulFormat.h"
#include "morvane/Morvane.h"

namespace {

// Unattended runs have nobody to press OK: their texts go to the streams.
class CStreamBox : public CMessageBox {
public:
    MbResult Show(const std::string& text, const std::string& caption, MbButtons, MbIcon icon) override {
        std::FILE* stream = icon == MbIcon::Stop ? stderr : stdout;
        std::fprintf(stream, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stream);
        return MbResult::Ok;
    }
};
CStreamBox g_streamBox;

const char* TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    return text;
}

}  // namespace

CMorvaneFunctions CMorvaneFunctions::Library() {
    return {&MorvaneDLL_load_buf, &MorvaneDLL_recal_s_para_buf, &MorvaneDLL_store_buf,
            &MorvaneDLL_error_text};
}

CSParameterUpdate::CSParameterUpdate(CTransferLink& link, CMessageWindow& window, CSParameterView& view)
    : m_link(link), m_window(window), m_view(view), m_morvane(CMorvaneFunctions::Library()) {
    m_watchdog.Stop();
}

CSParameterUpdate::~CSParameterUpdate() { m_sender.Close(); }

void CSParameterUpdate::SetBoxes(CMessageBox* own, CMessageBox* console) {
    m_ownBox = own;
    m_consoleBox = console;
}

bool CSParameterUpdate::AutoCloses() const {
    return m_switches && m_switches->IsAutoClose() && !m_switches->IsQuery();
}

bool CSParameterUpdate::IsUnattended() const { return AutoCloses() && m_switches->HasSParamFile(); }

// ---- opening ----

void CSParameterUpdate::OnInitDialog() {
    // Nobody is there to choose a sensor in an unattended run.
    const bool unattended = IsUnattended();
    const int sensors = m_link.Initialize(&m_window, !unattended);
    m_window.SetTimer(kWatchdogTimer, kWatchdogTickMs);
    m_watchdog.Stop();
    bool start = false;
    if (m_switches && m_switches->HasSParamFile()) {
        const CLocaleNumber numbers;
        m_inputs.sParamFile = m_switches->GetSParamFile();
        m_inputs.uncertaintyFile = m_switches->GetSUncertaintiesFile();
        m_inputs.activeByDefault = m_switches->IsSOn();
        m_inputs.upperLimit = static_cast<float>(numbers.StringToDouble(m_switches->GetMaxP()));
        m_inputs.lowerLimit = static_cast<float>(numbers.StringToDouble(m_switches->GetMinP()));
        m_inputs.mnemonic =
            m_switches->IsMnemonic() ? m_switches->GetMnemonicValue() : GetFileTitle(m_inputs.sParamFile);
        start = !m_switches->IsQuery();
    } else {
        m_inputs.mnemonic = GetFileTitle(m_inputs.sParamFile);
    }
    m_view.FillControls(m_inputs);
    UpdateStartButton();
    m_backupPath = m_link.GetSerial();
    if (!start) return;
    if (unattended && sensors != 1) {
        Fail("Exactly one sensor must be attached for an unattended update.");
        return;
    }
    Start();
}

bool CSParameterUpdate::IsStartEnabled() const {
    return m_inputs.keepCurrent || (!m_link.GetSerial().empty() && !m_inputs.sParamFile.empty());
}

void CSParameterUpdate::UpdateStartButton() { m_view.EnableStart(IsStartEnabled()); }

std::string CSParameterUpdate::GetFileTitle(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string CSParameterUpdate::CheckLimits(float lower, float upper) {
    if (!(lower < upper) || std::fabs(upper) < 1e-9 || lower < 0 || upper < 0)
        return "Please check the Nominal Power Limits:\n\n- 'Upper' must be greater than 'Lower'\n- 'Upper' "
               "cannot be zero\n- 'Upper' and 'Lower' cannot be less than zero";
    return "";
}

std::string CSParameterUpdate::FileNamePart(const std::string& text) {
    std::string part = text;
    for (char& c : part)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return part;
}

std::string CSParameterUpdate::BackupPrefix() const {
    return FileNamePart(m_link.GetProduct()) + "_" + FileNamePart(m_link.GetSerial());
}

std::string CSParameterUpdate::TempFilePath() const {
    return (std::filesystem::path(m_tempFolder) / kTempFileName).string();
}

// ---- reading the backup ----

bool CSParameterUpdate::Start() {
    if (!m_view.ReadControls(m_inputs)) {
        if (IsUnattended()) Fail(std::string());  // the view has said why
        return false;
    }
    if (!m_inputs.keepCurrent) {
        const std::string message = CheckLimits(m_inputs.lowerLimit, m_inputs.upperLimit);
        if (!message.empty()) {
            Fail(message, MbIcon::None);
            return false;
        }
    }
    const std::string folder = m_backupFolder ? m_backupFolder() : std::string(".");
    m_backupPath =
        (std::filesystem::path(folder) / (BackupPrefix() + "_" + LocalTimeStamp() + ".bak")).string();
    m_waitingForFinalResult = false;
    m_waitingForFirstBlock = true;
    m_headComplete = false;
    m_cancelled = false;
    m_backupSaved = false;
    m_received = 0;
    m_length = 0;
    m_position.Reset();
    FreeBuffer();
    m_state = kReadingBackup;
    // A silent sensor must not leave the read waiting for ever.
    m_watchdog.Start();
    if (!m_link.SendCommand("cal:data?")) {
        Fail("The calibration data could not be requested from the sensor.");
        return false;
    }
    return true;
}

void CSParameterUpdate::OnUsbData() { HandleBlocks(m_link.TakeBlocks()); }

void CSParameterUpdate::HandleBlocks(const std::vector<IO_BLOCK>& blocks) {
    for (const IO_BLOCK& block : blocks) {
        switch (block.Type()) {
        case 'B':
            if (!HandleBinary(block)) return;  // the rest of this batch is dropped
            break;
        case 'R':
            HandleResult(block);
            break;
        case 'z':
            if (m_state == kDownloading) m_view.SetProgress(std::min<int>(block.bytes[1], 100));
            break;
        default:
            break;
        }
    }
}

bool CSParameterUpdate::HandleBinary(const IO_BLOCK& block) {
    if (m_state != kReadingBackup) return true;
    const int n = block.BlockCount();
    if (n > IO_BLOCK::kMaxDataBytes) {
        if (!m_cancelled) CancelRead("Invalid binary block\r\nDownload cancelled");
        return false;
    }
    if (!m_cancelled) m_watchdog.Start();
    std::int64_t p = block.BlockIndex();
    if (p < m_position.GetHighest()) p += 0x10000;
    if (p == 0) {
        m_length = 0;
        m_waitingForFirstBlock = false;
        m_headComplete = false;
        m_cancelled = false;
        m_backupSaved = false;
        FreeBuffer();
        std::memset(m_head, 0, sizeof m_head);
        std::memcpy(m_head, block.BlockData(), static_cast<std::size_t>(n));
        m_view.SetProgress(0);
        return true;
    }
    if (m_cancelled) return false;
    if (p == 9) {
        if (m_waitingForFirstBlock) {
            m_headComplete = false;
            CancelRead("First binary block missing\r\nDownload cancelled");
            return false;
        }
        m_headComplete = true;
        m_received = 18;
        m_length = block.U16(14);
        std::memcpy(m_head + 9, block.BlockData(), static_cast<std::size_t>(n));
        return true;
    }
    if (p == 18 && m_headComplete) {
        m_length |= static_cast<std::int64_t>(block.U16(7)) << 16;
        if (m_length <= 0) {
            CancelRead("Filelength <= 0\r\nDownload cancelled");
            return false;
        }
        if (m_length < kHeadSize || m_length > kMaxBufferLength) {
            CancelRead("Filelength " + std::to_string(m_length) + " out of range\r\nDownload cancelled");
            return false;
        }
        m_received = kHeadSize;
        m_buffer.assign(static_cast<std::size_t>(m_length + 1), 0);
        std::memcpy(m_buffer.data(), m_head, 18);
        std::memcpy(m_buffer.data() + 18, block.BlockData(), static_cast<std::size_t>(n));
        m_nextPosition = kHeadSize;
        if (m_received == m_length) return SaveBackup();
        return true;
    }
    if (!m_headComplete || m_buffer.empty()) {
        CancelRead("Download initialization failed\r\nDownload cancelled");
        return false;
    }
    std::int64_t count = n;
    if (m_received + count >= m_length) {
        count = m_length - m_received;
        m_received = m_length;
    } else {
        m_received += count;
    }
    p = m_position.Extend(p);
    m_view.SetProgress(static_cast<int>(m_received * 25 / m_length));
    if (p + count > m_length) {
        CancelRead("Too many blocks");
        return false;
    }
    if (p != m_nextPosition) {
        // A block went missing: the backup would hold zeros in its place.
        CancelRead("Block(s) missing");
        return false;
    }
    m_nextPosition = p + count;
    std::memcpy(m_buffer.data() + p, block.BlockData(), static_cast<std::size_t>(count));
    if (m_received == m_length) {
        m_headComplete = false;
        return SaveBackup();
    }
    return true;
}

bool CSParameterUpdate::SaveBackup() {
    std::string error;
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_backupPath).parent_path(), ignored);
    const bool saved =
        WriteWholeFile(m_backupPath, m_buffer.data(), static_cast<std::size_t>(m_length), error);
    FreeBuffer();
    if (!saved) {
        Fail(error);
        return false;
    }
    m_backupSaved = true;
    return true;
}

void CSParameterUpdate::CancelRead(const std::string& text) {
    // The rest of the batch, the sensor's result among it, is dropped: the
    // read ends here.
    m_cancelled = true;
    m_view.SetProgress(0);
    Fail(text);
}

// ---- results ----

void CSParameterUpdate::HandleResult(const IO_BLOCK& block) {
    m_watchdog.Stop();
    std::string text;
    if (!CZulFormat::GetResultText(block, text)) {
        Fail(text);
        return;
    }
    if (m_state == kDownloading) {
        Succeed();
        return;
    }
    if (m_state != kReadingBackup) return;
    if (m_waitingForFirstBlock) {
        Fail("Command not accepted");
    } else if (!m_backupSaved) {
        // The read stopped short of its length, or was cancelled (already said).
        Fail(m_cancelled ? std::string() : std::string("Block(s) missing"));
    } else {
        m_window.PostMessage(WM_SPARAM_DOWNLOAD, 0, 0);
    }
}

void CSParameterUpdate::OnMessage(unsigned message, std::uintptr_t, std::intptr_t) {
    if (message == WM_SPARAM_DOWNLOAD && m_state == kReadingBackup) RecalculateAndDownload(false);
}

// ---- recalculating and downloading ----

bool CSParameterUpdate::RecalculateAndDownload(bool restore) {
    // Only what this run makes is ever sent.
    RemoveTempFile();
    const std::string temp = TempFilePath();
    int status = 0;
    if (!restore) {
        const SParameterInputs& in = m_inputs;
        float lower = in.lowerLimit, upper = in.upperLimit;
        int active = in.activeByDefault ? 1 : 0;
        int size = 0;
        status = m_morvane.loadBuf(TextOrNull(m_backupPath), &size);
        if (status == 0) {
            if (in.keepCurrent)
                status = m_morvane.recalSParaBuf(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 &active, nullptr);
            else
                status = m_morvane.recalSParaBuf(
                    TextOrNull(in.sParamFile), TextOrNull(in.uncertaintyFile), TextOrNull(in.calibrationLab),
                    TextOrNull(in.calibrationEngineer), &lower, &upper, &active, TextOrNull(in.mnemonic));
        }
        if (status == 0) status = m_morvane.storeBuf(temp.c_str(), size);
    } else {
        std::string error;
        if (!CopyWholeFile(m_backupPath, temp, error)) {
            Fail(error);
            return false;
        }
    }
    if (status != 0) {
        const int length = m_morvane.errorText(status, 0, nullptr);
        std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)) + 1, '\0');
        m_morvane.errorText(status, length, text.data());
        Fail(text.data(), MbIcon::None);
        return false;
    }
    std::string error;
    if (!m_sender.Open(temp, error)) {
        Fail(error);
        return false;
    }
    m_watchdog.Start();
    m_waitingForFirstBlock = false;
    m_progressBase = restore ? 0 : 25;
    m_state = kDownloading;
    m_succeeded = false;
    const std::string header = FormatBlockHeader(m_sender.GetSize());
    if (!m_link.Write(header.data(), static_cast<int>(header.size()))) {
        Fail("The sensor link did not take the data.");
        return false;
    }
    WaitWhileWriting(m_link);
    m_window.SetTimer(kDownloadTimer, kPieceTickMs);
    return true;
}

void CSParameterUpdate::SendPiece() {
    if (m_waitingForFinalResult) {
        m_waitingForFinalResult = false;
        m_window.KillTimer(kDownloadTimer);
        Fail("Operation failed!");
        return;
    }
    if (!m_sender.IsOpen()) {
        m_window.KillTimer(kDownloadTimer);
        return;
    }
    std::string error;
    const long n = m_sender.SendNextPiece(m_link, error);
    if (n < 0) {
        Fail(error);
        return;
    }
    if (n > 0) {
        const std::uint64_t size = m_sender.GetSize();
        const int percent =
            size == 0 ? 100
                      : m_progressBase + static_cast<int>((50 - m_progressBase) * m_sender.GetSent() / size);
        m_view.SetProgress(percent);
        m_watchdog.Start();
    }
    if (m_sender.IsComplete()) {
        // Everything is sent, also when the size is a multiple of the piece
        // size: the sensor now has its time to answer.
        m_sender.Close();
        RemoveTempFile();
        m_window.KillTimer(kDownloadTimer);
        m_window.SetTimer(kDownloadTimer, kFinalResultMs);
        m_waitingForFinalResult = true;
    }
}

void CSParameterUpdate::Succeed() {
    StopDownload();
    m_state = kIdle;
    m_succeeded = true;
    m_view.SetProgress(100);
    Show("Operation successful !", "Tessaly", MbIcon::None);
    if (AutoCloses()) EndProgram(kExitSuccess);
}

void CSParameterUpdate::Fail(const std::string& text, MbIcon icon) {
    StopDownload();
    FreeBuffer();
    m_state = kIdle;
    m_waitingForFirstBlock = false;
    m_watchdog.Stop();
    if (!text.empty()) Show(text, icon == MbIcon::Stop ? "Error" : "Tessaly", icon);
    if (IsUnattended()) EndProgram(kExitFailed);
}

void CSParameterUpdate::StopDownload() {
    m_waitingForFinalResult = false;
    m_window.KillTimer(kDownloadTimer);
    m_sender.Close();
    RemoveTempFile();
}

void CSParameterUpdate::Show(const std::string& text, const std::string& caption, MbIcon icon,
                             bool overConsole) {
    CMessageBox* box = overConsole && m_consoleBox ? m_consoleBox : m_ownBox;
    if (IsUnattended()) box = &g_streamBox;
    (box ? *box : GetMessageBox()).Show(text, caption, MbButtons::Ok, icon);
}

// ---- restore, timers, closing ----

bool CSParameterUpdate::Restore(const std::string& backupPath) {
    m_backupPath = backupPath;
    // The name begins with the sensor's product and serial, then '_': a
    // serial that merely begins like another one does not match.
    const std::string prefix = BackupPrefix() + "_";
    if (GetFileTitle(backupPath).compare(0, prefix.size(), prefix) != 0) {
        Show("Sensor Type/Serialnumbers don't match\r\nRestore cancelled", "Error", MbIcon::Stop);
        return false;
    }
    m_state = kIdle;
    return RecalculateAndDownload(true);
}

void CSParameterUpdate::OnTimer(int timerId) {
    if (timerId == kDownloadTimer) {
        SendPiece();
        return;
    }
    if (timerId == kWatchdogTimer && !m_watchdog.IsStopped() && m_watchdog.GetElapsed() > kWatchdogLimitMs) {
        m_watchdog.Stop();
        Show("No response during timeout period !", "Error", MbIcon::Stop, true);
        if (IsUnattended()) Fail(std::string());
    }
}

void CSParameterUpdate::OnDeviceChange(unsigned event, std::uintptr_t broadcast) {
    m_link.OnDeviceChange(event, broadcast);
    UpdateStartButton();
}

void CSParameterUpdate::EndProgram(std::intptr_t code) {
    if (m_endRequested || !m_console) return;
    m_endRequested = true;
    m_console->PostMessage(WM_TOOL_CLOSED, 1, code);
}

void CSParameterUpdate::Close() {
    if (m_endRequested || !m_console) return;
    m_endRequested = true;
    const bool autoClose = m_switches && m_switches->IsAutoClose();
    m_console->PostMessage(WM_TOOL_CLOSED, autoClose ? 1 : 0, m_succeeded ? kExitSuccess : kExitFailed);
}

void CSParameterUpdate::OnDestroy() {
    m_window.KillTimer(kWatchdogTimer);
    StopDownload();
    FreeBuffer();
    m_link.Exit(m_console);
}

void CSParameterUpdate::RemoveTempFile() {
    std::error_code ignored;
    std::filesystem::remove(TempFilePath(), ignored);
}

void CSParameterUpdate::FreeBuffer() {
    m_buffer.clear();
    m_buffer.shrink_to_fit();
}
