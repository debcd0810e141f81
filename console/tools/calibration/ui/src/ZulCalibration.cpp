/*
 * Makes up the calibration tool's wx window and its settings. CZulCalibration holds the file
 * names, combos, masks and layout that Serialize stores and loads through the ini file.
 * CZulCalibrationWindow builds the controls, makes a USB link and a CCalibrationTransfer over a
 * CWxMessageWindow, and routes button presses, message-window messages and closing to the
 * transfer. The transfer reports back through SetProgress and EnableTransferStarts, which drive
 * the gauge and the three start buttons.
 */
#include "ZulCalibration.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "CIniFile.h"
#include "CUsbLayer.h"
#include "WxMessageWindow.h"

namespace {
// Each pair is a description and a pattern, in the wx file-dialog filter form.
constexpr const char* kCalibrationFilter =
    "Binary Files (*.bin)|*.bin|Calibration Files (*.cal)|*.cal|TXT Files (*.txt)|*.txt|DAT Files "
    "(*.dat)|*.dat";
constexpr const char* kDescriptorFilter = "Binary Files (*.bin)|*.bin";

// One routine serves both storing and loading, so the keys are read back in the order they were
// written, with 0 for a missing key.
void SerializeInt(CArchive& ar, const char* key, int& value) {
    if (ar.IsStoring())
        IniWriteInt(CZulCalibration::kSection, key, value);
    else
        value = IniReadInt(CZulCalibration::kSection, key, 0);
}

std::string ComboText(wxWindow* window, int id) {
    // The id must name a wxComboBox made by CreateControls; any other window here would be used
    // through the wrong type.
    return static_cast<wxComboBox*>(window->FindWindow(id))->GetValue().utf8_string();
}
}  // namespace

// ---- the tool object ----

CZulCalibration::CZulCalibration() = default;

CZulCalibration::~CZulCalibration() = default;

void CZulCalibration::Serialize(CArchive& ar) {
    SerializeInt(ar, "DlMask0", m_downloadMask[0]);
    SerializeInt(ar, "DlMask1", m_downloadMask[1]);
    SerializeInt(ar, "UlMask0", m_uploadMask[0]);
    SerializeInt(ar, "UlMask1", m_uploadMask[1]);
    // Each combo is pointed at its file name before it is serialized, so loading fills that string
    // and storing saves it.
    m_readCombo.SetTarget(&m_readFile, nullptr);
    m_readCombo.Serialize(ar);
    m_writeCombo.SetTarget(&m_writeFile, nullptr);
    m_writeCombo.Serialize(ar);
    m_layout.Serialize(ar);
    m_hexView.Serialize(ar);
    m_descriptorCombo.SetTarget(&m_descriptorFile, nullptr);
    m_descriptorCombo.Serialize(ar);
}

// ---- the window's messages ----

class CZulCalibrationWindow::Messages : public CWxMessageWindow {
public:
    // Gives the base-class view on which Attach and Detach are called.
    CWxMessageWindow& Wx() { return *this; }
};

// ---- the window ----

CZulCalibrationWindow::CZulCalibrationWindow(wxWindow* parent, CZulCalibration& tool)
    : CToolWindow(parent, tool.GetContext(), CZulCalibration::kTitle,
                  wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT),
      m_tool(tool),
      m_messages(std::make_unique<Messages>()) {
    // The controls exist before the transfer starts, since the transfer's calls into the view find
    // the gauge and buttons by id.
    CreateControls();
    const CToolContext& context = tool.GetContext();
    m_link = std::make_unique<CUsbTransferLink>(*context.link);
    // The link, the message window and this view are all made before the transfer, which keeps
    // references to them.
    m_transfer = std::make_unique<CCalibrationTransfer>(*m_link, *m_messages, *this);
    m_transfer->SetMainDlg(context.console);
    if (context.machine) m_transfer->SetServiceCode(context.machine->GetServiceCode());
    // Attach stores the window the messages go to, so it precedes OnInitDialog, which starts the
    // watchdog timer through it.
    m_messages->Wx().Attach(this,
                            [this](unsigned m, std::uintptr_t w, std::intptr_t l) { OnMessage(m, w, l); });
    m_transfer->OnInitDialog();
}

CZulCalibrationWindow::~CZulCalibrationWindow() {
    // The transfer stops its timers and hands the link back before the message window is detached,
    // so its KillTimer calls still find a window.
    m_transfer->OnDestroy();
    m_messages->Wx().Detach();
    m_transfer.reset();
}

