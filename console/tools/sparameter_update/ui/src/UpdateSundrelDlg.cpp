/*
 * Builds the windowed S-parameter update tool. CUpdateSundrelDlg is the lasting tool object: it
 * holds the inputs, the two file combos, the placement and the hex view, and Serialize saves them.
 * CUpdateSundrelWindow is made each time the tool opens, around a fresh CSParameterUpdate, and the
 * window is that update's view through the CSParameterView overrides. Button, text and routed
 * messages call into the update. Inputs are copied from the tool object into the update when the
 * window is made, and ReadControls copies them back. CRestoreDialog asks for the backup file that
 * Restore writes back.
 */
#include "UpdateSundrelDlg.h"

#include <cstdio>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "AppPaths.h"
#include "BrowseForFolder.h"
#include "CFormat.h"
#include "CUsbLayer.h"
#include "WxMessageWindow.h"

namespace {
// Filters are wx wildcard strings, in pairs of description and pattern separated by '|'.
constexpr const char* kSParamFilter = "S-Parameter Files (*.s2p)|*.s2p|All Files (*.*)|*.*";
constexpr const char* kUncertaintyFilter = "Uncertainty Files (*.txt)|*.txt|All Files (*.*)|*.*";
constexpr const char* kBackupFilter = "Backup Files (*.bak)|*.bak|All Files (*.*)|*.*";
// Applied as the maximum length of both operator edits.
constexpr int kMaxOperatorText = 63;
}  // namespace

// ---- the tool object ----

CUpdateSundrelDlg::CUpdateSundrelDlg() = default;

CUpdateSundrelDlg::~CUpdateSundrelDlg() = default;

// The inputs load and store through their own settings section, not the archive. The combos are
// then pointed at the current input fields before they serialize. Reading must follow the same
// order as writing: combos, placement, hex view.
void CUpdateSundrelDlg::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        m_inputs.StoreSettings();
    else
        m_inputs.LoadSettings();
    m_sParamCombo.SetTarget(&m_inputs.sParamFile, nullptr);
    m_sParamCombo.Serialize(ar);
    m_uncertaintyCombo.SetTarget(&m_inputs.uncertaintyFile, nullptr);
    m_uncertaintyCombo.Serialize(ar);
    m_layout.Serialize(ar);
    m_hexView.Serialize(ar);
}

// ---- the restore dialog ----

CRestoreDialog::CRestoreDialog(wxWindow* parent, const std::string& backupFile)
    : wxDialog(parent, wxID_ANY, "Restore S-Parameters"), m_backupFile(backupFile) {
    // These ids repeat the main window's file ids, but each set lives in a separate top-level
    // window, so FindWindow lookups never cross.
    constexpr int kFile = 1035, kBrowse = 1038;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Backup File"), 0, wxLEFT | wxTOP, 6);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    auto* combo = new wxComboBox(this, kFile, "", wxDefaultPosition, wxSize(360, -1));
    line->Add(combo, 1, wxALL | wxEXPAND, 4);
    line->Add(new wxButton(this, kBrowse, "Bro&wse..."), 0, wxALL, 4);
    top->Add(line, 0, wxEXPAND);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(top);
    m_combo.SetDialog(this);
    m_combo.AttachCtrl(kFile);
    // The combo edits m_backupFile, which starts as the path passed in.
    m_combo.Init(&m_backupFile, this);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::string folder = AppPaths().GetBackupDirectory();
            m_combo.Browse(kBackupFilter, "Open Backup File", false, folder.c_str());
        },
        kBrowse);
    Bind(
        wxEVT_BUTTON,
        [this, combo](wxCommandEvent& event) {
            // The typed name is taken on OK. Skip lets wx's own OK handling still end the modal
            // loop with wxID_OK.
            m_backupFile = combo->GetValue().utf8_string();
            event.Skip();
        },
        wxID_OK);
}

// ---- the window's messages ----

