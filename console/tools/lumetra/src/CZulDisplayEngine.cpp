/*
 * Drives the measurement display's sensor dialogue. A step timer on the GUI thread moves a state
 * machine that resets the sensor, reads its information, configures it and triggers readings;
 * replies arrive on the link's reader thread and move the state on. A session runs kReset,
 * kWaitReset, kResetDone, kRestart, kQueryInfo, kWaitInfo, kConfigure, kTrigger, kMeasuring, and
 * each finished reading requests the next. User actions set a request state that aborts the
 * measurement, waits for the abort reply, runs the action and triggers again. The settings, entry
 * texts and pending action are shared between both threads under m_mutex.
 */
#include "lumetra/CZulDisplayEngine.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "CFormat.h"
#include "CLocaleNumber.h"
#include "MachineSettings.h"

namespace {
constexpr const char* kZeroFailedText =
    "Error during calibration.\nPlease disconnect any signal source from the sensor input and try again.";
constexpr const char* kOverLimitText = "Value exeeds limit !";
constexpr const char* kUnderLimitText = "Value is smaller than limit !";
constexpr const char* kNoSensor = "No sensor";

// Reply groups and parameters the dialogue reacts to.
constexpr std::uint8_t kGroupCalibration = 1, kParamZero = 2;
constexpr std::uint8_t kGroupSense = 3, kParamCount = 1, kParamAutoAverage = 2, kParamOffset = 6,
                       kParamFrequency = 9;
constexpr std::uint8_t kGroupSystem = 8, kParamInfo = 1, kParamMinPower = 5;
constexpr std::uint8_t kGroupTrigger = 9, kParamAbort = 1;
constexpr std::uint8_t kGroupCommon = 11, kParamReset = 1;

// The number after `key` in the information text; false when the key is missing.
bool NumberAfter(const std::string& text, const char* key, double& value) {
    const auto at = text.find(key);
    if (at == std::string::npos) return false;
    value = CLocaleNumber().TextToDouble(text.c_str() + at + std::strlen(key));
    return true;
}
}  // namespace

CZulDisplayEngine::CZulDisplayEngine(CDisplayLink& link, CMessageWindow& window, CDisplayView& view)
    : m_link(link), m_window(window), m_view(view) {
    // The silence timer stays stopped until the dialogue starts it in OnInitDialog.
    m_lastData.Stop();
}

CZulDisplayEngine::~CZulDisplayEngine() = default;

bool CZulDisplayEngine::UsesAlternativeLayout(const CMachineSettings& machine) {
    return machine.GetScreenLayout() == "Parvix";
}

void CZulDisplayEngine::SetStateObserver(std::function<void(int)> observer) {
    // The same thread takes m_mutex again, for instance when SetState is called from
    // StepStateMachine, so the lock has to allow reentry.
    Lock lock(m_mutex);
    m_observer = std::move(observer);
}

void CZulDisplayEngine::SetState(int state) {
    Lock lock(m_mutex);
    m_state = state;
    // Entering kAbort restarts the silence timer, so the wait for the abort reply is not counted
    // as a lost sensor.
    if (state == kAbort) m_lastData.Start();
    if (m_observer) m_observer(state);
}

void CZulDisplayEngine::SetResendFlags() { m_resendAuto = m_resendCount = m_resendResolution = true; }

// ---- window life ----

void CZulDisplayEngine::OnCreate() {
    // A simulation needs no device: its timer supplies the readings instead of the link.
    if (SimulationOn())
        m_window.SetTimer(kSimulationTimer, m_simulation->GetInterval());
    else
        m_link.Initialize(&m_window, true);
}

