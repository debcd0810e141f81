#include "ZulDisplayDlg.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/thread.h>

#include "CUsbLayer.h"
#include "CZulFormat.h"
#include "MessageBox.h"
#include "WxMessageWindow.h"
#include "lumetra/DisplayLink.h"

// ---- the tool object ----

CZulDisplayDlg::CZulDisplayDlg() : m_alternativeLayout(CZulDisplayEngine::UsesAlternativeLayout()) {}

CZulDisplayDlg::~CZulDisplayDlg() { DestroyToolWindow(); }

bool CZulDisplayDlg::CreateToolWindow(wxWindow* parent) {
    if (m_window) return true;
    if (!m_context.link) return false;
    m_window = new CZulDisplayWindow(parent, *this);
    m_window->Show();
    return true;
}

wxWindow* CZulDisplayDlg::GetToolWindow() const { return m_window.get(); }

CZulDisplayWindow* CZulDisplayDlg::GetWindow() const {
    return static_cast<CZulDisplayWindow*>(m_window.get());
}

void CZulDisplayDlg::DestroyToolWindow() {
    // The window stops its dialogue (and the link's threads) before it goes.
    if (CZulDisplayWindow* window = GetWindow()) window->DestroyQuietly();
}

void CZulDisplayDlg::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        if (CZulDisplayWindow* window = GetWindow())
            window->GetEngine().WithSettings([this](CZulMeasState& s) {
                m_settings = s;
                return 0;
            });
    m_settings.Serialize(ar);
}

// ---- timers may be set from the link's threads ----

class CZulDisplayWindow::Messages : public CMessageWindow {
public:
    explicit Messages(wxWindow* window) : m_window(window) {}
    CWxMessageWindow& Wx() { return m_wx; }
    bool IsWindow() const override { return m_wx.IsWindow(); }
    void PostMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
        m_wx.PostMessage(message, wParam, lParam);
    }
    void SetTimer(int id, unsigned ms) override {
        if (wxIsMainThread())
            m_wx.SetTimer(id, ms);
        else if (m_wx.IsWindow())
            m_window->CallAfter([this, id, ms] { m_wx.SetTimer(id, ms); });
    }
    void KillTimer(int id) override {
        if (wxIsMainThread())
            m_wx.KillTimer(id);
        else if (m_wx.IsWindow())
            m_window->CallAfter([this, id] { m_wx.KillTimer(id); });
    }

private:
    wxWindow* m_window;
    CWxMessageWindow m_wx;
};

// ---- the window ----

CZulDisplayWindow::CZulDisplayWindow(wxWindow* parent, CZulDisplayDlg& tool)
    : wxFrame(parent, wxID_ANY, CZulDisplayDlg::kTitle, wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_tool(tool),
      m_messages(std::make_unique<Messages>(this)) {
    CreateMenus();
    CreateControls();
    m_link = std::make_unique<CUsbDisplayLink>(*tool.GetContext().link);
    m_engine = std::make_unique<CZulDisplayEngine>(*m_link, *m_messages, *this);
    m_engine->WithSettings([&tool](CZulMeasState& s) {
        s = tool.Settings();
        return 0;
    });
    m_messages->Wx().Attach(this,
                            [this](unsigned m, std::uintptr_t w, std::intptr_t l) { OnMessage(m, w, l); });
    m_engine->OnCreate();
    m_engine->OnInitDialog();
}

CZulDisplayWindow::~CZulDisplayWindow() { Shutdown(); }

void CZulDisplayWindow::Shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    // Stops the link's reader: no callback of the dialogue runs after this.
    m_engine->OnDestroy();
    m_engine->WithSettings([this](CZulMeasState& s) {
        m_tool.Settings() = s;
        return 0;
    });
    m_messages->Wx().Detach();
}

void CZulDisplayWindow::CreateMenus() {
    auto* options = new wxMenu;
    options->Append(ZulDisplayId::kReadStatus, "Read Sensor &Status ...");
    options->Append(ZulDisplayId::kReadErrors, "Read &Error Queue ...");
    options->Append(ZulDisplayId::kResetSensor, "&Reset Sensor");
    options->Append(ZulDisplayId::kSelectSensor, "Se&lect Sensor");
    auto* resolution = new wxMenu;
    resolution->AppendRadioItem(ZulDisplayId::kResolution1 + 3, "0.001 dB");
    resolution->AppendRadioItem(ZulDisplayId::kResolution1 + 2, "0.01 dB");
    resolution->AppendRadioItem(ZulDisplayId::kResolution1 + 1, "0.1 dB");
    resolution->AppendRadioItem(ZulDisplayId::kResolution1, "1 dB");
    auto* bar = new wxMenuBar;
    bar->Append(options, "&Options");
    bar->Append(resolution, "&Resolution");
    SetMenuBar(bar);

    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_engine->ReadSensorStatus(); }, ZulDisplayId::kReadStatus);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_engine->ReadErrorQueue(); }, ZulDisplayId::kReadErrors);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_engine->ResetSensor(); }, ZulDisplayId::kResetSensor);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { m_engine->SelectSensor(); }, ZulDisplayId::kSelectSensor);
    for (int r = 1; r <= 4; ++r)
        Bind(
            wxEVT_MENU, [this, r](wxCommandEvent&) { m_engine->SetResolution(r); },
            ZulDisplayId::kResolution1 + r - 1);
}