class CUpdateSundrelWindow::Messages : public CWxMessageWindow {
public:
    CWxMessageWindow& Wx() { return *this; }
};

// ---- the window ----

CUpdateSundrelWindow::CUpdateSundrelWindow(wxWindow* parent, CUpdateSundrelDlg& tool)
    : CToolWindow(parent, tool.GetContext(), CUpdateSundrelDlg::kTitle,
                  (wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX) | wxFRAME_FLOAT_ON_PARENT),
      m_tool(tool),
      m_messages(std::make_unique<Messages>()) {
    // Menu 135: the console's Help.
    SetMenus({}, true);
    // The controls exist before m_update does, which is why the kSParamFile text handler checks
    // m_update for null.
    CreateControls();
    const CToolContext& context = tool.GetContext();
    m_link = std::make_unique<CUsbTransferLink>(*context.link);
    m_update = std::make_unique<CSParameterUpdate>(*m_link, *m_messages, *this);
    m_update->SetMainDlg(context.console);
    m_update->SetCommandLine(context.switches);
    m_update->SetRun(context.run);
    m_update->SetWindowBox(&m_windowBox);
    m_update->SetBackupFolder([] { return AppPaths().GetBackupDirectory(); });
    m_update->SetTempFolder(AppPaths().GetDataDir());
    // The update starts from the settings the tool object loaded or last accepted.
    m_update->Inputs() = tool.Inputs();
    // Messages are routed to OnMessage before the update is initialised.
    m_messages->Wx().Attach(this,
                            [this](unsigned m, std::uintptr_t w, std::intptr_t l) { OnMessage(m, w, l); });
    m_update->OnInitDialog();
    // Run once so that the enabled fields and the start button match the check box's state at this
    // point.
    OnKeepCurrent();
}

// OnDestroy runs while messages still arrive. Detaching next stops further calls into the update.
CUpdateSundrelWindow::~CUpdateSundrelWindow() {
    m_update->OnDestroy();
    m_messages->Wx().Detach();
    // Resetting here destroys the update while m_windowBox, which it holds a pointer to, still
    // exists. By declaration order, m_windowBox would otherwise be destroyed first.
    m_update.reset();
}