void CZulCalibrationWindow::CreateControls() {
    using namespace CalibrationId;
    wxPanel* panel = GetPanel();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* data = new wxStaticBoxSizer(wxVERTICAL, panel, "Calibration Data File");
    // Each row is a combo, its Browse button and its action button, with only the combo
    // stretching.
    auto row = [panel](wxSizer* box, int combo, int browse, const char* browseLabel, int action,
                       const char* actionLabel) {
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->Add(new wxComboBox(panel, combo, "", wxDefaultPosition, wxSize(320, -1)), 1, wxALL | wxEXPAND,
                  3);
        line->Add(new wxButton(panel, browse, browseLabel), 0, wxALL, 3);
        line->Add(new wxButton(panel, action, actionLabel), 0, wxALL, 3);
        box->Add(line, 0, wxEXPAND);
    };
    row(data, kReadFile, kReadBrowse, "&Browse...", kRead, "&Read");
    row(data, kWriteFile, kWriteBrowse, "B&rowse...", kWrite, "&Write");
    top->Add(data, 0, wxALL | wxEXPAND, 6);
    auto* descriptor = new wxStaticBoxSizer(wxVERTICAL, panel, "Target Descriptor");
    row(descriptor, kDescriptorFile, kDescriptorBrowse, "Br&owse...", kDescriptorRead, "R&ead");
    top->Add(descriptor, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);
    top->Add(new wxGauge(panel, kProgress, 100), 0, wxALL | wxEXPAND, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(panel, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(panel, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    top->Add(buttons, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 6);
    SetPanelSizer(top);
    // The saved placement is restored after the sizer is set, so it overrides the sizer's default
    // size.
    RestorePlacement(m_tool.Layout());

    // The three combos are bound alike: each to the window, its control id and the file name it
    // edits.
    const struct {
        CUserComboFile& combo;
        std::string& file;
        int id;
    } combos[] = {{m_tool.ReadCombo(), m_tool.ReadFile(), kReadFile},
                  {m_tool.WriteCombo(), m_tool.WriteFile(), kWriteFile},
                  {m_tool.DescriptorCombo(), m_tool.DescriptorFile(), kDescriptorFile}};
    for (const auto& c : combos) {
        c.combo.SetDialog(this);
        c.combo.AttachCtrl(c.id);
        c.combo.Init(&c.file, this);
        // Enter keeps the typed name for the next transfer; the window stays.
        AddFileField(c.id);
    }

    // The start buttons call the window's methods, which take the typed names first and then let
    // the transfer refuse while a job runs.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ReadCalibrationData(); }, kRead);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { WriteCalibrationData(); }, kWrite);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ReadTargetDescriptor(); }, kDescriptorRead);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_tool.ReadCombo().Browse(kCalibrationFilter, "Save calibration data to", true, nullptr);
        },
        kReadBrowse);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_tool.WriteCombo().Browse(kCalibrationFilter, "Open calibration file", false, nullptr);
        },
        kWriteBrowse);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            m_tool.DescriptorCombo().Browse(kDescriptorFilter, "Save target descriptor to", true, nullptr);
        },
        kDescriptorBrowse);
    // OK, Cancel and the close box all end in the same CloseTool.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CloseTool(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { CloseTool(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseTool(); });
}

void CZulCalibrationWindow::ReadControls() {
    // The typed text replaces the stored names of all three files, not only the one about to be
    // used.
    m_tool.ReadFile() = ComboText(this, CalibrationId::kReadFile);
    m_tool.WriteFile() = ComboText(this, CalibrationId::kWriteFile);
    m_tool.DescriptorFile() = ComboText(this, CalibrationId::kDescriptorFile);
}

void CZulCalibrationWindow::ReadCalibrationData() {
    ReadControls();
    m_tool.ReadCombo().AddHistory();
    // A refused start still keeps the typed name in the combo's history.
    m_transfer->ReadCalibrationData(m_tool.ReadFile());
}

void CZulCalibrationWindow::ReadTargetDescriptor() {
    ReadControls();
    m_tool.DescriptorCombo().AddHistory();
    m_transfer->ReadTargetDescriptor(m_tool.DescriptorFile());
}

void CZulCalibrationWindow::WriteCalibrationData() {
    ReadControls();
    m_tool.WriteCombo().AddHistory();
    m_transfer->WriteCalibrationData(m_tool.WriteFile());
}

// Only the three messages the transfer handles are routed; any other is dropped.
void CZulCalibrationWindow::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case WM_USB_DATA:
        m_transfer->OnUsbData();
        break;
    case WM_TIMER:
        // The timer id arrives in wParam, the way CWxMessageWindow sends its ticks.
        m_transfer->OnTimer(static_cast<int>(wParam));
        break;
    case WM_DEVICECHANGE:
        m_transfer->OnDeviceChange(static_cast<unsigned>(wParam), static_cast<std::uintptr_t>(lParam));
        break;
    default:
        break;
    }
}

void CZulCalibrationWindow::CloseTool() {
    // The guard makes the close run once, however many of the close paths fire.
    if (m_closed) return;
    m_closed = true;
    // The typed names are kept in the tool object, which outlives this window.
    ReadControls();
    m_tool.PostToolClosed(m_tool.GetContext().autoClose, 0);
    Destroy();
}

void CZulCalibrationWindow::SetProgress(int percent) {
    // The percent is clamped to the gauge's range: 150 shows 100 and -5 shows 0.
    static_cast<wxGauge*>(FindWindow(CalibrationId::kProgress))
        ->SetValue(std::max(0, std::min(percent, 100)));
}

void CZulCalibrationWindow::EnableTransferStarts(bool enable) {
    // The three start buttons are switched together, so no second transfer can be started while
    // one runs.
    for (int id : {CalibrationId::kRead, CalibrationId::kWrite, CalibrationId::kDescriptorRead})
        FindWindow(id)->Enable(enable);
}

int CZulCalibrationWindow::GetGaugeValue() const {
    // Reads back the value last set, after SetProgress's clamping.
    return static_cast<wxGauge*>(FindWindow(CalibrationId::kProgress))->GetValue();
}