void CZulDisplayWindow::CreateControls() {
    auto* panel = new wxPanel(this);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* value = new wxStaticText(panel, ZulDisplayId::kValue, "Initialize", wxDefaultPosition,
                                   wxSize(420, -1), wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
    value->SetFont(wxFont(wxFontInfo(28).Family(wxFONTFAMILY_TELETYPE).Bold()));
    top->Add(value, 0, wxALL | wxEXPAND, 8);
    top->Add(new wxStaticText(panel, ZulDisplayId::kSensor, ""), 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    top->Add(new wxStaticText(panel, ZulDisplayId::kInfo, ""), 0, wxLEFT | wxRIGHT | wxEXPAND, 8);
    top->Add(new wxStaticText(panel, ZulDisplayId::kMessage, ""), 0, wxLEFT | wxRIGHT | wxEXPAND, 8);

    auto* grid = new wxFlexGridSizer(3, 4, 4);
    auto edit = [&](int id, const char* label, const char* unit) {
        grid->Add(new wxStaticText(panel, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(panel, id, "", wxDefaultPosition, wxSize(110, -1), wxTE_PROCESS_ENTER), 0);
        grid->Add(new wxStaticText(panel, wxID_ANY, unit), 0, wxALIGN_CENTER_VERTICAL);
    };
    edit(ZulDisplayId::kFrequency, "Frequency", "MHz");
    edit(ZulDisplayId::kOffset, "Offset", "dB");
    edit(ZulDisplayId::kCount, "Averaging", "");
    top->Add(grid, 0, wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(panel, ZulDisplayId::kApply, "&Apply"), 0, wxALL, 4);
    buttons->Add(new wxButton(panel, ZulDisplayId::kZero, "&Zero"), 0, wxALL, 4);
    buttons->Add(new wxToggleButton(panel, ZulDisplayId::kOffsetOn, "Offset &On"), 0, wxALL, 4);
    buttons->Add(new wxToggleButton(panel, ZulDisplayId::kManual, "&Manual"), 0, wxALL, 4);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(panel, wxID_OK, "E&xit"), 0, wxALL, 4);
    top->Add(buttons, 0, wxALL | wxEXPAND, 4);
    panel->SetSizer(top);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_engine->Apply(); }, ZulDisplayId::kApply);
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { m_engine->Apply(); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_engine->Zero(); }, ZulDisplayId::kZero);
    Bind(
        wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { m_engine->ToggleOffsetCorrection(); },
        ZulDisplayId::kOffsetOn);
    Bind(
        wxEVT_TOGGLEBUTTON, [this](wxCommandEvent&) { m_engine->ToggleManualAveraging(); },
        ZulDisplayId::kManual);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CloseTool(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CloseTool(); }, wxID_CANCEL);
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            CloseTool();
        else
            event.Skip();
    });
    // Typed text only: ChangeValue from the dialogue sends no event.
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent& e) { m_engine->OnFrequencyEdited(e.GetString().utf8_string()); },
        ZulDisplayId::kFrequency);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent& e) { m_engine->OnOffsetEdited(e.GetString().utf8_string()); },
        ZulDisplayId::kOffset);
    Bind(
        wxEVT_TEXT, [this](wxCommandEvent& e) { m_engine->OnCountEdited(e.GetString().utf8_string()); },
        ZulDisplayId::kCount);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseTool(); });
}

void CZulDisplayWindow::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    if (m_shutDown) return;
    switch (message) {
    case WM_TIMER:
        m_engine->OnTimer(static_cast<int>(wParam));
        break;
    case WM_DEVICECHANGE:
        m_engine->OnDeviceChange(static_cast<unsigned>(wParam), static_cast<std::uintptr_t>(lParam));
        break;
    default:
        break;
    }
}

void CZulDisplayWindow::CloseTool() {
    if (m_closed) return;
    m_closed = true;
    Shutdown();
    m_tool.PostToolClosed(m_tool.GetContext().autoClose, 0);
    Destroy();
}

void CZulDisplayWindow::DestroyQuietly() {
    if (m_closed) return;
    m_closed = true;
    Shutdown();
    Destroy();
}

std::string CZulDisplayWindow::GetValueText() const {
    return static_cast<wxStaticText*>(FindWindow(ZulDisplayId::kValue))->GetLabel().utf8_string();
}

