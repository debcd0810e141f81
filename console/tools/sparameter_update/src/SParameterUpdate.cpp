/*
 * Reads a sensor's calibration data into a backup file, has the calculation library recalculate
 * its S-parameter device, and writes the result back into the sensor. Start sends "cal:data?" and
 * goes to kReadingBackup. HandleBinary feeds 'B' blocks to m_reader and SaveBackup writes the .bak
 * file. The sensor's 'R' result posts WM_SPARAM_DOWNLOAD, whose handler calls
 * RecalculateAndDownload. That call builds "$temp.bin", either from the library or from a checked
 * backup, and enters kDownloading, where each download tick sends one piece. Succeed and Fail both
 * stop the download, delete the temporary file and return to kIdle. The watchdog restarts on each
 * sign of progress and fails the step after 120 s of silence.
 */
#include "sparameter_update/SParameterUpdate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "CFormat.h"
#include "CIniFile.h"
#include "CZulFormat.h"
#include "SParameterChecks.h"
#include "morvane/Morvane.h"
#include "quorra/Quorra.h"
#include "suite/FileIO.h"

namespace {

// Statuses of the calculation library that concern a file as a whole.
constexpr int kFileNotRead = 1;
// Statuses for which MorvaneText adds the file's name to the library's text.
constexpr int kFileNotWritten = 2;

// The answer's length comes from its head and may not exceed kMaxBufferLength. A gap between
// blocks cancels the read, with "Download cancelled" as its text.
BlockReadPolicy ReadPolicy() {
    BlockReadPolicy policy;
    policy.length = BlockReadPolicy::Length::FromHead;
    policy.maxLength = CSParameterUpdate::kMaxBufferLength;
    policy.cancelAtGap = true;
    policy.cancelLine = "Download cancelled";
    return policy;
}

// The library receives null rather than an empty string for an input that was not given.
const char* TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The stamp has the form YYYYMMDD_HHMMSS, 15 characters, so the 32-byte buffer holds it with room
// to spare.
std::string LocalTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    return text;
}

}  // namespace

// A key missing from the settings file leaves the input at the default passed here. The file names
// and the mnemonic are not kept.
void SParameterInputs::LoadSettings() {
    activeByDefault = IniReadInt(kSection, "Default", 0) != 0;
    upperLimit = static_cast<float>(IniReadDouble(kSection, "MaxPower", 0.0));
    lowerLimit = static_cast<float>(IniReadDouble(kSection, "MinPower", 0.0));
    calibrationLab = IniReadString(kSection, "CalLab", "user lab");
    calibrationEngineer = IniReadString(kSection, "CalUser", "user");
}

void SParameterInputs::StoreSettings() const {
    IniWriteInt(kSection, "Default", activeByDefault ? 1 : 0);
    IniWriteDouble(kSection, "MaxPower", upperLimit);
    IniWriteDouble(kSection, "MinPower", lowerLimit);
    IniWriteString(kSection, "CalLab", calibrationLab);
    IniWriteString(kSection, "CalUser", calibrationEngineer);
}

// The function pointers are bound to the linked library's entry points; tests or callers can
// replace them through SetMorvane.
CMorvaneFunctions CMorvaneFunctions::Library() {
    return {&MorvaneDLL_load_buf, &MorvaneDLL_recal_s_para_buf, &MorvaneDLL_store_buf,
            &MorvaneDLL_error_text};
}

CSParameterUpdate::CSParameterUpdate(CTransferLink& link, CMessageWindow& window, CSParameterView& view)
    : m_link(link),
      m_window(window),
      m_view(view),
      m_morvane(CMorvaneFunctions::Library()),
      m_reader(link, ReadPolicy()),
      m_download(link) {
    // Stopped so that OnTimer's watchdog check stays idle until a transfer starts it.
    m_watchdog.Stop();
}

// A download still running when the object goes is stopped, so its link is not used afterwards.
CSParameterUpdate::~CSParameterUpdate() { m_download.Stop(); }

void CSParameterUpdate::SetBoxes(CMessageBox* own, CMessageBox* console) {
    m_ownBox = own;
    m_consoleBox = console;
}

// ---- opening ----

