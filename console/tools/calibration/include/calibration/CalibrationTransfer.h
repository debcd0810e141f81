#pragma once
// The calibration data transfer without its window: reads the sensor's
// calibration data or its target descriptor into a file (SCPI queries
// answered by 'B' blocks) and writes a calibration data file into the sensor
// as a "CAL:DATA #" block, in pieces paced by a timer, with a watchdog. One
// transfer runs at a time.
//
// The window routes WM_USB_DATA to OnUsbData, timer ticks to OnTimer and
// WM_DEVICECHANGE to OnDeviceChange, all on its GUI thread.
#include <cstdint>
#include <string>
#include <vector>

#include "CmsTimer.h"
#include "IO_BLOCK.h"
#include "MessageBox.h"
#include "WindowMessages.h"
#include "transfer/BlockDownload.h"
#include "transfer/BlockReader.h"
#include "transfer/BlockTransfer.h"
#include "transfer/TransferLink.h"
#include "MachineSettings.h"

class CTransferView {
public:
    virtual ~CTransferView() = default;
    virtual void SetProgress(int percent) = 0;
    // Read, Write and Descriptor Read may start a transfer: false from the
    // start of one until it has ended.
    virtual void EnableTransferStarts(bool enable) = 0;
};

class CCalibrationTransfer {
public:
    static constexpr int kWatchdogTimer = 0;
    static constexpr int kSendTimer = 1;
    static constexpr unsigned kWatchdogTickMs = 500;
    static constexpr unsigned kSendTickMs = 100;
    static constexpr std::uint32_t kWatchdogLimitMs = 40000;
    static constexpr std::size_t kReceiveBufferSize = 65535;

    CCalibrationTransfer(CTransferLink& link, CMessageWindow& window, CTransferView& view);
    CCalibrationTransfer(const CCalibrationTransfer&) = delete;
    CCalibrationTransfer& operator=(const CCalibrationTransfer&) = delete;

    // own: boxes over the tool's window; console: over the console's.
    void SetBoxes(CMessageBox* own, CMessageBox* console);
    // The console's window: it gets the link's messages once this one closes.
    void SetMainDlg(CMessageWindow* console) { m_console = console; }
    // The code sent to unlock the service commands (default "8062"; the
    // console gives the machine's service access code).
    void SetServiceCode(const std::string& code) { m_serviceCode = code; }
    const std::string& GetServiceCode() const { return m_serviceCode; }

    // The window opens and closes.
    void OnInitDialog();
    void OnDestroy();

    // Each starts a transfer; refused (a message, nothing sent) while one runs.
    bool ReadCalibrationData(const std::string& path);
    bool ReadTargetDescriptor(const std::string& path);
    bool WriteCalibrationData(const std::string& path);

    void OnUsbData();
    void HandleBlocks(const std::vector<IO_BLOCK>& blocks);
    void OnTimer(int timerId);
    void OnDeviceChange(unsigned event, std::uintptr_t broadcast);
    // Writes the bytes the running read received into its file.
    bool SaveReceivedData();

    // Observation.
    bool IsRunning() const { return m_job != Job::None; }
    int GetResultCount() const { return m_resultCount; }
    std::int64_t GetReceived() const { return m_reader.GetReceived(); }
    bool IsCancelled() const { return m_reader.IsCancelled(); }
    bool IsSending() const { return m_download.IsRunning() && !m_download.IsComplete(); }
    std::uint64_t GetSent() const { return m_download.GetSent(); }
    bool IsWatchdogRunning() const { return !m_watchdog.IsStopped(); }
    bool HasReceiveBuffer() const { return m_reader.HasData(); }

private:
    enum class Job { None, CalibrationRead, DescriptorRead, Write };

    // False, after saying so, while a transfer runs.
    bool RefuseWhileRunning();
    void BeginJob(Job job, const std::string& savePath);
    void EndJob();
    // False ends the handling of this batch.
    bool HandleBinary(const IO_BLOCK& block);
    void HandleResult(const IO_BLOCK& block);
    void HandleReadResult(bool success, const std::string& text);
    void FinishRead(const std::string& resultText, bool calibrationData);
    void SendPiece();
    void Error(const std::string& text, bool overConsole = false);
    void Inform(const std::string& text);

    CTransferLink& m_link;
    CMessageWindow& m_window;
    CTransferView& m_view;
    CMessageWindow* m_console = nullptr;
    CMessageBox* m_ownBox = nullptr;
    CMessageBox* m_consoleBox = nullptr;
    std::string m_serviceCode = CMachineSettings::kDefaultServiceCode;

    Job m_job = Job::None;
    std::string m_savePath;
    int m_resultCount = 0;
    CmsTimer m_watchdog;
    // Lenient: a gap or a block beyond the buffer is reported with the result.
    CBlockReader m_reader;
    CBlockDownload m_download;
};