template <typename F>
void CZulDisplayWindow::Queue(F&& action) {
    // Always through the event queue, so that the reader thread's calls and
    // the GUI thread's own keep their order.
    CallAfter(std::forward<F>(action));
}

void CZulDisplayWindow::ShowValueText(const std::string& text) {
    Queue([this, text] {
        m_textShown = true;
        m_readingsAtText = m_engine->GetReadingCount();
        static_cast<wxStaticText*>(FindWindow(ZulDisplayId::kValue))->SetLabel(wxString::FromUTF8(text));
    });
}

void CZulDisplayWindow::ShowReading(float watts) {
    // A status text stays until a new reading arrives while measuring.
    if (m_textShown && (m_engine->GetReadingCount() == m_readingsAtText ||
                        m_engine->GetState() != CZulDisplayEngine::kMeasuring))
        return;
    m_textShown = false;
    std::string number, unit;
    const char sign = m_engine->WithSettings([&](CZulMeasState& s) {
        s.FormatValue(number, watts);
        s.GetUnitText(unit);
        return s.GetSignChar();
    });
    const std::string text = std::string(1, sign) + number + " " + unit;
    static_cast<wxStaticText*>(FindWindow(ZulDisplayId::kValue))->SetLabel(wxString::FromUTF8(text));
}

void CZulDisplayWindow::ShowSensorName(const std::string& text) {
    Queue([this, text] {
        FindWindow(ZulDisplayId::kSensor)->SetLabel(wxString::FromUTF8(text));
        if (text.empty()) FindWindow(ZulDisplayId::kInfo)->SetLabel("");
    });
}

void CZulDisplayWindow::ClearMessageField() {
    Queue([this] { FindWindow(ZulDisplayId::kMessage)->SetLabel(""); });
}

void CZulDisplayWindow::SetEditText(int id, const std::string& text) {
    Queue([this, id, text] {
        static_cast<wxTextCtrl*>(FindWindow(id))->ChangeValue(wxString::FromUTF8(text));
    });
}

void CZulDisplayWindow::SetFrequencyText(const std::string& text) {
    SetEditText(ZulDisplayId::kFrequency, text);
}
void CZulDisplayWindow::SetCountText(const std::string& text) { SetEditText(ZulDisplayId::kCount, text); }
void CZulDisplayWindow::SetOffsetText(const std::string& text) { SetEditText(ZulDisplayId::kOffset, text); }

void CZulDisplayWindow::EnableApply(bool enable) {
    Queue([this, enable] { FindWindow(ZulDisplayId::kApply)->Enable(enable); });
}

void CZulDisplayWindow::SetBusyCursor(bool busy) {
    Queue([this, busy] { SetCursor(busy ? *wxHOURGLASS_CURSOR : wxNullCursor); });
}

void CZulDisplayWindow::ShowManualAveraging(bool manual) {
    Queue([this, manual] {
        FindWindow(ZulDisplayId::kCount)->Enable(manual);
        static_cast<wxToggleButton*>(FindWindow(ZulDisplayId::kManual))->SetValue(manual);
    });
}

void CZulDisplayWindow::ShowOffsetCorrection(bool on) {
    Queue([this, on] {
        FindWindow(ZulDisplayId::kOffset)->Enable(on);
        static_cast<wxToggleButton*>(FindWindow(ZulDisplayId::kOffsetOn))->SetValue(on);
    });
}

void CZulDisplayWindow::CheckResolution(int resolution) {
    Queue([this, resolution] {
        if (resolution >= 1 && resolution <= 4)
            GetMenuBar()->Check(ZulDisplayId::kResolution1 + resolution - 1, true);
    });
}

void CZulDisplayWindow::EnableSelectSensor(bool enable) {
    Queue([this, enable] { GetMenuBar()->Enable(ZulDisplayId::kSelectSensor, enable); });
}

void CZulDisplayWindow::AddErrorQueueEntry(std::uint8_t error) {
    Queue([this, error] {
        m_errorQueue += std::to_string(error) + " " + CZulFormat::GetErrorName(error) + "\n";
    });
}

void CZulDisplayWindow::AppendStatusText(const std::string& text) {
    Queue([this, text] { m_status += text; });
}

void CZulDisplayWindow::OpenErrorQueue() {
    Queue([this] {
        ShowMessage(m_errorQueue.empty() ? "No errors." : m_errorQueue, "Error queue", MbButtons::Ok,
                    MbIcon::Information);
    });
}

void CZulDisplayWindow::OpenSensorStatus() {
    Queue([this] { ShowMessage(m_status, "Sensor status", MbButtons::Ok, MbIcon::Information); });
}

void CZulDisplayWindow::ShowError(const std::string& text) {
    Queue([text] { ShowMessage(text, "Error", MbButtons::Ok, MbIcon::Stop); });
}
