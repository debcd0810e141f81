#pragma once
// The calibration data transfer without its window: reads the sensor's
// calibration data or its target descriptor into a file (SCPI queries
// answered by 'B' blocks) and writes a calibration data file into the sensor
// as a "CAL:DATA #" block, in pieces paced by a timer, with a watchdog.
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
#include "transfer/BlockTransfer.h"
#include "transfer/TransferLink.h"

class CTransferView {
public:
    virtual ~CTransferView() = default;
    virtual void SetProgress(int percent) = 0;
};

class CCalibrationTransfer {
public:
    static constexpr int kWatchdogTimer = 0;
    static constexpr int kSendTimer = 1;
    static constexpr unsigned kWatchdogTickMs = 500;
    static constexpr unsigned kSendTickMs = 100;
    static constexpr std::uint32_t kWatchdogLimitMs = 40000;
    static constexpr std::size_t kReceiveBufferSize = 65535;
    static constexpr std::size_t kHeadSize = 27;

    CCalibrationTransfer(CTransferLink& link, CMessageWindow& window, CTransferView& view);
    CCalibrationTransfer(const CCalibrationTransfer&) = delete;
    CCalibrationTransfer& operator=(const CCalibrationTransfer&) = delete;

    // own: boxes over the tool's window; console: over the console's.
    void SetBoxes(CMessageBox* own, CMessageBox* console);
    // The console's window: it gets the link's messages once this one closes.
    void SetMainDlg(CMessageWindow* console) { m_console = console; }
    // The code sent to unlock the service commands (default: the machine's
    // service access code).
    void SetServiceCode(const std::string& code) { m_serviceCode = code; }

    // The window opens and closes.
    void OnInitDialog();
    void OnDestroy();

    bool ReadCalibrationData(const std::string& path);
    bool ReadTargetDescriptor(const std::string& path);
    bool WriteCalibrationData(const std::string& path);

    void OnUsbData();
    void HandleBlocks(const std::vector<IO_BLOCK>& blocks);
    void OnTimer(int timerId);
    void OnDeviceChange(unsigned event, std::uintptr_t broadcast);
    bool SaveReceivedData();

    // Observation.
    int GetResultCount() const { return m_resultCount; }
    std::int64_t GetReceived() const { return m_received; }
    bool IsOverflow() const { return m_overflow; }
    bool IsCancelled() const { return m_cancelled; }
    bool IsSending() const { return m_sender.IsOpen(); }
    std::uint64_t GetSent() const { return m_sender.GetSent(); }
    bool IsWatchdogRunning() const { return !m_watchdog.IsStopped(); }
    bool HasReceiveBuffer() const { return !m_buffer.empty(); }

private:
    enum class Job { None, CalibrationRead, DescriptorRead, Write };

    void ClearTransferState();
    // False ends the handling of this batch.
    bool HandleBinary(const IO_BLOCK& block);
    void HandleResult(const IO_BLOCK& block);
    void FinishRead(const std::string& resultText, bool calibrationData);
    void SendPiece();
    void StopSending();
    void Error(const std::string& text, bool overConsole = false);
    void Inform(const std::string& text);
    void CancelRead(const std::string& text);
    void FreeBuffer();

    CTransferLink& m_link;
    CMessageWindow& m_window;
    CTransferView& m_view;
    CMessageWindow* m_console = nullptr;
    CMessageBox* m_ownBox = nullptr;
    CMessageBox* m_consoleBox = nullptr;
    std::string m_serviceCode;

    Job m_job = Job::None;
    std::string m_savePath;
    std::vector<std::uint8_t> m_buffer;  // zero-filled from the first block on; freed after saving
    CBlockPosition m_position;
    std::int64_t m_nextPosition = 0;
    std::int64_t m_received = 0;
    std::int64_t m_saveLength = 0;
    bool m_overflow = false;
    bool m_gap = false;
    bool m_headComplete = false;
    bool m_thirdPieceSeen = false;
    bool m_waitingForFirstBlock = false;
    bool m_cancelled = false;
    int m_resultCount = 0;
    CmsTimer m_watchdog;
    CPieceSender m_sender;
};