void CZulDisplayEngine::OnInitDialog() {
    m_link.SetCallback(this);
    int resolution;
    {
        Lock lock(m_mutex);
        resolution = m_settings.GetResolution();
    }
    // Read under the lock, then applied through SetResolution, which checks the menu item and
    // queues the resolution command.
    SetResolution(resolution);
    m_window.SetTimer(kStepTimer, kStepMs);
    m_window.SetTimer(kRefreshTimer, m_refreshRate);
    m_window.SetTimer(kStartTimer, kStartDelayMs);
    {
        Lock lock(m_mutex);
        ShowSettings();
        m_lastData.Start();
        m_infoText.clear();
        // The machine starts with a sensor reset at the first step.
        SetState(kReset);
    }
    m_initialised = true;
    UpdateSelectMenu();
}

void CZulDisplayEngine::OnDestroy() {
    m_link.SetOwnerWindow(nullptr);
    // Stops the reader thread: no callback of this engine runs afterwards.
    m_link.Exit(true);
    // Every timer id must lie in 0..kReconnectTimer to be killed here.
    for (int id = 0; id <= kReconnectTimer; ++id) m_window.KillTimer(id);
    m_initialised = false;
}

void CZulDisplayEngine::Start() {
    if (SimulationOn()) {
        // Switching to the simulation ends the link and its callbacks before the simulation timer
        // runs.
        m_link.Exit(true);
        m_window.SetTimer(kSimulationTimer, m_simulation->GetInterval());
        return;
    }
    m_link.OpenDevice(-1);
    m_link.SetCallback(this);
    // OnTimer sets kReset right after this, so the start timer's path begins with a reset, not
    // with a trigger.
    SetState(kTrigger);
    m_window.KillTimer(kSimulationTimer);
}

bool CZulDisplayEngine::UpdateSelectMenu() {
    const int count = m_link.GetDeviceCount();
    // Choosing is only offered with two or more sensors; true when at least one is present.
    m_view.EnableSelectSensor(count >= 2);
    return count >= 1;
}

void CZulDisplayEngine::OnTimer(int timerId) {
    // Every timer is ignored while the sensor chooser is open.
    if (m_link.IsSelecting()) return;
    switch (timerId) {
    case kSimulationTimer:
        if (m_simulation) {
            m_lastData.Start();
            m_lastValue = m_simulation->NextValue();
            ++m_readings;
        }
        break;
    case kStartTimer:
        Start();
        SetState(kReset);
        // The start timer fires once.
        m_window.KillTimer(kStartTimer);
        m_lastData.Update();
        m_view.EnableApply(false);
        break;
    case kStepTimer:
        StepStateMachine();
        Supervise();
        break;
    case kRefreshTimer:
        m_view.ShowReading(m_lastValue.load());
        break;
    case kReconnectTimer:
        m_window.KillTimer(kReconnectTimer);
        if (SimulationOn()) break;
        m_link.Reconnect(true);
        if (UpdateSelectMenu()) SetState(kReset);
        break;
    default:
        break;
    }
}

void CZulDisplayEngine::Supervise() {
    // While data keeps coming, the sensor fields are refreshed each step.
    if (m_lastData.GetElapsed() < kSilenceLimitMs) {
        m_view.ShowSensorName(m_link.GetProduct() + "  " + m_link.GetSerial());
        return;
    }
    if (!m_link.IsReading()) m_link.StartReader();
    m_view.ShowValueText(kNoSensor);
    m_view.ShowSensorName("");
    SetState(kRestart);
    // Restarting the silence timer keeps a silent sensor from triggering a restart at every step.
    m_lastData.Start();
}

void CZulDisplayEngine::OnDeviceChange(unsigned event, std::uintptr_t broadcast) {
    if (m_state.load() == kMeasuring) m_view.ShowValueText(kNoSensor);
    // Pausing drops outgoing lines and incoming blocks until kRestart clears the pause.
    m_paused = true;
    if (m_link.IsSelecting()) return;
    m_link.OnDeviceChange(event, broadcast, kReconnectTimer);
    // Mode 2 means the boot loader answers: a reconnect is tried after kReconnectDelayMs.
    if (m_link.QueryDeviceMode() == 2) m_window.SetTimer(kReconnectTimer, kReconnectDelayMs);
}