void CUpdateSundrelWindow::CreateControls() {
    using namespace SParameterId;
    wxPanel* panel = GetPanel();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxCheckBox(panel, kKeepCurrent, "&Keep Current S-Parameter Data"), 0, wxALL, 6);

    // Adds a label, then a stretching combo with its browse button on one line.
    auto fileRow = [panel, top](const char* label, int combo, int browse, const char* browseLabel) {
        top->Add(new wxStaticText(panel, wxID_ANY, label), 0, wxLEFT | wxRIGHT, 6);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxComboBox(panel, combo, "", wxDefaultPosition, wxSize(340, -1)), 1, wxALL | wxEXPAND,
                  3);
        line->Add(new wxButton(panel, browse, browseLabel), 0, wxALL, 3);
        top->Add(line, 0, wxLEFT | wxRIGHT | wxEXPAND, 3);
    };
    fileRow("S-&Parameter File", kSParamFile, kSParamBrowse, "Bro&wse...");
    fileRow("&Uncertainty File", kUncertaintyFile, kUncertaintyBrowse, "Brows&e...");

    // Adds a label and a stretching edit, centred vertically, to the given row sizer.
    auto labelled = [panel](wxSizer* sizer, const char* label, int id, long style = 0) {
        sizer->Add(new wxStaticText(panel, wxID_ANY, label), 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
        sizer->Add(new wxTextCtrl(panel, id, "", wxDefaultPosition, wxSize(140, -1), style), 1,
                   wxALL | wxEXPAND, 3);
    };
    auto* limits =
        new wxStaticBoxSizer(wxHORIZONTAL, panel, "Nominal Power Limits of Sensor/2-Port Combination");
    labelled(limits, "&Lower [W]", kLower);
    labelled(limits, "&Upper [W]", kUpper);
    top->Add(limits, 0, wxALL | wxEXPAND, 6);
    auto* device = new wxBoxSizer(wxHORIZONTAL);
    labelled(device, "S-Parameter Device &Mnemonic", kMnemonic);
    top->Add(device, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);
    top->Add(new wxCheckBox(panel, kActiveByDefault, "S-Parameter Correction Active by &Default"), 0, wxALL,
             6);
    auto* operatorBox = new wxStaticBoxSizer(wxHORIZONTAL, panel, "Operator");
    labelled(operatorBox, "C&alibration Lab", kCalibrationLab);
    labelled(operatorBox, "Calibration E&ngineer", kCalibrationEngineer);
    top->Add(operatorBox, 0, wxALL | wxEXPAND, 6);
    static_cast<wxTextCtrl*>(FindWindow(kCalibrationLab))->SetMaxLength(kMaxOperatorText);
    static_cast<wxTextCtrl*>(FindWindow(kCalibrationEngineer))->SetMaxLength(kMaxOperatorText);

    top->Add(new wxGauge(panel, kProgress, 100), 0, wxALL | wxEXPAND, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(panel, kStart, "&Start"), 0, wxALL, 4);
    buttons->Add(new wxButton(panel, kBackupFolder, "Select &Backup Directory..."), 0, wxALL, 4);
    buttons->Add(new wxButton(panel, kRestore, "&Restore..."), 0, wxALL, 4);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(panel, wxID_OK, "&OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(panel, wxID_CANCEL, "&Cancel"), 0, wxALL, 4);
    top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 6);
    SetPanelSizer(top);
    // Placement is restored after the sizer is set, so the saved size and position override the
    // fitted layout.
    RestorePlacement(m_tool.Layout());
    // The files' entries take Enter themselves: the typed name is the one
    // that Start reads.
    AddFileField(kSParamFile);
    AddFileField(kUncertaintyFile);
    // The combos belong to the tool object and outlive each window. They are re-pointed at this
    // window and at the tool's input fields every time the window is made.
    SParameterInputs& inputs = m_tool.Inputs();
    m_tool.SParamCombo().SetDialog(this);
    m_tool.SParamCombo().AttachCtrl(kSParamFile);
    m_tool.SParamCombo().Init(&inputs.sParamFile, this);
    m_tool.UncertaintyCombo().SetDialog(this);
    m_tool.UncertaintyCombo().AttachCtrl(kUncertaintyFile);
    m_tool.UncertaintyCombo().Init(&inputs.uncertaintyFile, this);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Start(); }, kStart);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Restore(); }, kRestore);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SelectBackupFolder(); }, kBackupFolder);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnKeepCurrent(); }, kKeepCurrent);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            const std::string folder = AppPaths().GetDataDir();
            // Browse returns false when no file is chosen, and nothing changes.
            if (!m_tool.SParamCombo().Browse(kSParamFilter, "Select a file", false, folder.c_str())) return;
            // ChangeValue sends no text event. The chosen name is then copied into the update by
            // hand so the start button is checked against it.
            static_cast<wxTextCtrl*>(FindWindow(SParameterId::kMnemonic))
                ->ChangeValue(
                    wxString::FromUTF8(CSParameterUpdate::GetFileTitle(m_tool.Inputs().sParamFile)));
            m_update->Inputs().sParamFile = m_tool.Inputs().sParamFile;
            m_update->UpdateStartButton();
        },
        kSParamBrowse);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_tool.UncertaintyCombo().Browse(kUncertaintyFilter, nullptr, false, nullptr);
        },
        kUncertaintyBrowse);
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent&) {
            // This handler can fire while the controls are set up, before the update exists.
            if (!m_update) return;
            // Each edit of the typed name re-checks the start button.
            m_update->Inputs().sParamFile = Text(SParameterId::kSParamFile);
            m_update->UpdateStartButton();
        },
        kSParamFile);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CloseTool(true); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CloseTool(false); }, wxID_CANCEL);
    // No Skip here, so wx does not close the window itself. Only CloseTool ends it, through
    // Destroy.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseTool(false); });
}