void CSParameterUpdate::OnInitDialog() {
    // Nobody is there to choose a sensor in an unattended run.
    const bool unattended = IsUnattended();
    // Answers the number of sensors found; only an unattended run checks it below.
    const int sensors = m_link.Initialize(&m_window, !unattended);
    // The watchdog tick runs for the window's whole life; OnTimer compares it against m_watchdog,
    // which only a running step starts.
    m_window.SetTimer(kWatchdogTimer, kWatchdogTickMs);
    m_watchdog.Stop();
    bool start = false;
    std::string refusal;
    if (m_switches && m_switches->HasSParamFile()) {
        m_inputs.sParamFile = m_switches->GetSParamFile();
        m_inputs.uncertaintyFile = m_switches->GetSUncertaintiesFile();
        m_inputs.activeByDefault = m_switches->IsSOn();
        refusal = ReadLimitSwitch("MINP", m_switches->GetMinP(), m_inputs.lowerLimit);
        // MAXP is read only when MINP was accepted, so the first refusal is the one reported.
        if (refusal.empty()) refusal = ReadLimitSwitch("MAXP", m_switches->GetMaxP(), m_inputs.upperLimit);
        m_inputs.mnemonic =
            m_switches->IsMnemonic() ? m_switches->GetMnemonicValue() : GetFileTitle(m_inputs.sParamFile);
        start = !m_switches->IsQuery();
    } else {
        m_inputs.mnemonic = GetFileTitle(m_inputs.sParamFile);
    }
    // The controls show the switches' values even when one of them is refused just below.
    m_view.FillControls(m_inputs);
    UpdateStartButton();
    m_backupPath = m_link.GetSerial();
    if (!refusal.empty()) {
        // An unattended run without a window ends here with kExitFailed through Fail.
        Fail(refusal);
        return;
    }
    if (!start) return;
    // A run without a chooser must not guess: zero sensors or two or more both refuse the start.
    if (unattended && sensors != 1) {
        Fail("Exactly one sensor must be attached for an unattended update.");
        return;
    }
    Start();
}

bool CSParameterUpdate::IsStartEnabled() const {
    // With keepCurrent no file is needed; otherwise both a current sensor serial and a Touchstone
    // file name must be present.
    return m_inputs.keepCurrent || (!m_link.GetSerial().empty() && !m_inputs.sParamFile.empty());
}

void CSParameterUpdate::UpdateStartButton() {
    // Nothing new starts once the program is about to end.
    const bool ready = !IsRunning() && !m_endRequested;
    m_view.EnableStart(ready && IsStartEnabled());
    m_view.EnableRestore(ready);
}

void CSParameterUpdate::SetState(State state) {
    m_state = state;
    // Only a backup read takes 'B' blocks.
    if (state != kReadingBackup) m_reader.Close();
    UpdateStartButton();
}