// ---- the state machine ----

void CZulDisplayEngine::StepStateMachine() {
    Lock lock(m_mutex);
    // One transition per step; states not listed here wait for a reply or measure.
    switch (m_state.load()) {
    case kReset:
        m_view.ShowValueText("Initialize");
        SetResendFlags();
        m_pendingAction = kNoAction;
        SendLine("*rst");
        // The reply to "*rst" in HandleResponse sets kResetDone.
        SetState(kWaitReset);
        break;
    case kResetDone:
        SetState(kRestart);
        break;
    case kTrigger:
        m_view.SetBusyCursor(false);
        SendLine("init:imm");
        SetState(kMeasuring);
        break;
    case kAbort:
        if (SimulationOn()) {
            // A simulation has no abort reply to wait for, so kWaitAbort passes on the next step.
            m_waitingForAbort = false;
        } else {
            m_view.SetBusyCursor(true);
            SendLine("abort");
            m_waitingForAbort = true;
        }
        SetState(kWaitAbort);
        break;
    case kWaitAbort:
        // HandleResponse clears m_waitingForAbort when the abort reply arrives.
        if (!m_waitingForAbort) SetState(kRunAction);
        break;
    case kRequestConfigure:
    case kRequestCommand:
    case kRequestStatus:
    case kRequestQuery:
        // The request state itself is kept as the action to run once the sensor has stopped.
        m_pendingAction = m_state.load();
        SetState(kAbort);
        break;
    case kRequestZero:
        m_view.ShowValueText("Zeroing");
        m_pendingAction = kRequestZero;
        SetState(kAbort);
        break;
    case kRestart:
        m_paused = false;
        SetResendFlags();
        // The information text is collected again from 'T' blocks after "system:info?".
        m_infoText.clear();
        ShowSettings();
        SetState(kQueryInfo);
        break;
    case kQueryInfo:
        SendLine("system:info?");
        SetState(kWaitInfo);
        break;
    case kConfigure:
        Configure();
        SetState(kTrigger);
        break;
    case kRunAction:
        RunAction();
        break;
    default:  // waiting for a reply, or measuring
        break;
    }
}

// Every action but zeroing ends in kTrigger; zeroing waits in kMeasuring until its reply sets
// kTrigger.
void CZulDisplayEngine::RunAction() {
    switch (m_pendingAction) {
    case kRequestConfigure:
        Configure();
        break;
    case kRequestCommand:
        SendLine(m_pendingCommand);
        break;
    case kRequestStatus:
        m_view.OpenSensorStatus();
        break;
    case kRequestQuery:
        AddLine("sens:freq?");
        AddLine("sens:pow:avg:aper?");
        AddLine("sens:corr:offs?");
        AddLine("sens:aver:coun?");
        // The replies to these four queries arrive as 'L' and 'N' blocks and refill the entries.
        FlushLines();
        break;
    case kRequestZero:
        m_view.ShowValueText("Zeroing");
        SendLine("cal:zero:auto once");
        SetState(kMeasuring);
        m_view.SetBusyCursor(false);
        return;
    default:
        break;
    }
    SetState(kTrigger);
}

// ---- configuration ----

std::string CZulDisplayEngine::FormatMegahertz(double megahertz) {
    // Small values get more decimals: 0.5 gives "0.500", 50 gives "50", and 0.0005 gives
    // "0.000500"; any negative value takes six decimals.
    const char* format = megahertz < 0.001 ? "%8.6f" : (megahertz < 1.0 ? "%5.3f" : "%5.0f");
    std::string text = FormatC(format, megahertz);
    std::string compact;
    for (char c : text)
        if (c != ' ') compact += c;
    return compact;
}

std::string CZulDisplayEngine::FormatOffset(double db) { return FormatC("%0.3f", db); }

