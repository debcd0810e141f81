#pragma once
// The S-parameter update without its window: reads the sensor's calibration
// data into a backup file, has the calibration calculation library load it,
// recalculate its S-parameter device and store the result into a temporary
// file, and writes that file into the sensor as a "CAL:DATA #" block. A
// backup of the same sensor can be written back unchanged (restore). One
// transfer runs at a time.
//
// The window routes WM_USB_DATA to OnUsbData, its own messages to
// OnMessage, timer ticks to OnTimer and WM_DEVICECHANGE to OnDeviceChange,
// all on its GUI thread.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CCommandSwitches.h"
#include "CmsTimer.h"
#include "IO_BLOCK.h"
#include "MessageBox.h"
#include "RunMode.h"
#include "WindowMessages.h"
#include "transfer/BlockDownload.h"
#include "transfer/BlockReader.h"
#include "transfer/BlockTransfer.h"
#include "transfer/TransferLink.h"

// The four functions of the calibration calculation library, bound by name.
struct CMorvaneFunctions {
    int (*loadBuf)(const char* path, int* size);
    int (*recalSParaBuf)(const char* sParamPath, const char* uncertaintyPath, const char* calibrationLab,
                         const char* calibrationEngineer, float* lowerLimit, float* upperLimit,
                         int* activeByDefault, const char* mnemonic);
    int (*storeBuf)(const char* path, int size);
    int (*errorText)(int status, int length, char* buffer);

    // The library's own functions.
    static CMorvaneFunctions Library();
};

// What the user enters; the window's controls show these values.
struct SParameterInputs {
    bool keepCurrent = false;
    std::string sParamFile = "SampleSundrel.s2p";
    std::string uncertaintyFile = "SampleUncertainties.txt";
    std::string mnemonic;
    float lowerLimit = 0.0f;  // W
    float upperLimit = 0.0f;  // W
    bool activeByDefault = false;
    std::string calibrationLab = "user lab";
    std::string calibrationEngineer = "user";

    // What the settings file keeps of them: Default, MaxPower, MinPower,
    // CalLab and CalUser of section "UpdateSParam".
    static constexpr const char* kSection = "UpdateSParam";
    void LoadSettings();
    void StoreSettings() const;
};

class CSParameterView {
public:
    virtual ~CSParameterView() = default;
    virtual void SetProgress(int percent) = 0;
    // The controls into the inputs (false, after telling the user, when a
    // value is not accepted), and back.
    virtual bool ReadControls(SParameterInputs& inputs) = 0;
    virtual void FillControls(const SParameterInputs& inputs) = 0;
    virtual void EnableStart(bool enable) = 0;
    // Restore may start a transfer: false while one runs.
    virtual void EnableRestore(bool enable) = 0;
};

class CSParameterUpdate {
public:
    enum State { kIdle = 0, kReadingBackup = 1, kDownloading = 2 };
    static constexpr int kWatchdogTimer = 0;
    static constexpr int kDownloadTimer = 1;
    static constexpr unsigned kWatchdogTickMs = 1000;
    static constexpr unsigned kPieceTickMs = 100;
    static constexpr unsigned kFinalResultMs = 80000;
    static constexpr std::uint32_t kWatchdogLimitMs = 120000;
    static constexpr unsigned WM_SPARAM_DOWNLOAD = WM_USER_BASE + 109;
    // The largest calibration data buffer a sensor holds.
    static constexpr std::int64_t kMaxBufferLength = kMaxCalibrationDataLength;
    static constexpr const char* kTempFileName = "$temp.bin";
    static constexpr std::intptr_t kExitSuccess = 0;
    static constexpr std::intptr_t kExitFailed = 1;

    CSParameterUpdate(CTransferLink& link, CMessageWindow& window, CSParameterView& view);
    CSParameterUpdate(const CSParameterUpdate&) = delete;
    CSParameterUpdate& operator=(const CSParameterUpdate&) = delete;
    ~CSParameterUpdate();

    // Set before OnInitDialog.
    void SetMainDlg(CMessageWindow* console) { m_console = console; }
    // S-PARAMETER=<file> and its values fill the inputs, started at once
    // unless QUERY is given.
    void SetCommandLine(const CCommandSwitches* switches) { m_switches = switches; }
    // Who watches: where the messages go and when the program ends.
    void SetRun(const CRunContext& run) { m_runContext = run; }
    void SetBoxes(CMessageBox* own, CMessageBox* console);
    // Over the update's window whatever the run's sink is: an unattended run
    // with a window shows its failure there too.
    void SetWindowBox(CMessageBox* box) { m_windowBox = box; }
    void SetMorvane(const CMorvaneFunctions& functions) { m_morvane = functions; }
    // Where backups go (asked at each start) and where "$temp.bin" is made.
    void SetBackupFolder(std::function<std::string()> folder) { m_backupFolder = std::move(folder); }
    void SetTempFolder(const std::string& folder) { m_tempFolder = folder; }
    // The check of the Touchstone and uncertainty files before the sensor is
    // asked for anything: the refusal naming the file, else empty. The
    // files are read as the calculation library reads them unless set.
    using FileCheck = std::function<std::string(const SParameterInputs&)>;
    void SetFileCheck(FileCheck check) { m_fileCheck = std::move(check); }
    static std::string CheckFiles(const SParameterInputs& inputs);
    SParameterInputs& Inputs() { return m_inputs; }

