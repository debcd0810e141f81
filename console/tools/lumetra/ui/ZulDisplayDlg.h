#pragma once
// The measurement display of the console: a thin wx window over
// CZulDisplayEngine. CZulDisplayDlg is the tool object the console keeps;
// its window (CZulDisplayWindow) is made anew each time the tool opens.
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "ConsoleTool.h"
#include "lumetra/CZulDisplayEngine.h"
#include "lumetra/CZulMeasState.h"

class CZulDisplayWindow;
class CUsbDisplayLink;

class CZulDisplayDlg : public CConsoleTool {
public:
    static constexpr const char* kTitle = "Lumetra";
    CZulDisplayDlg();
    ~CZulDisplayDlg() override;

    const char* GetToolName() const override { return kTitle; }
    bool CreateToolWindow(wxWindow* parent) override;
    wxWindow* GetToolWindow() const override;
    void DestroyToolWindow() override;
    // The measurement settings (section "MeasState").
    void Serialize(CArchive& ar) override;

    CZulDisplayWindow* GetWindow() const;
    CZulMeasState& Settings() { return m_settings; }
    bool UsesAlternativeLayout() const { return m_alternativeLayout; }

private:
    CZulMeasState m_settings;
    bool m_alternativeLayout;
    wxWeakRef<wxFrame> m_window;
};

// Controls of the measurement display.
namespace ZulDisplayId {
constexpr int kApply = 1007;
constexpr int kCount = 1008;
constexpr int kFrequency = 1043;
constexpr int kOffset = 1053;
constexpr int kOffsetOn = 1054;
constexpr int kManual = 1057;
constexpr int kValue = 1060;
constexpr int kSensor = 1069;
constexpr int kInfo = 1072;
constexpr int kZero = 1091;
constexpr int kMessage = 1092;
constexpr int kReadStatus = 2001;
constexpr int kReadErrors = 2002;
constexpr int kResetSensor = 2003;
constexpr int kSelectSensor = 2004;
constexpr int kResolution1 = 2011;  // 1 dB; 2012..2014 = 0.1, 0.01, 0.001 dB
}  // namespace ZulDisplayId

class CZulDisplayWindow : public wxFrame, public CDisplayView {
public:
    CZulDisplayWindow(wxWindow* parent, CZulDisplayDlg& tool);
    ~CZulDisplayWindow() override;

    CZulDisplayEngine& GetEngine() { return *m_engine; }
    // Exit, Escape and the close box: the console hears of it.
    void CloseTool();
    // The console closes the window itself.
    void DestroyQuietly();
    std::string GetValueText() const;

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
    void CreateControls();
    void CreateMenus();
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void SetEditText(int id, const std::string& text);
    void Shutdown();
    // Runs on the GUI thread after what was queued before it.
    template <typename F>
    void Queue(F&& action);

    CZulDisplayDlg& m_tool;
    std::unique_ptr<Messages> m_messages;
    std::unique_ptr<CUsbDisplayLink> m_link;
    std::unique_ptr<CZulDisplayEngine> m_engine;
    std::string m_errorQueue, m_status;
    bool m_textShown = true;
    std::uint32_t m_readingsAtText = 0;
    bool m_closed = false;
    bool m_shutDown = false;
};
