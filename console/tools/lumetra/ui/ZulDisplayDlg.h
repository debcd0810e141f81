#pragma once
// The measurement display of the console: the value, sign and unit drawn
// over a background picture, the analog bar, owner-drawn buttons, colours,
// the measurement log, the side windows and remote control, over
// CZulDisplayEngine. CZulDisplayDlg is the tool object the console keeps
// (with the settings); its window (CZulDisplayWindow) is made anew each
// time the tool opens.
#include <array>
#include <chrono>
#include <memory>
#include <string>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "CUserButton.h"
#include "CUserCDCText.h"
#include "CWinFont.h"
#include "DisplayDialogs.h"
#include "StatusBarKeys.h"
#include "lumetra/CMeasurementLog.h"
#include "lumetra/CSimulateMeas.h"
#include "lumetra/CZulDisplayEngine.h"
#include "lumetra/CZulMeasState.h"
#include "lumetra/DisplayLayout.h"
#include "ToolWindow.h"
#include "lumetra/DisplayRemote.h"

class CZulDisplayWindow;
class CUsbDisplayLink;
class wxPanel;
class wxTextCtrl;

class CZulDisplayDlg : public CWindowTool<CZulDisplayDlg, CZulDisplayWindow, wxFrame> {
public:
    static constexpr const char* kTitle = "Lumetra";
    static constexpr const char* kSection = "Display";
    static constexpr int kFieldCount = 14;
    CZulDisplayDlg();
    ~CZulDisplayDlg() override;

    const char* GetToolName() const override { return kTitle; }
    // The layout comes from the machine settings of the context.
    void Attach(const CToolContext& context) override;
    void DestroyToolWindow() override;
    // Sections "MeasState", "Simulation" with its window's place, and
    // "Display" (field colours, refresh period), then the look of the error
    // queue and status windows.
    void Serialize(CArchive& ar) override;

    CZulMeasState& Settings() { return m_settings; }
    CSimulateMeas& Simulation() { return m_simulation; }
    CUserResize& SimulationLayout() { return m_simulationLayout; }
    bool UsesAlternativeLayout() const { return m_alternativeLayout; }
    // For tests: the layout chosen regardless of the machine setting.
    void SetAlternativeLayout(bool on) { m_alternativeLayout = on; }
    // For tests: where the remote-control socket is made (empty: $XDG_RUNTIME_DIR).
    void SetRemoteFolder(const std::string& folder) { m_remoteFolder = folder; }
    const std::string& GetRemoteFolder() const { return m_remoteFolder; }
    // Kept with the tool so that their look outlives the display window.
    CSensorStatusDlg& ErrorQueue() { return m_errorQueue; }
    CSensorStatusDlg& SensorStatus() { return m_status; }

    std::array<COLORREF, kFieldCount> colours;
    int refreshRate = 200;
    // Colours at construction (and after View > Colours > Default).
    static COLORREF DefaultColour(int field);
    void RestoreDefaultColours();
    // The console's settings version whose colours are taken as stored.
    static constexpr int kCurrentSettingsVersion = 2010;

private:
    CZulMeasState m_settings;
    CSimulateMeas m_simulation;
    CUserResize m_simulationLayout;
    bool m_alternativeLayout = false;
    std::string m_remoteFolder;
    CSensorStatusDlg m_errorQueue{CSensorStatusDlg::kErrorQueue};
    CSensorStatusDlg m_status{CSensorStatusDlg::kSensorStatus};
};

// Controls and commands of the measurement display.
namespace ZulDisplayId {
constexpr int kExit = wxID_OK;
constexpr int kWatt = 1090, kDbm = 1024, kZero = 1091, kDb = 1023, kPercent = 1056, kRef = 1037;
constexpr int kOffsetOn = 1054, kManual = 1057, kApply = 1007, kBarOn = 1055;
constexpr int kCount = 1008, kFrequency = 1043, kOffset = 1053;
// Menu commands: the toolkit keeps ids below 32768, so the display's
// command numbers 32xxx are kMenu plus their last three digits.
constexpr int kMenu = 30000;
constexpr int kStartLog = kMenu + 839, kStopLog = kMenu + 840, kRefreshRate = kMenu + 834;
constexpr int kColourResult = kMenu + 783, kColourUnit = kMenu + 793, kColourEdit = kMenu + 802,
              kColourButton = kMenu + 820, kColourDefault = kMenu + 838;
constexpr int kResolution0001 = kMenu + 798;  // then 0.01, 0.1, 1 dB
constexpr int kReadStatus = kMenu + 819, kReadErrors = kMenu + 817, kSimulation = kMenu + 812,
              kResetSensor = kMenu + 835, kSelectSensor = kMenu + 837;
}  // namespace ZulDisplayId

