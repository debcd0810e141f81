/*
 * Builds and runs the firmware update window. CArdenoWindow lays out the file combo, Start and
 * Abort, the progress gauge and the state pane. It then gives a CFirmwareUpdate it owns the device
 * link, the message seam, the message boxes and the file path. Button, combo and close events call
 * into that update, and window messages routed through Messages reach it via OnMessage. The update
 * reports back through the CFirmwareUpdateView methods, which may run on its writer thread, so
 * they make their control changes through OnGuiThread. CArdenoDlg keeps the path, combo history,
 * placement and pane font across window lifetimes and serializes them.
 */
#include "ArdenoDlg.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "CUsbLayer.h"
#include "MachineSettings.h"
#include "WxMessageWindow.h"

namespace {
// Label and pattern pairs for the combo's file dialog; the last pair lets any file be picked.
constexpr const char* kFilter =
    "ZUL Firmware Files (*.zul)|*.zul|BIN Files (*.bin)|*.bin|All Files (*.*)|*.*";
// Point size of the state pane's font, given to m_paneFont when the tool is built.
constexpr int kPanePoints = 10;
}  // namespace

// ---- the tool object ----

CArdenoDlg::CArdenoDlg() : m_paneFont(kPanePoints) {}

CArdenoDlg::~CArdenoDlg() = default;

void CArdenoDlg::Serialize(CArchive& ar) {
    // The combo is bound to m_filePath before it serializes, so loading fills the path. The four
    // calls run in stored order; reordering them would misread settings already saved.
    m_fileCombo.SetTarget(&m_filePath, nullptr);
    m_fileCombo.Serialize(ar);
    m_layout.Serialize(ar);
    m_paneFont.Serialize(ar);
}

// ---- the window's message seam: timers may be set from the writer thread ----

class CArdenoWindow::Messages : public CWxMessageWindow {
public:
    // The window argument is ignored; the seam is attached in the window's constructor once the
    // update exists.
    explicit Messages(wxWindow*) {}
    CWxMessageWindow& Wx() { return *this; }
};

// The program's message boxes; those shown from the writer thread wait for
// the GUI thread's turn.
class CArdenoWindow::Boxes : public CMessageBox {
public:
    explicit Boxes(wxWindow* window) : m_window(window) {}
    MbResult Show(const std::string& text, const std::string& caption, MbButtons buttons,
                  MbIcon icon) override {
        // On the GUI thread the box is shown directly and the user's answer is returned.
        if (wxIsMainThread()) return GetMessageBox().Show(text, caption, buttons, icon);
        // Off the GUI thread the texts are copied into a queued call and Ok is returned at once.
        // The calling thread therefore never gets the user's actual choice.
        m_window->CallAfter(
            [text, caption, buttons, icon] { GetMessageBox().Show(text, caption, buttons, icon); });
        return MbResult::Ok;
    }

private:
    wxWindow* m_window;
};

// ---- the window ----

CArdenoWindow::CArdenoWindow(wxWindow* parent, CArdenoDlg& tool)
    : CToolWindow(parent, tool.GetContext(), CArdenoDlg::kTitle,
                  (wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX) | wxFRAME_FLOAT_ON_PARENT),
      m_tool(tool),
      m_messages(std::make_unique<Messages>(this)),
      m_ownBox(std::make_unique<Boxes>(this)),
      m_consoleBox(std::make_unique<Boxes>(parent ? parent : this)) {
    // Menu 133: the console's Help.
    SetMenus({}, true);
    // Controls come first: the combo and the pane must exist before the update is given the path
    // and before OnInitDialog can write to them.
    CreateControls();
    const CToolContext& context = tool.GetContext();
    // m_messages and the boxes were built in the initializer list, so the update receives
    // references to live objects.
    m_update = std::make_unique<CFirmwareUpdate>(*context.link, *m_messages, *this);
    m_update->SetMainDlg(context.console);
    m_update->SetCommandLine(context.switches);
    m_update->SetRun(context.run);
    if (context.machine) m_update->SetFirmwareFolder(context.machine->GetFirmwareFolder());
    // Three boxes: one for this window, one for the console (this window when there is no parent),
    // and one CWindowMessageBox.
    m_update->SetBoxes({m_ownBox.get(), m_consoleBox.get(), &m_windowBox});
    m_update->SetFilePath(tool.FilePath());
    // The seam is attached only after m_update exists, because the handler dereferences it.
    m_messages->Wx().Attach(this,
                            [this](unsigned m, std::uintptr_t w, std::intptr_t l) { OnMessage(m, w, l); });
    // OnInitDialog runs last, after the link, console, switches, run, folder, boxes and path have
    // all been set.
    m_update->OnInitDialog();
}

CArdenoWindow::~CArdenoWindow() {
    // The update is told first, while messages still route. Detaching comes before reset so that
    // no routed message reaches a destroyed update.
    m_update->OnDestroy();
    m_messages->Wx().Detach();
    m_update.reset();
}

