/*
 * Builds the measurement display's three side windows. CSensorStatusDlg keeps its error codes in a
 * mutex-guarded list that outlives its window. Open builds that window on demand, and Destroy,
 * Exit or the close box removes it. Every pane write checks the weak window reference first, so
 * text sent while the window is closed is dropped. CSimulateMeasWindow mirrors a CSimulateMeas in
 * controls: each checkbox and Apply copies all controls back through TakeData before the owner's
 * callbacks run. CDisplayRefreshRate checks its entry through CheckRefreshRate and stays open
 * until the entry is accepted.
 */
#include "DisplayDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "CZulFormat.h"
#include "MessageBox.h"
#include "ToolWindow.h"
#include "lumetra/DisplayPresentation.h"

namespace {
// SensorStatusQueries sends these in this order; the header's count of fourteen matches the
// entries here.
constexpr const char* kStatusQueries[] = {"sens:freq?",
                                          "sens:pow:avg:aper?",
                                          "sens:pow:avg:buff:stat?",
                                          "sens:corr:offs?",
                                          "sens:corr:offs:stat?",
                                          "sens:aver:stat?",
                                          "sens:aver:coun?",
                                          "sens:aver:tcon?",
                                          "sens:aver:count:auto?",
                                          "sens:aver:count:auto:res?",
                                          "sens:aver:count:auto:type?",
                                          "sens:rang:auto?",
                                          "trig:sour?",
                                          "trig:slop?"};
// These ids go both to the buttons in Open and to CWinFont::Create, so the two uses must agree.
constexpr int kFontButton = 1042, kColourButton = 1020;
}  // namespace

// ---- error queue and sensor status ----

void CSensorStatusDlg::Open(wxWindow* parent, const std::string& title) {
    // Opening again replaces any window already shown rather than adding a second one.
    Destroy();
    auto* dialog = new wxDialog(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition,
                                wxSize(460, 360), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // m_pane is a raw pointer, so every use also checks m_window, which the weak reference empties
    // when the dialog is destroyed.
    m_pane = new wxTextCtrl(dialog, 1055, "", wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL);
    auto* clear = new wxButton(dialog, 1019, "&Clear");
    auto* exit = new wxButton(dialog, wxID_OK, "E&xit");
    auto* font = new wxButton(dialog, kFontButton, "&Font");
    auto* colour = new wxButton(dialog, kColourButton, "C&olor");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(exit, 0, wxALL, 4);
    buttons->Add(clear, 0, wxALL, 4);
    buttons->AddStretchSpacer();
    buttons->Add(font, 0, wxALL, 4);
    buttons->Add(colour, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_pane, 1, wxEXPAND | wxALL, 6);
    top->Add(buttons, 0, wxALL | wxEXPAND, 2);
    dialog->SetSizer(top);
    // The dialog is set, its layout initialised and its events bound before the saved placement is
    // applied.
    m_layout.SetDialog(dialog);
    m_layout.InitLayout();
    m_layout.BindEvents();
    m_layout.ApplyPlacement();
    BindToolHelpKey(*dialog);
    // The font helper needs the pane and the dialog before Create wires it to the Font and Colour
    // ids.
    m_font.SetWindow(m_pane, dialog);
    m_font.Create(kFontButton, kColourButton);
    m_font.ApplyColors();
    clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Clear(); });
    font->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_font.ChooseFont(); });
    colour->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_font.ChooseBckColor(); });
    // Exit and the close box destroy the dialog outright; m_window then reads null, while the
    // collected error list stays.
    exit->Bind(wxEVT_BUTTON, [dialog](wxCommandEvent&) { dialog->Destroy(); });
    dialog->Bind(wxEVT_CLOSE_WINDOW, [dialog](wxCloseEvent&) { dialog->Destroy(); });
    m_window = dialog;
    if (m_mode == kErrorQueue) {
        // Each collected code once: the list is taken out and added again.
        std::vector<std::uint8_t> codes;
        {
            // Swapping empties m_errors, so the AddError calls below both rebuild the list and
            // print each code; without the swap every code would be stored twice.
            std::lock_guard<std::mutex> lock(m_mutex);
            codes.swap(m_errors);
        }
        for (const std::uint8_t code : codes) AddError(code);
    }
    dialog->Show();
}

void CSensorStatusDlg::Destroy() {
    if (m_window) m_window->Destroy();
    m_window = nullptr;
    m_pane = nullptr;
}

// The code is stored even with no window, so a later Open can show it; the lock covers only the
// list, and the pane is written outside it.
void CSensorStatusDlg::AddError(std::uint8_t code) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors.push_back(code);
    }
    if (m_window && m_pane)
        m_pane->AppendText(wxString::FromUTF8(std::string(CZulFormat::GetErrorName(code)) + "\n"));
}