class CZulDisplayWindow : public CToolWindow, public CDisplayView {
public:
    CZulDisplayWindow(wxWindow* parent, CZulDisplayDlg& tool);
    ~CZulDisplayWindow() override;

    CZulDisplayEngine& GetEngine() { return *m_engine; }
    // Exit, Escape and the close box: the console hears of it.
    void CloseTool();
    // The console closes the window itself.
    void DestroyQuietly();
    // What the value, sign and unit fields show.
    std::string GetValueText() const;
    const CUserCDCText& Field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }
    CUserButton& Button(int index) { return m_buttons[static_cast<std::size_t>(index)]; }
    double GetBarPosition() const { return m_barPosition; }
    CSensorStatusDlg& ErrorQueue() { return m_errorQueue; }
    CSensorStatusDlg& SensorStatus() { return m_status; }
    CSimulateMeasWindow* GetSimulationWindow() const;
    const CDisplayRemoteServer& Remote() const { return m_remote; }

    // The log file: false with a message when it cannot be created.
    bool StartLog(const std::string& path);
    void StopLog();
    bool IsLogging() const { return m_log.IsOpen(); }
    // The refresh period (timer 4).
    void SetRefreshRate(int milliseconds);
    void OpenSimulation();
    // The six private messages (remote control and keyboard front end).
    void HandleRemoteMessage(unsigned message, std::uint32_t wParam, std::int32_t lParam);

    // CDisplayView: from the GUI and the reader thread, always queued.
    void ShowValueText(const std::string& text) override;
    void ShowReading(float watts) override;
    void ShowSensorName(const std::string& text) override;
    void ClearMessageField() override;
    void SetFrequencyText(const std::string& text) override;
    void SetCountText(const std::string& text) override;
    void SetOffsetText(const std::string& text) override;
    void EnableApply(bool enable) override;
    void SetBusyCursor(bool busy) override;
    void ShowManualAveraging(bool manual) override;
    void ShowOffsetCorrection(bool on) override;
    void CheckResolution(int resolution) override;
    void EnableSelectSensor(bool enable) override;
    void AddErrorQueueEntry(std::uint8_t error) override;
    void AppendStatusText(const std::string& text) override;
    void OpenErrorQueue() override;
    void OpenSensorStatus() override;
    void ShowError(const std::string& text) override;

private:
    class Messages;
    void CreateCanvas();
    void CreateFields();
    void CreateButtons();
    void CreateEdits();
    void CreateMenus();
    void CreateIdleFocus();
    // The refresh tick: after a minute without input the focus rests.
    void CountIdleTime();
    void BindControls();
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void OnShowValue(float value);
    void ShowMessage(const std::string& text);
    void DrawBar(double raw);
    void ClearBar();
    void RedrawAll();
    void Repaint();
    void ApplyEditFont();
    void ApplyColours();
    void ChooseColour(int field);
    void SetUnit(int unit);
    // The title and File menu of a display that does not log.
    void ShowLogStopped();
    // The records the remote-control server holds, in order.
    void HandleRemoteRecords();
    // Enter on the drawn buttons and in the entries, and with SMU the keys
    // of the "StatusBar" window.
    bool OnToolKey(wxKeyEvent& event) override;
    bool ForwardKey(const wxKeyEvent& event);
    int FocusedButton() const;
    void Shutdown();
    // Runs on the GUI thread after what was queued before it.
    template <typename F>
    void Queue(F&& action);

    CZulDisplayDlg& m_tool;
    const DisplayLayout& m_layout;
    std::unique_ptr<Messages> m_messages;
    std::unique_ptr<CUsbDisplayLink> m_link;
    std::unique_ptr<CZulDisplayEngine> m_engine;

    wxPanel* m_canvas = nullptr;
    wxBitmap m_background, m_composite;
    wxMemoryDC m_backgroundDC, m_compositeDC;
    std::array<CUserCDCText, CZulDisplayDlg::kFieldCount> m_fields;
    std::array<CUserButton, 11> m_buttons;
    CWinFont m_editFont;
    wxTextCtrl* m_frequency = nullptr;
    wxTextCtrl* m_offset = nullptr;
    wxTextCtrl* m_count = nullptr;

    std::string m_valueText, m_unitText, m_shownUnitText;
    float m_shownValue;
    bool m_barOn = true;
    double m_barPosition = -1.0;
    CMeasurementLog m_log;
    bool m_titleToggle = false;
    std::chrono::steady_clock::time_point m_lastTitle;
    int m_idleMs = 0;
    int m_lastEnterType = 0;  // 0 none, 1 key down, 2 key up

    CSensorStatusDlg& m_errorQueue;
    CSensorStatusDlg& m_status;
    wxWeakRef<wxDialog> m_simulationWindow;
    CDisplayRemoteServer m_remote;
    CStatusBarKeys m_keys;
    bool m_smu = false;
    bool m_closed = false;
    bool m_shutDown = false;
};