void CArdenoWindow::CreateControls() {
    wxPanel* panel = GetPanel();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* fileBox = new wxStaticBoxSizer(wxHORIZONTAL, panel, "Firmware File");
    auto* combo = new wxComboBox(panel, ArdenoId::kFile, "", wxDefaultPosition, wxSize(360, -1));
    fileBox->Add(combo, 1, wxALL | wxEXPAND, 4);
    fileBox->Add(new wxButton(panel, ArdenoId::kBrowse, "&Browse"), 0, wxALL, 4);
    top->Add(fileBox, 0, wxALL | wxEXPAND, 6);

    auto* download = new wxStaticBoxSizer(wxHORIZONTAL, panel, "Download");
    download->Add(new wxButton(panel, ArdenoId::kStart, "&Start"), 0, wxALL, 4);
    download->Add(new wxButton(panel, ArdenoId::kAbort, "&Abort"), 0, wxALL, 4);
    // The range is 100, so SetProgress can pass its percentage straight through.
    download->Add(new wxGauge(panel, ArdenoId::kProgress, 100), 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(download, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);

    auto* states = new wxStaticBoxSizer(wxVERTICAL, panel, "State Messages");
    auto* pane = new wxTextCtrl(panel, ArdenoId::kStatePane, "", wxDefaultPosition, wxSize(440, 220),
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2);
    states->Add(pane, 1, wxALL | wxEXPAND, 4);
    top->Add(states, 1, wxALL | wxEXPAND, 6);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(panel, ArdenoId::kFont, "Font"), 0, wxALL, 4);
    buttons->Add(new wxButton(panel, ArdenoId::kColor, "Color"), 0, wxALL, 4);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(panel, wxID_OK, "&Exit"), 0, wxALL, 4);
    top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 6);
    SetPanelSizer(top);
    // Placement is restored after the sizer is set, so a saved size overrides the computed one.
    RestorePlacement(m_tool.Layout());
    // The font object lives in CArdenoDlg and outlives this window; it is rebound to each new
    // pane.
    m_tool.PaneFont().SetWindow(pane, this);
    m_tool.PaneFont().UpdateFont();
    // Typing goes to the file, as the selected text there promises.
    SetInitialFocus(combo);
    AddFileField(ArdenoId::kFile, [this] { TakeTypedFile(); });

    CUserComboFile& file = m_tool.FileCombo();
    file.SetDialog(this);
    file.AttachCtrl(ArdenoId::kFile);
    // Init fills the combo from the stored path and history.
    file.Init(&m_tool.FilePath(), this);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Start(); }, ArdenoId::kStart);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Abort(); }, ArdenoId::kAbort);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); }, ArdenoId::kBrowse);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CloseTool(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CloseTool(); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_tool.PaneFont().ChooseFont(); }, ArdenoId::kFont);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { m_tool.PaneFont().ChooseBckColor(); }, ArdenoId::kColor);
    Bind(
        wxEVT_TEXT,
        [this, combo](wxCommandEvent&) {
            // Every edit copies the text into the path and the update, without a hint. ChangeValue
            // calls elsewhere do not raise wxEVT_TEXT, so setting the value from code never
            // arrives here.
            m_tool.FilePath() = combo->GetValue().utf8_string();
            m_update->SetFilePath(m_tool.FilePath());
        },
        ArdenoId::kFile);
    Bind(
        wxEVT_COMBOBOX,
        [this, combo](wxCommandEvent&) {
            // Picking a history entry also shows the update's hint for the new file.
            m_tool.FilePath() = combo->GetStringSelection().utf8_string();
            m_update->SetFilePath(m_tool.FilePath());
            m_update->ShowHint();
        },
        ArdenoId::kFile);
    // Escape closes as the close box does: refused while an update runs.
    Bind(wxEVT_CLOSE_WINDOW, &CArdenoWindow::OnClose, this);
}

void CArdenoWindow::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case WM_TIMER:
        // For WM_TIMER, wParam carries the timer id.
        m_update->OnTimer(static_cast<int>(wParam));
        break;
    case WM_DEVICECHANGE:
        m_update->OnDeviceChange(static_cast<std::uint32_t>(wParam), static_cast<std::uintptr_t>(lParam));
        break;
    default:
        // Any other message goes to the update unchanged.
        m_update->OnMessage(message, wParam, lParam);
        break;
    }
}

void CArdenoWindow::Start() {
    // The path as the field shows it (the update may have put it there
    // itself), entered into the history.
    const std::string path = static_cast<wxComboBox*>(FindWindow(ArdenoId::kFile))->GetValue().utf8_string();
    // AddHistory records the path that was just stored.
    m_tool.FilePath() = path;
    m_tool.FileCombo().AddHistory();
    m_update->SetFilePath(path);
    m_update->Start();
}

void CArdenoWindow::ChooseFile(const std::string& path) {
    // ChangeValue keeps the wxEVT_TEXT handler from running as well.
    static_cast<wxComboBox*>(FindWindow(ArdenoId::kFile))->ChangeValue(wxString::FromUTF8(path));
    m_tool.FilePath() = path;
    m_update->SetFilePath(path);
    m_update->ShowHint();
}