void CZulDisplayEngine::ShowSettings() {
    // The texts are kept, as TakeEntries later reads the settings back from them.
    m_frequencyText = FormatMegahertz(m_settings.GetFrequency() / 1e6);
    m_offsetText = FormatOffset(m_settings.GetOffset());
    m_countText = FormatC("%ld", static_cast<long>(m_settings.GetAverageCount()));
    m_view.SetFrequencyText(m_frequencyText);
    m_view.SetOffsetText(m_offsetText);
    m_view.SetCountText(m_countText);
    m_view.ShowManualAveraging(!m_settings.GetAutoAverage());
    m_view.ShowOffsetCorrection(m_settings.GetOffsetCorrOn());
}

void CZulDisplayEngine::TakeEntries() {
    const CLocaleNumber reader;
    // "nan" or "inf" is no setting: the entry shows the setting again.
    const double frequency = reader.StringToDouble(m_frequencyText) * 1e6;
    if (std::isfinite(frequency)) {
        m_settings.SetFrequency(frequency);
    } else {
        m_frequencyText = FormatMegahertz(m_settings.GetFrequency() / 1e6);
        m_view.SetFrequencyText(m_frequencyText);
    }
    // The count text is taken without a finiteness check.
    m_settings.SetAverageCount(TextToInt(m_countText.c_str()));
    const double offset = reader.StringToDouble(m_offsetText);
    if (std::isfinite(offset)) {
        m_settings.SetOffset(offset);
    } else {
        m_offsetText = FormatOffset(m_settings.GetOffset());
        m_view.SetOffsetText(m_offsetText);
    }
}

void CZulDisplayEngine::Configure() {
    Lock lock(m_mutex);
    TakeEntries();
    AddLine("sens:func \"POW:AVG\"");
    AddLine("sens:pow:avg:buff:stat off");
    AddLine("sens:aver:tcon mov");
    AddLine("sens:aver:stat on");
    AddLine("sens:rang:auto on");
    AddLine(FormatC("sens:freq %e", m_settings.GetFrequency()));
    AddLine(FormatC("sens:corr:offs %e", m_settings.GetOffset()));
    AddLine(FormatC("sens:corr:offs:stat %s", CZulMeasState::OnOffText(m_settings.GetOffsetCorrOn())));
    AddLine("sens:aver:coun:auto:type res");
    // Averaging is sent only where a resend flag is set; reset, restart and user changes set these
    // flags.
    SendAveraging();
    // The resolution is sent only after it changed or after a reset or restart.
    if (m_resendResolution) AddLine(FormatC("sens:aver:coun:auto:res %d", m_settings.GetResolution()));
    m_resendResolution = false;
    AddLine("trig:slop pos");
    AddLine("trig:sour imm");
    FlushLines();
    m_view.EnableApply(false);
}

void CZulDisplayEngine::SendAveraging() {
    // A count is sent only in manual averaging and only when flagged.
    if (!m_settings.GetAutoAverage() && m_resendCount) {
        AddLine(FormatC("sens:aver:coun %d", m_settings.GetAverageCount()));
        m_resendCount = false;
    }
    if (m_resendAuto) {
        AddLine(std::string("sens:aver:coun:auto ") + CZulMeasState::OnOffText(m_settings.GetAutoAverage()));
        m_resendAuto = false;
    }
}

// ---- lines to the sensor ----

void CZulDisplayEngine::SendLine(const std::string& text) {
    if (SimulationOn()) {
        // In simulation, lines only go to the link's log, with CRLF added.
        m_link.Log(text + "\r\n");
        return;
    }
    // Lines are dropped while paused by a device change or while the chooser is open.
    if (m_paused.load() || m_link.IsSelecting()) return;
    WaitForWriter();
    m_link.SendCommand(text);
}