std::string CUpdateSundrelWindow::Text(int id) const {
    wxWindow* control = FindWindow(id);
    // The combo is tried first. Any other control type, or a missing id, yields an empty string.
    if (auto* combo = dynamic_cast<wxComboBox*>(control)) return combo->GetValue().utf8_string();
    if (auto* edit = dynamic_cast<wxTextCtrl*>(control)) return edit->GetValue().utf8_string();
    return std::string();
}

bool CUpdateSundrelWindow::ReadLimit(int id, float& limit) {
    // An empty refusal means the text was accepted as a limit.
    const std::string refusal = CSParameterUpdate::ReadLimit(Text(id), limit);
    if (refusal.empty()) return true;
    // Unattended runs print the refusal to stderr. Otherwise a message box shows it and focus
    // returns to the failing edit.
    if (m_update && m_update->IsUnattended()) {
        std::fprintf(stderr, "Error: %s\n", refusal.c_str());
    } else {
        GetMessageBox().Show(refusal, "Tessaly", MbButtons::Ok, MbIcon::Exclamation);
        FindWindow(id)->SetFocus();
    }
    return false;
}

bool CUpdateSundrelWindow::ReadControls(SParameterInputs& inputs) {
    using namespace SParameterId;
    inputs.keepCurrent = static_cast<wxCheckBox*>(FindWindow(kKeepCurrent))->GetValue();
    inputs.sParamFile = Text(kSParamFile);
    inputs.uncertaintyFile = Text(kUncertaintyFile);
    // If the lower limit is refused, the upper is not read and the tool object is not updated;
    // inputs may then be partly filled.
    if (!ReadLimit(kLower, inputs.lowerLimit) || !ReadLimit(kUpper, inputs.upperLimit)) return false;
    inputs.mnemonic = Text(kMnemonic);
    inputs.activeByDefault = static_cast<wxCheckBox*>(FindWindow(kActiveByDefault))->GetValue();
    inputs.calibrationLab = Text(kCalibrationLab);
    inputs.calibrationEngineer = Text(kCalibrationEngineer);
    // Saving into the tool object makes the accepted values the next window's start and what
    // Serialize stores.
    m_tool.Inputs() = inputs;
    m_tool.Inputs().keepCurrent = false;  // not stored
    return true;
}

void CUpdateSundrelWindow::FillControls(const SParameterInputs& inputs) {
    using namespace SParameterId;
    // ChangeValue is used so that filling sends no text events, and so does not re-run the
    // kSParamFile handler.
    auto set = [this](int id, const std::string& text) {
        wxWindow* control = FindWindow(id);
        if (auto* combo = dynamic_cast<wxComboBox*>(control))
            combo->ChangeValue(wxString::FromUTF8(text));
        else if (auto* edit = dynamic_cast<wxTextCtrl*>(control))
            edit->ChangeValue(wxString::FromUTF8(text));
    };
    static_cast<wxCheckBox*>(FindWindow(kKeepCurrent))->SetValue(inputs.keepCurrent);
    set(kSParamFile, inputs.sParamFile);
    set(kUncertaintyFile, inputs.uncertaintyFile);
    set(kLower, FormatC("%g", inputs.lowerLimit));
    set(kUpper, FormatC("%g", inputs.upperLimit));
    set(kMnemonic, inputs.mnemonic);
    static_cast<wxCheckBox*>(FindWindow(kActiveByDefault))->SetValue(inputs.activeByDefault);
    set(kCalibrationLab, inputs.calibrationLab);
    set(kCalibrationEngineer, inputs.calibrationEngineer);
}

void CUpdateSundrelWindow::EnableStart(bool enable) { FindWindow(SParameterId::kStart)->Enable(enable); }