    // The window opens: link, timer, the switches (which may start at once).
    void OnInitDialog();
    // Checks the inputs, names the backup and asks for the calibration data;
    // refused while a transfer runs.
    bool Start();
    bool RecalculateAndDownload(bool restore);
    // Writes the chosen backup back, when it belongs to the current sensor;
    // refused while a transfer runs.
    bool Restore(const std::string& backupPath);
    // Start is possible: keep current, or a sensor and a Touchstone file.
    bool IsStartEnabled() const;
    // Start and Restore: enabled when possible and no transfer runs.
    void UpdateStartButton();

    void OnUsbData();
    void HandleBlocks(const std::vector<IO_BLOCK>& blocks);
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void OnTimer(int timerId);
    void OnDeviceChange(unsigned event, std::uintptr_t broadcast);
    // OK, Cancel, Escape and the close box: tells the console.
    void Close();
    void OnDestroy();

    // The file name without folder and extension.
    static std::string GetFileTitle(const std::string& path);
    // The message when the limits are not usable, else empty.
    static std::string CheckLimits(float lower, float upper);
    // A power limit as typed or given: the message that refuses it, else
    // empty with the limit set. Accepted: one number from 0 to kMaxLimit W.
    static constexpr double kMaxLimit = 100000.0;
    static constexpr const char* kLimitRangeText = "Please enter a number between 0 and 100000.";
    static std::string ReadLimit(const std::string& text, float& limit);
    // A power limit: the whole text (blanks around it aside) is one finite
    // decimal number, '.' or ',' its separator.
    static bool ParseLimit(const std::string& text, double& value);
    // A device string as a part of a file name: no folder separators or
    // control characters.
    static std::string FileNamePart(const std::string& text);
    // "<product>_<serial>" of the current sensor, as backup names begin.
    std::string BackupPrefix() const;
    std::string TempFilePath() const;

    // Observation.
    State GetState() const { return m_state; }
    bool IsRunning() const { return m_state != kIdle; }
    const std::string& GetBackupPath() const { return m_backupPath; }
    bool IsWaitingForFinalResult() const { return m_waitingForFinalResult; }
    bool IsUnattended() const { return m_runContext.IsUnattended(); }
    // The program was told to end.
    bool IsEndRequested() const { return m_endRequested; }
    std::uint64_t GetSent() const { return m_download.GetSent(); }

private:
    void SetState(State state);
    // The switch's value as a power limit; else the message that refuses it.
    static std::string ReadLimitSwitch(const char* name, const std::string& text, float& limit);
    // The message when the mnemonic does not fit into a data set, else empty.
    std::string CheckMnemonic() const;
    // The mnemonic as the backup's data set stores the device of that name.
    std::string StoredMnemonic(const std::string& mnemonic) const;
    // The refusal of a backup to restore, naming it (it must fit a sensor,
    // load, and name no other sensor's serial), else empty with its bytes
    // in `data`.
    std::string CheckBackup(const std::string& path, std::vector<std::uint8_t>& data) const;
    // The message of a failed calculation library step.
    std::string MorvaneText(int status, const std::string& file) const;
    bool HandleBinary(const IO_BLOCK& block);
    void HandleResult(const IO_BLOCK& block);
    bool SaveBackup();
    void CancelRead(const std::string& text);
    void SendPiece();
    void Succeed();
    // Ends the running step; the message (when not empty) is shown first.
    void Fail(const std::string& text, MbIcon icon = MbIcon::Stop, bool overConsole = false);
    // Shows the text; an unattended run writes it to standard error when it
    // reports a failure (and shows it over its window, where it has one),
    // else to standard output.
    void Show(const std::string& text, const std::string& caption, MbIcon icon, bool failure,
              bool overConsole = false);
    void EndProgram(std::intptr_t code);
    void StopDownload();
    void RemoveTempFile();

    CTransferLink& m_link;
    CMessageWindow& m_window;
    CSParameterView& m_view;
    CMessageWindow* m_console = nullptr;
    const CCommandSwitches* m_switches = nullptr;
    CRunContext m_runContext;
    CMessageBox* m_ownBox = nullptr;
    CMessageBox* m_consoleBox = nullptr;
    CMessageBox* m_windowBox = nullptr;
    CMorvaneFunctions m_morvane;
    std::function<std::string()> m_backupFolder;
    std::string m_tempFolder;
    FileCheck m_fileCheck = &CSParameterUpdate::CheckFiles;
    SParameterInputs m_inputs;

    State m_state = kIdle;
    std::string m_backupPath;
    bool m_backupSaved = false;
    bool m_waitingForFinalResult = false;
    int m_progressBase = 0;
    CmsTimer m_watchdog;
    // Strict: the backup is read whole or not at all.
    CBlockReader m_reader;
    CBlockDownload m_download;
    bool m_succeeded = false;
    bool m_endRequested = false;
};