void CZulDisplayEngine::AddLine(const std::string& text) {
    if (m_link.IsSelecting()) return;
    if (SimulationOn()) {
        m_link.Log(text + "\r\n");
        return;
    }
    m_link.AddCommand(text);
}

void CZulDisplayEngine::FlushLines() {
    if (m_link.IsSelecting() || SimulationOn()) return;
    WaitForWriter();
    m_link.Flush();
}

// Waits up to kWriteWaitMs for the writer; after a timeout the caller sends anyway.
void CZulDisplayEngine::WaitForWriter() {
    // Real time: the writer is a thread that sends at the bus's pace.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteWaitMs);
    while (m_link.IsWriting()) {
        if (std::chrono::steady_clock::now() >= end) {
            m_link.Log("Write timeout !\r\n");
            return;
        }
        std::this_thread::yield();
    }
}

// ---- user actions ----

void CZulDisplayEngine::Apply() {
    bool configureNow = false;
    {
        Lock lock(m_mutex);
        // The typed text is put into display form, so "50.0" shows as "50".
        m_frequencyText = FormatMegahertz(CLocaleNumber().StringToDouble(m_frequencyText));
        m_view.SetFrequencyText(m_frequencyText);
        m_view.EnableApply(false);
        configureNow = SimulationOn();
        if (!configureNow) SetState(kRequestConfigure);
    }
    // Outside the block: Configure takes the lock itself.
    if (configureNow) Configure();
}

void CZulDisplayEngine::Zero() { SetState(kRequestZero); }

void CZulDisplayEngine::ToggleOffsetCorrection() {
    Lock lock(m_mutex);
    const bool on = !m_settings.GetOffsetCorrOn();
    m_settings.SetOffsetCorrOn(on);
    // The set command and its query go as two lines, so the reply reports the new state.
    m_pendingCommand =
        FormatC("sens:corr:offs:stat %s\r\nsens:corr:offs:stat?", CZulMeasState::OnOffText(on));
    SetState(kRequestCommand);
    m_view.ShowOffsetCorrection(on);
}

void CZulDisplayEngine::ToggleManualAveraging() {
    Lock lock(m_mutex);
    const bool autoAverage = !m_settings.GetAutoAverage();
    m_settings.SetAutoAverage(autoAverage);
    m_pendingCommand =
        FormatC("sens:aver:coun:auto %s\r\nsens:aver:coun:auto?", CZulMeasState::OnOffText(autoAverage));
    SetState(kRequestCommand);
    // The next Configure sends the averaging mode again.
    m_resendAuto = true;
    m_view.ShowManualAveraging(!autoAverage);
}

void CZulDisplayEngine::SetResolution(int resolution) {
    Lock lock(m_mutex);
    m_settings.SetResolution(resolution);
    // The menu checks the value the settings hold after SetResolution.
    m_view.CheckResolution(m_settings.GetResolution());
    m_resendResolution = true;
    m_pendingCommand = FormatC("sens:aver:coun:auto:res %d", m_settings.GetResolution());
    SetState(kRequestCommand);
}

void CZulDisplayEngine::ReadSensorStatus() { SetState(kRequestStatus); }

void CZulDisplayEngine::SendQueries(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) AddLine(line);
    // Sent as one batch, then the trigger loop resumes.
    FlushLines();
    SetState(kTrigger);
}

void CZulDisplayEngine::ReadErrorQueue() {
    m_view.OpenErrorQueue();
    // As the status window does: the trigger loop starts again.
    SetState(kTrigger);
}

void CZulDisplayEngine::ResetSensor() { SetState(kReset); }

void CZulDisplayEngine::SelectSensor() {
    // Cancel, Escape, the close box and the sensor in use chosen again
    // leave the sensor and the dialogue as they are.
    if (!m_link.SwitchSensor()) {
        // A reading that came while the chooser was open could not ask for
        // the next one: the trigger loop starts again.
        if (m_state.load() == kMeasuring) SetState(kTrigger);
        return;
    }
    SetState(kRestart);
    m_view.ShowValueText(kNoSensor);
}