void CArdenoWindow::TakeTypedFile() {
    // The pane belongs to a running update's messages.
    if (m_running) return;
    m_tool.FilePath() = static_cast<wxComboBox*>(FindWindow(ArdenoId::kFile))->GetValue().utf8_string();
    m_update->SetFilePath(m_tool.FilePath());
    m_update->ShowHint();
}

// Only forwards the call; buttons change when the update later calls EnableControls.
void CArdenoWindow::Abort() { m_update->Abort(); }

void CArdenoWindow::Browse() {
    // Browse returns false when the dialog is cancelled, leaving everything unchanged. On success
    // the path it stored in m_tool.FilePath() is passed on.
    if (!m_tool.FileCombo().Browse(kFilter, "Select firmware file", false, nullptr)) return;
    m_update->SetFilePath(m_tool.FilePath());
    m_update->ShowHint();
}

void CArdenoWindow::OnClose(wxCloseEvent& event) {
    // While an update runs the window has no close box; where the window
    // manager shows one all the same, closing is refused.
    if (m_running && event.CanVeto()) {
        // Vetoed only when the close can be refused; a forced close still goes through CloseTool.
        event.Veto();
        return;
    }
    CloseTool();
}

void CArdenoWindow::CloseTool() {
    // m_closed makes Exit, Enter, Escape and the close box run Close and Destroy once, whichever
    // comes first.
    if (m_closed) return;
    m_closed = true;
    m_update->Close();
    // The parent is re-enabled here because EnableControls(true) disables it while an update runs.
    if (wxWindow* parent = GetParent()) parent->Enable(true);
    Destroy();
}

template <typename F>
void CArdenoWindow::OnGuiThread(F&& action) {
    // On the GUI thread the action runs at once. Other threads queue it with CallAfter, so their
    // actions run later, in the order they were queued.
    if (wxIsMainThread())
        action();
    else
        CallAfter(std::forward<F>(action));
}

void CArdenoWindow::ClearStateText() {
    OnGuiThread([this] { static_cast<wxTextCtrl*>(FindWindow(ArdenoId::kStatePane))->Clear(); });
}

void CArdenoWindow::AppendStateText(const std::string& text) {
    // text is captured by value because the lambda may run after the caller's string is gone.
    OnGuiThread([this, text] {
        std::string lines = text;
        // The pane shows line ends as the window system writes them.
        for (std::size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at))
            lines.erase(at, 1);
        static_cast<wxTextCtrl*>(FindWindow(ArdenoId::kStatePane))->AppendText(wxString::FromUTF8(lines));
    });
}

void CArdenoWindow::ScrollStateToEnd() {
    OnGuiThread([this] {
        auto* pane = static_cast<wxTextCtrl*>(FindWindow(ArdenoId::kStatePane));
        pane->ShowPosition(pane->GetLastPosition());
    });
}

void CArdenoWindow::SetProgress(int percent) {
    OnGuiThread(
        [this, percent] { static_cast<wxGauge*>(FindWindow(ArdenoId::kProgress))->SetValue(percent); });
}

void CArdenoWindow::EnableControls(bool running) {
    OnGuiThread([this, running] {
        // m_running is written inside the lambda, so only the GUI thread writes it; OnClose and
        // TakeTypedFile read it there.
        m_running = running;
        // Start needs both conditions. After EnableNewUpdate(false), EnableControls(false) leaves
        // Start disabled.
        FindWindow(ArdenoId::kStart)->Enable(!running && m_newUpdate);
        FindWindow(ArdenoId::kAbort)->Enable(running);
        FindWindow(wxID_OK)->Enable(!running);
        // The close box is hidden while an update runs; OnClose covers window managers that show
        // it anyway.
        EnableCloseButton(!running);
        if (wxWindow* parent = GetParent()) parent->Enable(!running);
    });
}

void CArdenoWindow::EnableNewUpdate(bool enable) {
    OnGuiThread([this, enable] {
        m_newUpdate = enable;
        // This mirrors EnableControls: Start is enabled only when a new update is allowed and none
        // is running.
        FindWindow(ArdenoId::kStart)->Enable(enable && !m_running);
        FindWindow(ArdenoId::kBrowse)->Enable(enable);
    });
}

void CArdenoWindow::SetBusyCursor(bool busy) {
    // wxNullCursor restores the window's normal cursor.
    OnGuiThread([this, busy] { SetCursor(busy ? *wxHOURGLASS_CURSOR : wxNullCursor); });
}

void CArdenoWindow::SetFilePath(const std::string& path) {
    OnGuiThread([this, path] {
        // ChangeValue raises no wxEVT_TEXT, so m_tool.FilePath() is not updated by this call.
        static_cast<wxComboBox*>(FindWindow(ArdenoId::kFile))->ChangeValue(wxString::FromUTF8(path));
    });
}

std::string CArdenoWindow::GetStatePaneText() const {
    // These getters read the controls directly, not through OnGuiThread, so call them on the GUI
    // thread.
    return static_cast<wxTextCtrl*>(FindWindow(ArdenoId::kStatePane))->GetValue().utf8_string();
}

int CArdenoWindow::GetGaugeValue() const {
    return static_cast<wxGauge*>(FindWindow(ArdenoId::kProgress))->GetValue();
}