// The extension is cut only in the last path part: "dir.x/file" gives "file" and "a/b.c.s2p" gives
// "b.c".
std::string CSParameterUpdate::GetFileTitle(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

std::string CSParameterUpdate::CheckLimits(float lower, float upper) {
    // Written as !(lower < upper) so that NaN limits are refused too. Lower 0 with upper 0 fails
    // both the order and the zero rule, and an upper below 1e-9 counts as zero.
    if (!(lower < upper) || std::fabs(upper) < 1e-9 || lower < 0 || upper < 0)
        return "Please check the Nominal Power Limits:\n\n- 'Upper' must be greater than 'Lower'\n- 'Upper' "
               "cannot be zero\n- 'Upper' and 'Lower' cannot be less than zero";
    return "";
}

bool CSParameterUpdate::ParseLimit(const std::string& text, double& value) {
    // Only spaces and tabs are trimmed; a text of nothing else is refused.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    std::string number = text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // Decimal digits only: no "nan", "inf" or hexadecimal number.
    if (number.find_first_not_of("0123456789+-.,eE") != std::string::npos) return false;
    // Comma and dot are the same separator, so "1,5" reads as 1.5 and "1,000" as 1.0, not a
    // thousand.
    std::replace(number.begin(), number.end(), ',', '.');
    const char* end = nullptr;
    const double parsed = StrToDoubleC(number.c_str(), &end);
    // Any text the conversion does not consume whole, or any infinite result, is refused.
    if (end != number.c_str() + number.size() || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

std::string CSParameterUpdate::ReadLimit(const std::string& text, float& limit) {
    double value = 0.0;
    // The range 0..kMaxLimit is inclusive. On refusal `limit` is left as it was.
    if (!ParseLimit(text, value) || !(value >= 0.0 && value <= kMaxLimit)) return kLimitRangeText;
    limit = static_cast<float>(value);
    return std::string();
}

// An empty switch gives 0 without a check. A non-number gives e.g. "MINP=abc is not a number", and
// 200000 gives "MAXP=200000: Please enter a number between 0 and 100000.".
std::string CSParameterUpdate::ReadLimitSwitch(const char* name, const std::string& text, float& limit) {
    double value = 0.0;
    // A switch that is not given means a limit of 0.
    if (text.empty()) {
        limit = 0.0f;
        return std::string();
    }
    if (!ParseLimit(text, value)) return std::string(name) + "=" + text + " is not a number";
    const std::string refusal = ReadLimit(text, limit);
    // Nobody sees a field: the switch is named.
    return refusal.empty() ? refusal : std::string(name) + "=" + text + ": " + refusal;
}

std::string CSParameterUpdate::CheckMnemonic() const {
    // A data set keeps the first bytes of a longer mnemonic: the device would
    // not be found by its name again, and each run would add one.
    const std::string mnemonic =
        m_inputs.mnemonic.empty() ? GetFileTitle(m_inputs.sParamFile) : m_inputs.mnemonic;
    const auto limit = static_cast<std::size_t>(CQuorra::maxMnemonicLength);
    // The limit counts bytes, so a UTF-8 character of two bytes uses two of them.
    if (mnemonic.size() > limit)
        return "The mnemonic \"" + mnemonic + "\" is longer than the " + std::to_string(limit) +
               " bytes a calibration data set holds.";
    // A data set drops what it cannot store: the device would get another
    // name than the one asked for.
    const std::string character = sparameter_checks::FirstCharacterOutsideLatin1(mnemonic);
    if (!character.empty())
        return "The mnemonic \"" + mnemonic + "\" holds the character \"" + character +
               "\", which a calibration data set cannot store (it keeps Latin-1 characters only).";
    return std::string();
}

std::string CSParameterUpdate::CheckFiles(const SParameterInputs& inputs) {
    std::string refusal = sparameter_checks::CheckDeviceFile('s', inputs.sParamFile);
    // The uncertainty file is optional; the Touchstone file's refusal, when there is one, is the
    // one reported.
    if (refusal.empty() && !inputs.uncertaintyFile.empty())
        refusal = sparameter_checks::CheckDeviceFile('u', inputs.uncertaintyFile);
    return refusal;
}

// The backup this run saved is loaded again to find the device's stored spelling. An empty
// mnemonic or any read or load failure answers the mnemonic unchanged.
std::string CSParameterUpdate::StoredMnemonic(const std::string& mnemonic) const {
    std::vector<std::uint8_t> backup;
    CQuorra set;
    if (mnemonic.empty() || !suite::ReadWholeFile(m_backupPath.c_str(), backup) ||
        sparameter_checks::LoadDataSet(backup.data(), backup.size(), set) != 0)
        return mnemonic;  // the calculation library reports what is wrong with the backup
    return sparameter_checks::StoredMnemonic(set, mnemonic);
}

std::string CSParameterUpdate::FileNamePart(const std::string& text) {
    std::string part = text;
    for (char& c : part)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
    return part;
}

std::string CSParameterUpdate::BackupPrefix() const {
    // E.g. product "X" and serial "123" give "X_123"; Restore matches backup names against this
    // prefix.
    return FileNamePart(m_link.GetProduct()) + "_" + FileNamePart(m_link.GetSerial());
}

std::string CSParameterUpdate::TempFilePath() const {
    return (std::filesystem::path(m_tempFolder) / kTempFileName).string();
}

// ---- reading the backup ----

bool CSParameterUpdate::Start() {
    // Once EndProgram or Close has run, no new transfer starts.
    if (m_endRequested) return false;
    if (IsRunning()) {
        // Its command would reach the sensor amid the running transfer.
        Show(kTransferRunningText, "Error", MbIcon::Stop, true);
        return false;
    }
    if (!m_view.ReadControls(m_inputs)) {
        if (IsUnattended()) Fail(std::string());  // the view has said why
        return false;
    }
    // keepCurrent passes no files, limits or mnemonic to the library, so none of them is checked.
    if (!m_inputs.keepCurrent) {
        const std::string message = CheckLimits(m_inputs.lowerLimit, m_inputs.upperLimit);
        if (!message.empty()) {
            Fail(message, MbIcon::None);
            return false;
        }
        std::string refusal = CheckMnemonic();
        // A file that cannot be used must not leave a backup behind.
        if (refusal.empty() && m_fileCheck) refusal = m_fileCheck(m_inputs);
        if (!refusal.empty()) {
            Fail(refusal);
            return false;
        }
    }
    // Without a folder provider the backup goes to the working folder.
    const std::string folder = m_backupFolder ? m_backupFolder() : std::string(".");
    // E.g. "X_123_<stamp>.bak"; the leading "X_123_" is what Restore requires of a backup name.
    m_backupPath =
        (std::filesystem::path(folder) / (BackupPrefix() + "_" + LocalTimeStamp() + ".bak")).string();
    m_waitingForFinalResult = false;
    // Cleared so a result arriving before the whole backup reports "Block(s) missing".
    m_backupSaved = false;
    SetState(kReadingBackup);
    m_reader.Open();
    // A silent sensor must not leave the read waiting for ever.
    m_watchdog.Start();
    // A command that cannot be sent ends the step at once; Fail stops the watchdog started just
    // above.
    if (!m_link.SendCommand("cal:data?")) {
        Fail("The calibration data could not be requested from the sensor.");
        return false;
    }
    return true;
}

// Each batch of blocks the link has collected is handled in arrival order.
void CSParameterUpdate::OnUsbData() { HandleBlocks(m_link.TakeBlocks()); }

void CSParameterUpdate::HandleBlocks(const std::vector<IO_BLOCK>& blocks) {
    for (const IO_BLOCK& block : blocks) {
        switch (block.Type()) {
        case 'B':
            // After a cancel or a failed save the rest of the batch, the sensor's result among it,
            // is not looked at.
            if (!HandleBinary(block)) return;  // the rest of this batch is dropped
            break;
        case 'R':
            HandleResult(block);
            break;
        case 'z':
            // The 'z' blocks carry a percentage in their second byte, capped at 100; they are
            // ignored outside a download.
            if (m_state == kDownloading) m_view.SetProgress(std::min<int>(block.bytes[1], 100));
            break;
        default:
            break;
        }
    }
}

bool CSParameterUpdate::HandleBinary(const IO_BLOCK& block) {
    switch (m_reader.Take(block)) {
    case CBlockReader::Step::Ignored:
        return true;
    case CBlockReader::Step::Cancelled:
        // A cancel without a text ends the batch without a message or a state change.
        if (!m_reader.GetCancelText().empty()) CancelRead(m_reader.GetCancelText());
        return false;
    case CBlockReader::Step::Complete:
        // The whole backup is the first quarter of the progress.
        m_view.SetProgress(25);
        return SaveBackup();
    case CBlockReader::Step::Taken:
        break;
    }
    m_watchdog.Start();
    const std::int64_t length = m_reader.GetLength();
    // The read fills 0..25 %: 500 of 1000 bytes shows 12.
    m_view.SetProgress(length > 0 ? static_cast<int>(m_reader.GetReceived() * 25 / length) : 0);
    return true;
}

bool CSParameterUpdate::SaveBackup() {
    std::string error;
    std::error_code ignored;
    // Creating the folder may fail silently; the write below then reports the error.
    std::filesystem::create_directories(std::filesystem::path(m_backupPath).parent_path(), ignored);
    const bool saved = WriteWholeFile(m_backupPath, m_reader.GetData(),
                                      static_cast<std::size_t>(m_reader.GetReceived()), error);
    // The answer is complete: a block that comes now is no part of it.
    m_reader.Close();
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
    m_view.SetProgress(0);
    Fail(text);
}

// ---- results ----

void CSParameterUpdate::HandleResult(const IO_BLOCK& block) {
    // A result block's text is what Fail shows when the sensor refused.
    std::string text;
    const bool success = CZulFormat::GetResultText(block, text);
    if (m_state == kDownloading) {
        // Intermediate results during a download are skipped; only the one the download takes as
        // final ends it.
        if (!m_download.IsFinalResult(success)) return;
        m_watchdog.Stop();
        if (success)
            Succeed();
        else
            Fail(text);
        return;
    }
    m_watchdog.Stop();
    // A refusal fails the step even when no step waits for it.
    if (!success) {
        Fail(text);
        return;
    }
    if (m_state != kReadingBackup) return;
    // The sensor answered before any data arrived, so it did not take the command.
    if (m_reader.IsWaitingForFirstBlock()) {
        Fail("Command not accepted");
    } else if (!m_backupSaved) {
        // The read stopped short of its length.
        Fail("Block(s) missing");
    } else {
        // Posted, not called, so the recalculation runs after this batch is handled; OnMessage
        // checks the state again, so a failure in between cancels it.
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
    std::string stepFile;  // the file the failing step concerns
    if (!restore) {
        const SParameterInputs& in = m_inputs;
        float lower = in.lowerLimit, upper = in.upperLimit;
        int active = in.activeByDefault ? 1 : 0;
        int size = 0;
        stepFile = m_backupPath;
        // loadBuf answers the buffer's size, which storeBuf then writes.
        status = m_morvane.loadBuf(TextOrNull(m_backupPath), &size);
        if (status == 0) {
            stepFile = in.sParamFile;
            // When the uncertainty file given is not a regular file, a failing recalculation is
            // reported against it rather than the Touchstone file.
            if (!in.uncertaintyFile.empty() && !suite::CheckRegularFile(in.uncertaintyFile.c_str()))
                stepFile = in.uncertaintyFile;
            if (in.keepCurrent)
                status = m_morvane.recalSParaBuf(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                 &active, nullptr);
            else
                status =
                    m_morvane.recalSParaBuf(TextOrNull(in.sParamFile), TextOrNull(in.uncertaintyFile),
                                            TextOrNull(in.calibrationLab), TextOrNull(in.calibrationEngineer),
                                            &lower, &upper, &active, TextOrNull(StoredMnemonic(in.mnemonic)));
        }
        if (status == 0) {
            stepFile = temp;
            status = m_morvane.storeBuf(temp.c_str(), size);
        }
    } else {
        // Only a backup that loads and belongs to this sensor is written
        // back, and exactly the bytes that were checked.
        std::vector<std::uint8_t> backup;
        const std::string refusal = CheckBackup(m_backupPath, backup);
        if (!refusal.empty()) {
            Fail(refusal + "\r\nRestore cancelled");
            return false;
        }
        std::string error;
        // The bytes that passed CheckBackup are written, so the file cannot change between the
        // check and the download.
        if (!WriteWholeFile(temp, backup.data(), backup.size(), error)) {
            Fail(error);
            return false;
        }
    }
    if (status != 0) {
        // Every library step's failure lands here with the file of the step that failed.
        Fail(MorvaneText(status, stepFile), MbIcon::None);
        return false;
    }
    m_watchdog.Start();
    // An update already used 25 % for the backup read; a restore starts its progress from 0. Both
    // end the download at 50 %.
    m_progressBase = restore ? 0 : 25;
    m_succeeded = false;
    // The state changes before the download starts, so the reader is closed and a failing Start is
    // reported from kDownloading.
    SetState(kDownloading);
    std::string error;
    if (!m_download.Start(temp, error)) {
        Fail(error);
        return false;
    }
    // Each tick of this timer sends one piece through SendPiece.
    m_window.SetTimer(kDownloadTimer, kPieceTickMs);
    return true;
}

std::string CSParameterUpdate::MorvaneText(int status, const std::string& file) const {
    // The first call answers the text's length and the second fills the buffer. The buffer holds
    // at least two bytes of zeros, so a length of 0 or less still yields a terminated string.
    const int length = m_morvane.errorText(status, 0, nullptr);
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)) + 1, '\0');
    m_morvane.errorText(status, length, text.data());
    // "The file could not be read." says which file.
    if ((status == kFileNotRead || status == kFileNotWritten) && !file.empty())
        return FileErrorText(file, text.data());
    return text.data();
}

// CheckBackup refuses a file that cannot be read, that does not load, or that names a serial other
// than the current sensor's. The checked bytes are left in `data`.
std::string CSParameterUpdate::CheckBackup(const std::string& path, std::vector<std::uint8_t>& data) const {
    std::string error;
    if (!CBlockDownload::ReadFile(path, data, error)) return error;
    CQuorra set;
    const int status = sparameter_checks::LoadDataSet(data.data(), data.size(), set);
    if (status != 0)
        return FileErrorText(path, "The backup does not load (error " + std::to_string(status) +
                                       "): " + MorvaneText(status, std::string()));
    // A data set names its sensor by type, which the USB product string need
    // not spell alike, and it may name no serial at all: only a serial that
    // it names must be this sensor's.
    if (!set.GetSerialNumber().empty() && set.GetSerialNumber() != m_link.GetSerial())
        return FileErrorText(path, "The backup holds the data set of " + set.GetSensorName() + " " +
                                       set.GetSerialNumber() + ", not of this sensor (" +
                                       m_link.GetProduct() + " " + m_link.GetSerial() + ").");
    return std::string();
}

void CSParameterUpdate::SendPiece() {
    // The timer fired while the final result was awaited, so kFinalResultMs (80 s) passed without
    // an answer.
    if (m_waitingForFinalResult) {
        m_waitingForFinalResult = false;
        m_window.KillTimer(kDownloadTimer);
        Fail("Operation failed!");
        return;
    }
    if (!m_download.IsRunning()) {
        m_window.KillTimer(kDownloadTimer);
        return;
    }
    std::string error;
    // A negative count is an error and 0 means nothing was sent this tick. A positive count is
    // progress and restarts the watchdog.
    const long n = m_download.SendNextPiece(error);
    if (n < 0) {
        Fail(error);
        return;
    }
    if (n > 0) {
        const std::uint64_t size = m_download.GetSize();
        // E.g. base 25 with 500 of 1000 bytes sent gives 25 + 25 * 500 / 1000 = 37; with base 0 it
        // gives 25. An empty file shows 100.
        const int percent =
            size == 0
                ? 100
                : m_progressBase + static_cast<int>((50 - m_progressBase) * m_download.GetSent() / size);
        m_view.SetProgress(percent);
        m_watchdog.Start();
    }
    if (m_download.IsComplete()) {
        // Everything announced is sent, also when the size is a multiple of
        // the piece size: the sensor now has its time to answer.
        RemoveTempFile();
        m_window.KillTimer(kDownloadTimer);
        // The piece timer is rearmed as the answer's deadline.
        m_window.SetTimer(kDownloadTimer, kFinalResultMs);
        m_waitingForFinalResult = true;
    }
}

void CSParameterUpdate::Succeed() {
    StopDownload();
    SetState(kIdle);
    m_succeeded = true;
    m_view.SetProgress(100);
    // Unattended, this goes to standard output; otherwise it shows a box.
    Show("Operation successful !", "Tessaly", MbIcon::None, false);
    // A run that ends after success exits with kExitSuccess; otherwise the window is left ready
    // for another transfer.
    if (m_runContext.endAfterSuccess)
        EndProgram(kExitSuccess);
    else
        m_view.SetProgress(0);  // ready for the next sensor
}

void CSParameterUpdate::Fail(const std::string& text, MbIcon icon, bool overConsole) {
    // The download is stopped first, so no piece is sent while the message box is open.
    StopDownload();
    SetState(kIdle);
    m_watchdog.Stop();
    // An empty text fails without a message, as when the view has already told the user.
    if (!text.empty()) Show(text, icon == MbIcon::Stop ? "Error" : "Tessaly", icon, true, overConsole);
    m_view.SetProgress(0);
    // Without a window nobody reads the failure: the program ends. With one,
    // the failure's box shows and the window stays until it is closed.
    if (m_runContext.mode == RunMode::UnattendedWithoutWindow) EndProgram(kExitFailed);
}

void CSParameterUpdate::StopDownload() {
    // The flag is cleared before the timer is killed, so a later tick cannot read it as a missed
    // final result.
    m_waitingForFinalResult = false;
    m_window.KillTimer(kDownloadTimer);
    m_download.Stop();
    RemoveTempFile();
}

void CSParameterUpdate::Show(const std::string& text, const std::string& caption, MbIcon icon, bool failure,
                             bool overConsole) {
    if (m_runContext.IsUnattended()) {
        // Nobody may be there to press OK.
        std::FILE* stream = failure ? stderr : stdout;
        std::fprintf(stream, "%s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stream);
        // An unattended run that has a window also shows its failure there, through m_windowBox.
        if (failure && m_runContext.HasWindow() && m_windowBox)
            m_windowBox->Show(text, caption, MbButtons::Ok, icon);
        return;
    }
    // overConsole uses the console's box when one was set. Without any box, the global message box
    // is used.
    CMessageBox* box = overConsole && m_consoleBox ? m_consoleBox : m_ownBox;
    (box ? *box : GetMessageBox()).Show(text, caption, MbButtons::Ok, icon);
}

// ---- restore, timers, closing ----

bool CSParameterUpdate::Restore(const std::string& backupPath) {
    if (m_endRequested) return false;
    if (IsRunning()) {
        Show(kTransferRunningText, "Error", MbIcon::Stop, true);
        return false;
    }
    // The chosen path replaces the last backup's, so CheckBackup reads it.
    m_backupPath = backupPath;
    // The name begins with the sensor's product and serial, then '_': a
    // serial that merely begins like another one does not match.
    const std::string prefix = BackupPrefix() + "_";
    // The whole prefix up to its '_' must match: for serial "12" a backup "X_123_..." does not
    // match "X_12_".
    if (GetFileTitle(backupPath).compare(0, prefix.size(), prefix) != 0) {
        Show(FileErrorText(backupPath, "Sensor Type/Serialnumbers don't match") + "\r\nRestore cancelled",
             "Error", MbIcon::Stop, true);
        return false;
    }
    // A restore goes directly to the download step without reading a new backup first.
    return RecalculateAndDownload(true);
}

void CSParameterUpdate::OnTimer(int timerId) {
    if (timerId == kDownloadTimer) {
        SendPiece();
        return;
    }
    // Checked on every one-second watchdog tick; silence is measured only while m_watchdog runs.
    if (timerId == kWatchdogTimer && !m_watchdog.IsStopped() && m_watchdog.GetElapsed() > kWatchdogLimitMs) {
        // The transfer is over: the window is ready for the next one.
        Fail("No response during timeout period !", MbIcon::Stop, true);
    }
}

void CSParameterUpdate::OnDeviceChange(unsigned event, std::uintptr_t broadcast) {
    m_link.OnDeviceChange(event, broadcast);
    // A sensor that comes or goes changes whether Start is possible.
    UpdateStartButton();
}

void CSParameterUpdate::EndProgram(std::intptr_t code) {
    // Only the first request reaches the run context; later ones change nothing.
    if (m_endRequested) return;
    m_endRequested = true;
    UpdateStartButton();
    m_runContext.EndProgram(static_cast<int>(code));
}

void CSParameterUpdate::Close() {
    // The exit code reports whether the last transfer succeeded.
    const std::intptr_t code = m_succeeded ? kExitSuccess : kExitFailed;
    if (m_runContext.endWithTool) {
        EndProgram(code);
    } else if (!m_endRequested && m_console) {
        m_endRequested = true;
        m_console->PostMessage(WM_TOOL_CLOSED, 0, code);
    }
}

void CSParameterUpdate::OnDestroy() {
    m_window.KillTimer(kWatchdogTimer);
    StopDownload();
    m_reader.Close();
    // The state is set directly rather than through SetState, so the view's buttons are not
    // updated.
    m_state = kIdle;
    // The link is left last, after the timers and the transfer that use it have stopped.
    m_link.Exit(m_console);
}

void CSParameterUpdate::RemoveTempFile() {
    std::error_code ignored;
    // Errors are ignored, so a missing file is no failure.
    std::filesystem::remove(TempFilePath(), ignored);
}