void CZulDisplayEngine::OnFrequencyEdited(const std::string& text) {
    Lock lock(m_mutex);
    m_frequencyText = text;
    const std::string typed = FormatMegahertz(CLocaleNumber().StringToDouble(text));
    // Apply is enabled only when the typed text formats differently from the setting; "50.0" at 50
    // MHz leaves it as it is.
    if (typed != FormatMegahertz(m_settings.GetFrequency() / 1e6)) m_view.EnableApply(true);
}

void CZulDisplayEngine::OnOffsetEdited(const std::string& text) {
    Lock lock(m_mutex);
    m_offsetText = text;
    if (FormatOffset(CLocaleNumber().StringToDouble(text)) != FormatOffset(m_settings.GetOffset()))
        m_view.EnableApply(true);
}

void CZulDisplayEngine::OnCountEdited(const std::string& text) {
    Lock lock(m_mutex);
    m_countText = text;
    // In automatic averaging the count is kept as text but changes nothing.
    if (m_settings.GetAutoAverage()) return;
    if (TextToInt(text.c_str()) != m_settings.GetAverageCount()) m_view.EnableApply(true);
    // Any edit in manual mode has the count sent again, even an unchanged one.
    m_resendCount = true;
}

// ---- replies, on the reader thread ----

void CZulDisplayEngine::OnDataReceived(const IO_BLOCK*, int) {
    // Runs on the reader thread; blocks are ignored while paused or after the window is gone.
    if (m_paused.load()) return;
    if (!m_window.IsWindow()) return;
    Lock lock(m_mutex);
    // Each arrival counts as data for the silence check in Supervise.
    m_lastData.Start();
    m_link.FetchBlocks();
    const int count = m_link.GetBlockCount();
    for (int i = 0; i < count; ++i) HandleBlock(m_link.GetNextBlock());
}

void CZulDisplayEngine::StatusLine(const std::string& text) { m_view.AppendStatusText(text); }

void CZulDisplayEngine::HandleBlock(const IO_BLOCK& block) {
    const std::uint8_t group = block.Group(), param = block.Param();
    const int state = m_state.load();
    switch (block.Type()) {
    case 'E':
        // A reading's value is the float at byte 4; it is counted and then handled like 'Z'.
        m_lastValue = block.Float(4);
        ++m_readings;
        [[fallthrough]];
    case 'Z':
        // A finished reading with state 0 requests the next one while measuring.
        if (block.State() == 0 && state == kMeasuring) SendLine("init:imm");
        m_view.ClearMessageField();
        break;
    case 'L': {
        const float value = block.Float(4);
        StatusLine(FormatC("%-30s : %e\r\n", CZulFormat::GetParamName(group, param), value));
        // During a reset, the sensor's offset and count do not replace the settings.
        if (group == kGroupSense && param == kParamOffset && state != kReset && state != kWaitReset) {
            m_settings.SetOffset(value);
            m_offsetText = FormatOffset(value);
            m_view.SetOffsetText(m_offsetText);
        } else if (group == kGroupSense && param == kParamFrequency) {
            m_settings.SetFrequency(value);
            m_frequencyText = FormatMegahertz(value / 1e6);
            m_view.SetFrequencyText(m_frequencyText);
        } else if (group == kGroupSystem && param == kParamMinPower) {
            // The span in dB stays as it was.
            const double span = CLocaleNumber::WattToDbm(m_settings.GetMaxPower()) -
                                CLocaleNumber::WattToDbm(m_settings.GetMinPower());
            // The span in dBm stays: max 10 W (40 dBm) and min 1e-12 W (-90 dBm) span 130 dB, so a
            // new min of 1e-9 W (-60 dBm) makes max 70 dBm, 10 kW.
            m_settings.SetMaxPower(CLocaleNumber::DbmToWatt(CLocaleNumber::WattToDbm(value) + span));
            m_settings.SetMinPower(value);
        }
        break;
    }
    case 'M':
        if (group == kGroupSense && param == kParamAutoAverage) {
            // The value 2 means automatic averaging.
            m_settings.SetAutoAverage(block.U32(4) == 2);
            m_view.ShowManualAveraging(!m_settings.GetAutoAverage());
        }
        StatusLine(FormatC("%-30s : %d\r\n", CZulFormat::GetParamName(group, param), block.I32(4)));
        break;
    case 'N':
        if (group == kGroupSense && param == kParamCount && state != kReset && state != kWaitReset) {
            m_settings.SetAverageCount(block.I32(4));
            m_countText = FormatC("%ld", static_cast<long>(block.I32(4)));
            m_view.SetCountText(m_countText);
        }
        StatusLine(FormatC("%-30s : %d\r\n", CZulFormat::GetParamName(group, param), block.I32(4)));
        break;
    case 'R':
        HandleResponse(block);
        break;
    case 'T':
        if (group == kGroupSystem && param == kParamInfo)
            m_infoText.append(block.TextChars(), strnlen(block.TextChars(), IO_BLOCK::kTextLength));
        break;
    default:
        break;
    }
}