void CSensorStatusDlg::Printf(const std::string& text) {
    if (!m_window || !m_pane) return;
    // Text past 299 characters is cut before the line ends are folded.
    std::string line = text.substr(0, 299);
    // The pane shows lines; the sensor's "\r\n" becomes one line end.
    for (std::size_t at; (at = line.find("\r\n")) != std::string::npos;) line.erase(at, 1);
    m_pane->AppendText(wxString::FromUTF8(line));
}

// Empties both the list and the pane; only the error-queue mode reports the emptying through
// onCleared.
void CSensorStatusDlg::Clear() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_errors.clear();
    }
    if (m_window && m_pane) m_pane->Clear();
    if (m_mode == kErrorQueue && onCleared) onCleared();
}

// Stores or loads in the same order each time, placement first, then the pane's font and colours.
void CSensorStatusDlg::Serialize(CArchive& ar) {
    m_layout.Serialize(ar);
    m_font.Serialize(ar);
    // A loaded look reaches a window that is already open.
    if (!ar.IsStoring() && m_window && m_pane) {
        m_font.UpdateFont();
        m_font.ApplyColors();
    }
}

// Empty when no window is open.
std::string CSensorStatusDlg::GetPaneText() const {
    return m_window && m_pane ? m_pane->GetValue().utf8_string() : std::string();
}

// Returns a copy made under the lock, so a caller never sees the list mid-change.
std::vector<std::uint8_t> CSensorStatusDlg::GetErrors() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_errors;
}

std::vector<std::string> SensorStatusQueries() {
    return std::vector<std::string>(std::begin(kStatusQueries), std::end(kStatusQueries));
}

// ---- simulation ----

namespace SimId {
// TakeData, ShowUnits and the handlers find each control again by these ids, so each must be
// unique within the dialog.
constexpr int kActivate = 1000, kApply = 1007, kJitter = 1018, kOpenOnStartup = 1054, kInDbm = 1046,
              kValue1 = 1049, kValue2 = 1050, kJitterValue = 1047, kInterval = 1045, kUnit1 = 1073,
              kUnit2 = 1074, kUnitJitter = 1075;
}

CSimulateMeasWindow::CSimulateMeasWindow(wxWindow* parent, CSimulateMeas& simulation, CUserResize& layout,
                                         std::function<void(bool)> activate, std::function<void()> apply)
    : wxDialog(parent, wxID_ANY, "Measurement Simulation"),
      m_simulation(simulation),
      m_activate(std::move(activate)),
      m_apply(std::move(apply)) {
    // Three columns per row: label, edit, unit text.
    auto* grid = new wxFlexGridSizer(3, 4, 6);
    auto row = [&](const char* label, int id, const std::string& text, int unitId) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(this, id, wxString::FromUTF8(text)), 0);
        // The unit labels start as W and get ids so that ShowUnits can relabel them.
        grid->Add(new wxStaticText(this, unitId, "W"), 0, wxALIGN_CENTER_VERTICAL);
    };
    row("Value 1", SimId::kValue1, simulation.value1Text, SimId::kUnit1);
    row("Value 2", SimId::kValue2, simulation.value2Text, SimId::kUnit2);
    row("Jitter", SimId::kJitterValue, simulation.jitterText, SimId::kUnitJitter);
    grid->Add(new wxStaticText(this, wxID_ANY, "Interval"), 0, wxALIGN_CENTER_VERTICAL);
    // The edit shows the stored interval; TakeData reads it back only when it parses as a positive
    // number.
    grid->Add(new wxTextCtrl(this, SimId::kInterval, std::to_string(simulation.GetIntervalSetting())), 0);
    grid->Add(new wxStaticText(this, wxID_ANY, "ms"), 0, wxALIGN_CENTER_VERTICAL);
    auto check = [&](int id, const char* label, bool value) {
        auto* box = new wxCheckBox(this, id, label);
        box->SetValue(value);
        return box;
    };
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(check(SimId::kActivate, "&Activate", simulation.IsActive()), 0, wxALL, 4);
    top->Add(check(SimId::kJitter, "&Jitter", simulation.GetJitter()), 0, wxALL, 4);
    top->Add(check(SimId::kInDbm, "In dBm", simulation.GetInDbm()), 0, wxALL, 4);
    top->Add(check(SimId::kOpenOnStartup, "&Open on Startup", simulation.GetOpenOnStartup()), 0, wxALL, 4);
    top->Add(grid, 0, wxALL, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, SimId::kApply, "&Apply"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_OK, "E&xit"), 0, wxALL, 4);
    top->Add(buttons, 0, wxALL, 4);
    SetSizerAndFit(top);
    BindToolHelpKey(*this);
    layout.SetDialog(this);
    layout.InitLayout();
    layout.BindEvents();
    layout.ApplyPlacement();

    // Every checkbox and Apply pass through TakeData, so the simulation holds every control's
    // current value before any callback runs.
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent& e) { SetActivate(e.IsChecked()); }, SimId::kActivate);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { ApplyEntries(); }, SimId::kApply);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            // With jitter on, the jitter amount replaces the second value, so only one of those
            // two edits is enabled.
            TakeData();
            FindWindow(SimId::kJitterValue)->Enable(m_simulation.GetJitter());
            FindWindow(SimId::kValue2)->Enable(!m_simulation.GetJitter());
        },
        SimId::kJitter);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            TakeData();
            ShowUnits();
        },
        SimId::kInDbm);
    Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { TakeData(); }, SimId::kOpenOnStartup);
    // Exit and the close box destroy the window without taking the entries; only Apply and the
    // checkboxes store them.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
    // The initial control values, which came from the simulation, are copied back and parsed once;
    // units and enabled edits are then set to match.
    TakeData();
    ShowUnits();
    FindWindow(SimId::kJitterValue)->Enable(m_simulation.GetJitter());
    FindWindow(SimId::kValue2)->Enable(!m_simulation.GetJitter());
}