void CUpdateSundrelWindow::EnableRestore(bool enable) { FindWindow(SParameterId::kRestore)->Enable(enable); }

void CUpdateSundrelWindow::OnKeepCurrent() {
    using namespace SParameterId;
    const bool keep = static_cast<wxCheckBox*>(FindWindow(kKeepCurrent))->GetValue();
    // Keeping the current data disables every field of a new data set. The active-by-default check
    // box and the buttons stay enabled.
    for (int id : {kUncertaintyFile, kUncertaintyBrowse, kSParamFile, kSParamBrowse, kUpper, kLower,
                   kMnemonic, kCalibrationLab, kCalibrationEngineer})
        FindWindow(id)->Enable(!keep);
    // The update's flag and its start button follow the check box.
    m_update->Inputs().keepCurrent = keep;
    m_update->UpdateStartButton();
}

void CUpdateSundrelWindow::Start() {
    // Histories are added before the update starts, so the names used are kept even if the start
    // is refused.
    m_tool.SParamCombo().AddHistory();
    m_tool.UncertaintyCombo().AddHistory();
    m_update->Start();
}

void CUpdateSundrelWindow::Restore() {
    // The dialog opens at the update's current backup path and has no parent window. Cancel leaves
    // everything unchanged.
    CRestoreDialog dialog(nullptr, m_update->GetBackupPath());
    BindHelpKey(dialog, GetToolContext().help);
    if (dialog.ShowModal() != wxID_OK) return;
    m_update->Restore(dialog.GetBackupFile());
}

void CUpdateSundrelWindow::SelectBackupFolder() {
    const std::string start = AppPaths().GetBackupDirectory();
    // The folder is stored only when the browse succeeds, so the zeroed buffer is never used.
    char chosen[4096] = {};
    if (BrowseForFolder(this, start.c_str(), chosen, sizeof chosen)) AppPaths().SetBackupPath(chosen);
}

void CUpdateSundrelWindow::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case WM_USB_DATA:
        m_update->OnUsbData();
        break;
    // In the window, timers arrive as WM_TIMER messages with the timer id in wParam.
    case WM_TIMER:
        m_update->OnTimer(static_cast<int>(wParam));
        break;
    case WM_DEVICECHANGE:
        m_update->OnDeviceChange(static_cast<unsigned>(wParam), static_cast<std::uintptr_t>(lParam));
        break;
    default:
        m_update->OnMessage(message, wParam, lParam);
        break;
    }
}

void CUpdateSundrelWindow::CloseTool(bool readControls) {
    // Set before ReadControls, so a close request that comes during a refusal message box returns
    // here instead of running twice.
    if (m_closed) return;
    // A data set half sent would leave the sensor waiting for the rest of
    // its block: the window stays until the transfer has ended. A backup
    // being read only ends unread.
    if (m_update->GetState() == CSParameterUpdate::kDownloading) {
        ShowMessage(kBusyClosingText, CUpdateSundrelDlg::kTitle, MbButtons::Ok, MbIcon::Information);
        return;
    }
    m_closed = true;
    SParameterInputs inputs;
    if (readControls && !ReadControls(inputs)) {
        // Cleared again so the refused OK can be pressed once more.
        m_closed = false;  // OK stays until the values are accepted
        return;
    }
    // The update is closed before Destroy, which wx carries out later.
    m_update->Close();
    Destroy();
}

void CUpdateSundrelWindow::SetProgress(int percent) {
    // The value is clamped into the gauge's range of 0 to 100. For example, 130 shows as 100 and
    // -5 shows as 0.
    static_cast<wxGauge*>(FindWindow(SParameterId::kProgress))->SetValue(std::max(0, std::min(percent, 100)));
}

int CUpdateSundrelWindow::GetGaugeValue() const {
    return static_cast<wxGauge*>(FindWindow(SParameterId::kProgress))->GetValue();
}