void CZulDisplayEngine::HandleResponse(const IO_BLOCK& block) {
    const std::uint8_t group = block.Group(), param = block.Param(), error = block.Error();
    if (group == kGroupCalibration && param == kParamZero) {
        // An error other than zeroing in progress is reported; in every case the trigger loop
        // resumes.
        if (error != 0 && error != kZeroingInProgress) {
            m_view.AddErrorQueueEntry(error);
            m_view.ShowError(kZeroFailedText);
        }
        SetState(kTrigger);
        return;
    }
    if (group == kGroupCommon && param == kParamReset) {
        SetState(kResetDone);
        return;
    }
    if (group == kGroupTrigger && param == kParamAbort) m_waitingForAbort = false;
    if (group == kGroupSystem && param == kParamInfo) {
        // The information reply ends collection: the limits are read, then the sensor is
        // configured.
        ReadPowerLimits();
        SetState(kConfigure);
    }
    // kNotIdle is neither queued nor shown.
    if (error == 0 || error == kNotIdle) return;
    m_view.AddErrorQueueEntry(error);
    if (error == kOverLimit || error == kUnderLimit) {
        m_view.ShowError(error == kOverLimit ? kOverLimitText : kUnderLimitText);
        // The limits are shown, and the sensor's settings are queried so the entries show what it
        // kept.
        SetState(kRequestQuery);
    }
}

void CZulDisplayEngine::ReadPowerLimits() {
    double value = 0.0;
    // A missing key keeps the previous limit.
    if (NumberAfter(m_infoText, "MinPower:", value)) m_settings.SetMinPower(value);
    if (NumberAfter(m_infoText, "MaxPower:", value)) m_settings.SetMaxPower(value);
}

// ---- observation ----

int CZulDisplayEngine::GetPendingAction() const {
    // Copies under the lock, so other threads and tests read a consistent value.
    Lock lock(m_mutex);
    return m_pendingAction;
}

std::string CZulDisplayEngine::GetPendingCommand() const {
    Lock lock(m_mutex);
    return m_pendingCommand;
}

std::string CZulDisplayEngine::GetInfoText() const {
    Lock lock(m_mutex);
    return m_infoText;
}

std::string CZulDisplayEngine::GetFrequencyText() const {
    Lock lock(m_mutex);
    return m_frequencyText;
}

std::string CZulDisplayEngine::GetCountText() const {
    Lock lock(m_mutex);
    return m_countText;
}

std::string CZulDisplayEngine::GetOffsetText() const {
    Lock lock(m_mutex);
    return m_offsetText;
}