// Reads every control by id into the simulation, then ParseTexts converts the stored texts; each
// id's control must be of the type it is cast to.
void CSimulateMeasWindow::TakeData() {
    auto text = [this](int id) { return static_cast<wxTextCtrl*>(FindWindow(id))->GetValue().utf8_string(); };
    auto checked = [this](int id) { return static_cast<wxCheckBox*>(FindWindow(id))->GetValue(); };
    m_simulation.value1Text = text(SimId::kValue1);
    m_simulation.value2Text = text(SimId::kValue2);
    m_simulation.jitterText = text(SimId::kJitterValue);
    long interval = 0;
    // An empty, non-numeric, zero or negative entry leaves the previous interval, so "0" or "abc"
    // keeps it.
    if (wxString::FromUTF8(text(SimId::kInterval)).ToLong(&interval) && interval > 0)
        m_simulation.SetInterval(static_cast<int>(interval));
    m_simulation.SetActivate(checked(SimId::kActivate));
    m_simulation.SetJitter(checked(SimId::kJitter));
    m_simulation.SetInDbm(checked(SimId::kInDbm));
    m_simulation.SetOpenOnStartup(checked(SimId::kOpenOnStartup));
    m_simulation.ParseTexts();
}

// Relabels all three unit labels at once from the dBm setting.
void CSimulateMeasWindow::ShowUnits() {
    const char* unit = m_simulation.GetInDbm() ? "dBm" : "W";
    for (int id : {SimId::kUnit1, SimId::kUnit2, SimId::kUnitJitter}) FindWindow(id)->SetLabel(unit);
}

// This can be called from outside the dialog, so the checkbox is set first and TakeData then reads
// the new state; activate runs before apply, so the link is released or taken back before the
// display restarts.
void CSimulateMeasWindow::SetActivate(bool on) {
    static_cast<wxCheckBox*>(FindWindow(SimId::kActivate))->SetValue(on);
    TakeData();
    if (m_activate) m_activate(on);
    if (m_apply) m_apply();
}

// Stores the entries and restarts through the apply callback, leaving the link alone.
void CSimulateMeasWindow::ApplyEntries() {
    TakeData();
    if (m_apply) m_apply();
}

// ---- refresh period ----

CDisplayRefreshRate::CDisplayRefreshRate(wxWindow* parent, int milliseconds)
    : wxDialog(parent, wxID_ANY, "Display Refresh Rate"), m_rate(milliseconds) {
    // The edit starts with the current period; m_rate keeps that value until an entry is accepted.
    m_edit = new wxTextCtrl(this, 1058, std::to_string(milliseconds));
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(this, wxID_ANY, "Refresh period"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    row->Add(m_edit, 0, wxALL, 4);
    row->Add(new wxStaticText(this, wxID_ANY, "ms"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->Add(row, 0, wxALL, 6);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(top);
    BindToolHelpKey(*this);
    // This handler takes OK without passing it on, so the dialog ends only after an accepted
    // entry; Cancel keeps its default ending and leaves m_rate unchanged.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (TakeEntry()) EndModal(wxID_OK);
        },
        wxID_OK);
}

// A rejected entry leaves the dialog open and puts the value supplied by the check into the edit.
bool CDisplayRefreshRate::TakeEntry() {
    const RefreshRateCheck check = CheckRefreshRate(GetEntry());
    if (!check.accepted) {
        ShowMessage(check.message, "Display Refresh Rate", MbButtons::Ok, MbIcon::Exclamation);
        // ChangeValue replaces the text without sending a text event.
        m_edit->ChangeValue(std::to_string(check.value));
        return false;
    }
    m_rate = check.value;
    return true;
}

void CDisplayRefreshRate::SetEntry(const std::string& text) { m_edit->ChangeValue(wxString::FromUTF8(text)); }

std::string CDisplayRefreshRate::GetEntry() const { return m_edit->GetValue().utf8_string(); }
