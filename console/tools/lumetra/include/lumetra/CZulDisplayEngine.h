#pragma once
// The measurement display's dialogue with the sensor, without a window:
// the timer-driven state machine from reset through information and
// configuration to the trigger loop, the reply blocks read on the link's
// reader thread, supervision, device changes and the user actions that
// talk to the sensor.
//
// The window owns the engine. It routes its timers (ids 1 to 5) to OnTimer,
// WM_DEVICECHANGE to OnDeviceChange and the controls to the action calls,
// all on its GUI thread; the link calls OnDataReceived on its reader thread.
// One lock guards the dialogue's data; the engine never holds it while the
// link opens, closes or rescans a device (those wait for the reader thread).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CInterface.h"
#include "CmsTimer.h"
#include "CZulFormat.h"
#include "WindowMessages.h"
#include "lumetra/CZulMeasState.h"
#include "lumetra/DisplayLink.h"
#include "lumetra/DisplayView.h"

class CMachineSettings;

class CZulDisplayEngine : public CCallbackInterface {
public:
    enum State {
        kReset = 0,
        kWaitReset = 1,
        kResetDone = 2,
        kMeasuring = 3,
        kTrigger = 4,
        kAbort = 5,
        kWaitAbort = 6,
        kRequestConfigure = 7,
        kRequestCommand = 8,
        kRequestStatus = 9,
        kRequestQuery = 10,
        kRequestZero = 11,
        kRestart = 12,
        kQueryInfo = 14,
        kWaitInfo = 15,
        kConfigure = 16,
        kRunAction = 17
    };
    enum Action { kNoAction = 3 };
    enum Timer {
        kSimulationTimer = 1,
        kStartTimer = 2,
        kStepTimer = 3,
        kRefreshTimer = 4,
        kReconnectTimer = 5
    };
    static constexpr unsigned kStartDelayMs = 2000;
    static constexpr unsigned kStepMs = 500;
    static constexpr unsigned kReconnectDelayMs = 100;
    static constexpr std::uint32_t kSilenceLimitMs = 7001;
    static constexpr unsigned kWriteWaitMs = 500;
    static constexpr std::uint8_t kZeroingInProgress = 7;
    static constexpr std::uint8_t kNotIdle = 136;
    static constexpr std::uint8_t kOverLimit = 129;
    static constexpr std::uint8_t kUnderLimit = 130;

    // window: the display's window (link owner, timers).
    CZulDisplayEngine(CDisplayLink& link, CMessageWindow& window, CDisplayView& view);
    ~CZulDisplayEngine();
    CZulDisplayEngine(const CZulDisplayEngine&) = delete;
    CZulDisplayEngine& operator=(const CZulDisplayEngine&) = delete;

    void SetSimulation(CDisplaySimulation* simulation) { m_simulation = simulation; }
    void SetRefreshRate(unsigned milliseconds) { m_refreshRate = milliseconds; }
    unsigned GetRefreshRate() const { return m_refreshRate; }
    // Called with every state the dialogue enters (tests trace the dialogue).
    void SetStateObserver(std::function<void(int)> observer);

    // The settings, under the dialogue's lock.
    template <class F>
    auto WithSettings(F&& f) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        return f(m_settings);
    }

    // Window life.
    void OnCreate();
    void OnInitDialog();
    void OnDestroy();
    void OnTimer(int timerId);
    void OnDeviceChange(unsigned event, std::uintptr_t broadcast);
    // The apply callback of the simulation and the delayed start.
    void Start();

    // User actions.
    void Apply();
    void Zero();
    void ToggleOffsetCorrection();
    void ToggleManualAveraging();
    void SetResolution(int resolution);
    void ReadSensorStatus();
    void ReadErrorQueue();
    void ResetSensor();
    void SelectSensor();
    void OnFrequencyEdited(const std::string& text);
    void OnOffsetEdited(const std::string& text);
    void OnCountEdited(const std::string& text);
    // The sensor status window's queries: added, flushed, then the trigger loop.
    void SendQueries(const std::vector<std::string>& lines);
    bool IsSimulationOn() const { return SimulationOn(); }

    // CCallbackInterface.
    void OnReadThreadEnd() override {}
    void OnWriteThreadEnd() override {}
    void OnDataReceived(const IO_BLOCK* first, int byteCount) override;
    void OnError(const char*) override {}
    void OnLog(std::string& text) override { text.clear(); }

    // Observation.
    int GetState() const { return m_state.load(); }
    int GetPendingAction() const;
    std::string GetPendingCommand() const;
    std::string GetInfoText() const;
    float GetLastValue() const { return m_lastValue.load(); }
    // Readings received so far (measurement blocks or simulated values).
    std::uint32_t GetReadingCount() const { return m_readings.load(); }
    bool IsPaused() const { return m_paused.load(); }
    bool IsWaitingForAbort() const { return m_waitingForAbort.load(); }
    bool IsInitialised() const { return m_initialised.load(); }
    std::string GetFrequencyText() const;
    std::string GetCountText() const;
    std::string GetOffsetText() const;

    // Edit texts: MHz with "%8.6f" / "%5.3f" / "%5.0f" by size, blanks removed.
    static std::string FormatMegahertz(double megahertz);
    static std::string FormatOffset(double db);
    // The machine-wide ScreenLayout value "Parvix" selects the alternative layout.
    static bool UsesAlternativeLayout(const CMachineSettings& machine);

private:
    using Lock = std::unique_lock<std::recursive_mutex>;

    bool SimulationOn() const { return m_simulation && m_simulation->IsActive(); }
    void SetState(int state);
    void StepStateMachine();
    void RunAction();
    void Supervise();
    void Configure();
    void TakeEntries();
    void SendAveraging();
    void ShowSettings();
    void SetResendFlags();
    bool UpdateSelectMenu();
    void SendLine(const std::string& text);
    void AddLine(const std::string& text);
    void FlushLines();
    void WaitForWriter();
    void HandleBlock(const IO_BLOCK& block);
    void HandleResponse(const IO_BLOCK& block);
    void ReadPowerLimits();
    void StatusLine(const std::string& text);

    CDisplayLink& m_link;
    CMessageWindow& m_window;
    CDisplayView& m_view;
    CDisplaySimulation* m_simulation = nullptr;
    CZulBlockDecode m_decoder;

    mutable std::recursive_mutex m_mutex;
    CZulMeasState m_settings;
    std::atomic<int> m_state{kReset};
    int m_pendingAction = kNoAction;
    std::string m_pendingCommand;
    std::string m_infoText;
    std::atomic<float> m_lastValue{0.0f};
    std::atomic<std::uint32_t> m_readings{0};
    CmsTimer m_lastData;
    bool m_resendAuto = true, m_resendCount = true, m_resendResolution = true;
    std::atomic<bool> m_waitingForAbort{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_initialised{false};
    std::string m_frequencyText, m_countText, m_offsetText;
    unsigned m_refreshRate = 200;
    std::function<void(int)> m_observer;
};
