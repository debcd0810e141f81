/*
 * Builds the wxWidgets side windows of a terminal: three modeless dialogs (loop controls, output
 * postfilter, response time) that share one base class, plus two modal dialogs for the output byte
 * limit and for editing a combo box list. Each modeless window keeps its settings in m_values and
 * copies them into its controls in Refresh and back out in ReadControls. Control events either
 * call ReadControls or forward the change to the CTerminal given to Open. OK and the close box
 * only hide a window; Destroy tears it down. Serialize stores the values together with the window
 * layout.
 */
#include "TerminalSideWindows.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "CFormat.h"
#include "ToolWindow.h"
#include "terminal/ComboListEdit.h"

namespace {

// The casts are unchecked, so each id must belong to a control of the named type that MakeWindow
// or the dialog constructor created.
wxTextCtrl* Text(wxWindow* window, int id) { return static_cast<wxTextCtrl*>(window->FindWindow(id)); }
wxCheckBox* Check(wxWindow* window, int id) { return static_cast<wxCheckBox*>(window->FindWindow(id)); }
wxRadioButton* Radio(wxWindow* window, int id) { return static_cast<wxRadioButton*>(window->FindWindow(id)); }

// Parses a control's text by passing its UTF-8 bytes to TextToInt.
int ToInt(const wxString& text) { return TextToInt(text.utf8_string().c_str()); }

// A label and a control on one row.
void AddRow(wxWindow* parent, wxSizer* sizer, const char* label, wxWindow* control) {
    // The parent sizer owns the row. The label keeps its width (proportion 0) and the control
    // takes the remaining width (proportion 1), each with a 4 px border.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    row->Add(control, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    sizer->Add(row, 0, wxEXPAND);
}

wxDialog* NewSideDialog(wxWindow* parent, const char* title) {
    return new wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                        wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
}

// The stretch spacer pushes the single OK button to the right. It uses wxID_OK so the
// BindCommonButtons handler hides the window. Call this after every row is added, because
// SetSizerAndFit sizes the dialog to the sizer's content at that moment.
void FinishSideDialog(wxDialog* dialog, wxBoxSizer* top) {
    auto* ok = new wxBoxSizer(wxHORIZONTAL);
    ok->AddStretchSpacer();
    ok->Add(new wxButton(dialog, wxID_OK, "OK"), 0, wxALL, 4);
    top->Add(ok, 0, wxEXPAND | wxALL, 4);
    dialog->SetSizerAndFit(top);
}

// Replaces the items in the order of the deque, then sets the edit text. ChangeValue, unlike
// SetValue, sends no wxEVT_TEXT.
void FillList(wxComboBox* combo, const std::deque<std::string>& entries, const std::string& text) {
    combo->Clear();
    for (const std::string& entry : entries) combo->Append(wxString::FromUTF8(entry));
    combo->ChangeValue(wxString::FromUTF8(text));
}

}  // namespace

// ---- shared by the three modeless windows ----

CTerminalSideWindow::CTerminalSideWindow() = default;

// Removes any open window so that no bound lambda can run after the object that it captured in
// this is gone.
CTerminalSideWindow::~CTerminalSideWindow() { Destroy(); }

// The order matters. The old window goes first, and m_terminal is set before MakeWindow so that
// Terminal() already answers there (the response time window calls it). The layout needs the
// dialog before InitLayout, BindEvents and ApplyPlacement. Refresh fills the controls before Show,
// so the window never shows empty fields.
void CTerminalSideWindow::Open(wxWindow* parent, CTerminal& terminal) {
    Destroy();
    m_terminal = &terminal;
    wxDialog* window = MakeWindow(parent);
    m_window = window;
    BindCommonButtons(window);
    BindToolHelpKey(*window);
    m_layout.SetDialog(window);
    m_layout.InitLayout();
    m_layout.BindEvents();
    m_layout.ApplyPlacement();
    Refresh();
    window->Show();
}

// m_window is cleared before WindowGone and window->Destroy, so GetWindow returns null during
// teardown and Refresh or ReadControls do nothing. If no window is open, a repeated call returns
// at once.
void CTerminalSideWindow::Destroy() {
    if (!m_window) return;
    wxDialog* window = m_window.get();
    m_window = nullptr;
    WindowGone();
    window->Destroy();
}

// ReadControls runs before Hide, so the last edits are kept in m_values. The close handler never
// calls Skip, so default close handling does not run and the dialog is only hidden.
void CTerminalSideWindow::BindCommonButtons(wxDialog* window) {
    // OK and the close box hide the window; its values stay and the menu
    // makes it anew.
    auto hide = [this, window] {
        ReadControls();
        window->Hide();
    };
    window->Bind(
        wxEVT_BUTTON, [hide](wxCommandEvent&) { hide(); }, wxID_OK);
    window->Bind(
        wxEVT_BUTTON, [hide](wxCommandEvent&) { hide(); }, wxID_CANCEL);
    window->Bind(wxEVT_CLOSE_WINDOW, [hide](wxCloseEvent&) { hide(); });
}

// ---- loop controls ----

wxDialog* CTerminalLoopControls::MakeWindow(wxWindow* parent) {
    wxDialog* dialog = NewSideDialog(parent, kTitle);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Edits to the delay call OnDelayChanged. The counter is read-only and is written only by
    // Refresh.
    AddRow(dialog, top, "Delay / ms", new wxTextCtrl(dialog, SideId::kDelay, ""));
    AddRow(dialog, top, "Counter",
           new wxTextCtrl(dialog, SideId::kCounter, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY));
    top->Add(new wxCheckBox(dialog, SideId::kLoopOpenOnStart, "Open on startup"), 0, wxALL, 4);
    FinishSideDialog(dialog, top);
    dialog->Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { OnDelayChanged(); }, SideId::kDelay);
    dialog->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { ReadControls(); }, SideId::kLoopOpenOnStart);
    return dialog;
}

void CTerminalLoopControls::Refresh() {
    wxDialog* window = GetWindow();
    if (!window) return;
    // While the flag is set, OnDelayChanged ignores any text event that writing the controls might
    // raise.
    m_refreshing = true;
    const wxString delay = wxString::Format("%d", m_values.loopDelay);
    // The delay is written only when the text differs. For example, if the field shows "250" and
    // loopDelay is 250, nothing is written and the caret the user is typing at stays in place.
    if (Text(window, SideId::kDelay)->GetValue() != delay) Text(window, SideId::kDelay)->ChangeValue(delay);
    Text(window, SideId::kCounter)->ChangeValue(wxString::Format("%d", m_values.counter));
    Check(window, SideId::kLoopOpenOnStart)->SetValue(m_values.openOnStart);
    m_refreshing = false;
}

void CTerminalLoopControls::ReadControls() {
    wxDialog* window = GetWindow();
    if (!window) return;
    // The counter is not read back, because it is display only.
    m_values.loopDelay = ToInt(Text(window, SideId::kDelay)->GetValue());
    m_values.openOnStart = Check(window, SideId::kLoopOpenOnStart)->GetValue();
}

void CTerminalLoopControls::OnDelayChanged() {
    // Nothing happens while Refresh is writing the controls or before Open has given a terminal.
    if (m_refreshing || !Terminal()) return;
    ReadControls();
    // Any change of the delay stops a running loop; the new delay applies
    // to the next one.
    Terminal()->OnLoopDelayChanged(m_values.loopDelay);
}

void CTerminalLoopControls::Serialize(CArchive& ar) {
    // Values come before layout, so loading must read in the same order as storing wrote.
    m_values.Serialize(ar.IsStoring());
    Layout().Serialize(ar);
}

// ---- output postfilter ----

wxDialog* CTerminalPostfilter::MakeWindow(wxWindow* parent) {
    wxDialog* dialog = NewSideDialog(parent, kTitle);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* position = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a new group. Position (Starting with/Containing) and sense (Only/Not) are
    // therefore two independent pairs.
    position->Add(new wxRadioButton(dialog, SideId::kStartingWith, "Starting with", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP),
                  0, wxALL, 4);
    position->Add(new wxRadioButton(dialog, SideId::kContaining, "Containing"), 0, wxALL, 4);
    top->Add(position);
    auto* sense = new wxBoxSizer(wxHORIZONTAL);
    sense->Add(new wxRadioButton(dialog, SideId::kOnly, "Only", wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
               0, wxALL, 4);
    sense->Add(new wxRadioButton(dialog, SideId::kNot, "Not"), 0, wxALL, 4);
    top->Add(sense);
    top->Add(new wxTextCtrl(dialog, SideId::kFilterText, "", wxDefaultPosition, wxSize(240, -1)), 0,
             wxALL | wxEXPAND, 4);
    auto* apply = new wxBoxSizer(wxHORIZONTAL);
    apply->Add(new wxButton(dialog, SideId::kApply, "Apply"), 0, wxALL, 4);
    apply->Add(new wxStaticText(dialog, wxID_ANY, "Linecounter"), 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    apply->Add(
        new wxTextCtrl(dialog, SideId::kLineCounter, "", wxDefaultPosition, wxSize(80, -1), wxTE_READONLY), 0,
        wxALL, 4);
    top->Add(apply);
    top->Add(new wxCheckBox(dialog, SideId::kOpenOnStart, "Open on startup"), 0, wxALL, 4);
    FinishSideDialog(dialog, top);
    dialog->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Apply(); }, SideId::kApply);
    // Each radio click stores the whole rule at once. The filter text itself is stored only when
    // ReadControls runs (a radio or checkbox event, Apply, OK or close).
    for (int id : {SideId::kStartingWith, SideId::kContaining, SideId::kOnly, SideId::kNot})
        dialog->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ReadControls(); }, id);
    dialog->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { ReadControls(); }, SideId::kOpenOnStart);
    return dialog;
}

void CTerminalPostfilter::Refresh() {
    wxDialog* window = GetWindow();
    if (!window) return;
    const CPostfilterRule& rule = m_values.Rule();
    // Any position other than kContaining shows as Starting with, and any sense other than kNot
    // shows as Only. Selecting one button clears its group partner.
    Radio(window, rule.position == CPostfilterRule::kContaining ? SideId::kContaining : SideId::kStartingWith)
        ->SetValue(true);
    Radio(window, rule.sense == CPostfilterRule::kNot ? SideId::kNot : SideId::kOnly)->SetValue(true);
    Text(window, SideId::kFilterText)->ChangeValue(wxString::FromUTF8(rule.text));
    // The line counter shows m_values.GetKeptLines(). Apply calls Refresh after filtering, so the
    // counter is updated then.
    Text(window, SideId::kLineCounter)->ChangeValue(wxString::Format("%d", m_values.GetKeptLines()));
    Check(window, SideId::kOpenOnStart)->SetValue(m_values.openOnStart);
}

void CTerminalPostfilter::ReadControls() {
    wxDialog* window = GetWindow();
    if (!window) return;
    CPostfilterRule& rule = m_values.Rule();
    rule.position = Radio(window, SideId::kContaining)->GetValue() ? CPostfilterRule::kContaining
                                                                   : CPostfilterRule::kStartingWith;
    rule.sense = Radio(window, SideId::kNot)->GetValue() ? CPostfilterRule::kNot : CPostfilterRule::kOnly;
    rule.text = Text(window, SideId::kFilterText)->GetValue().utf8_string();
    m_values.openOnStart = Check(window, SideId::kOpenOnStart)->GetValue();
}

void CTerminalPostfilter::Apply() {
    if (!Terminal()) return;
    // The rule is read first, so ApplyPostfilter works on what the controls show now. The busy
    // cursor lasts until this function returns, and the final Refresh shows the new line counter.
    ReadControls();
    wxBusyCursor busy;
    Terminal()->ApplyPostfilter();
    Refresh();
}

void CTerminalPostfilter::Serialize(CArchive& ar) {
    m_values.Serialize(ar.IsStoring());
    Layout().Serialize(ar);
}

// ---- response time ----

wxDialog* CTerminalResponseTime::MakeWindow(wxWindow* parent) {
    wxDialog* dialog = NewSideDialog(parent, kTitle);
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddRow(dialog, top,
           "Max:", new wxComboBox(dialog, SideId::kEvents, "", wxDefaultPosition, wxSize(200, -1)));
    AddRow(dialog, top,
           "Inter:", new wxComboBox(dialog, SideId::kIntervals, "", wxDefaultPosition, wxSize(200, -1)));
    AddRow(dialog, top, "Limit / ms:", new wxTextCtrl(dialog, SideId::kLimit, ""));
    AddRow(dialog, top, "Current",
           new wxTextCtrl(dialog, SideId::kCurrent, "", wxDefaultPosition, wxDefaultSize, wxTE_READONLY));
    auto* mode = new wxBoxSizer(wxHORIZONTAL);
    mode->Add(new wxButton(dialog, SideId::kMax, "Max"), 0, wxALL, 4);
    mode->Add(new wxButton(dialog, SideId::kMin, "Min"), 0, wxALL, 4);
    top->Add(mode);
    top->Add(new wxRadioButton(dialog, SideId::kTriggerFirst, "Trigger on first incoming response",
                               wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
             0, wxALL, 4);
    top->Add(
        new wxRadioButton(dialog, SideId::kTriggerFiltered, "Trigger on response matching filter settings"),
        0, wxALL, 4);
    top->Add(new wxCheckBox(dialog, SideId::kOpenOnStart, "Open on startup"), 0, wxALL, 4);
    FinishSideDialog(dialog, top);
    dialog->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetMode(true); }, SideId::kMax);
    dialog->Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetMode(false); }, SideId::kMin);
    for (int id : {SideId::kTriggerFirst, SideId::kTriggerFiltered})
        dialog->Bind(
            wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ReadControls(); }, id);
    dialog->Bind(
        wxEVT_CHECKBOX, [this](wxCommandEvent&) { ReadControls(); }, SideId::kOpenOnStart);
    // Every keystroke in the limit field updates limitMs, so Max or Min always use the typed
    // value.
    dialog->Bind(
        wxEVT_TEXT, [this](wxCommandEvent&) { ReadControls(); }, SideId::kLimit);
    // The terminal is told the window is open when the window is built. WindowGone undoes this
    // only when the window is destroyed, not when it is hidden.
    if (Terminal()) Terminal()->SetResponseWindowOpen(true);
    return dialog;
}

void CTerminalResponseTime::WindowGone() {
    if (Terminal()) Terminal()->SetResponseWindowOpen(false);
}

void CTerminalResponseTime::Refresh() {
    wxDialog* window = GetWindow();
    if (!window) return;
    // Each combo is refilled with the stored list, and its edit text is set from the matching
    // GetEventText or GetIntervalText.
    FillList(static_cast<wxComboBox*>(window->FindWindow(SideId::kEvents)), m_values.GetEvents(),
             m_values.GetEventText());
    FillList(static_cast<wxComboBox*>(window->FindWindow(SideId::kIntervals)), m_values.GetIntervals(),
             m_values.GetIntervalText());
    const wxString limit = wxString::Format("%d", m_values.limitMs);
    // As with the loop delay, an unchanged limit is not rewritten, which keeps the caret where the
    // user is typing.
    if (Text(window, SideId::kLimit)->GetValue() != limit) Text(window, SideId::kLimit)->ChangeValue(limit);
    Text(window, SideId::kCurrent)->ChangeValue(wxString::FromUTF8(m_values.GetCurrentText()));
    Radio(window, m_values.trigger == CResponseTimeLog::kFilteredResponse ? SideId::kTriggerFiltered
                                                                          : SideId::kTriggerFirst)
        ->SetValue(true);
    Check(window, SideId::kOpenOnStart)->SetValue(m_values.openOnStart);
}

void CTerminalResponseTime::ReadControls() {
    wxDialog* window = GetWindow();
    if (!window) return;
    m_values.limitMs = ToInt(Text(window, SideId::kLimit)->GetValue());
    m_values.trigger = Radio(window, SideId::kTriggerFiltered)->GetValue()
                           ? CResponseTimeLog::kFilteredResponse
                           : CResponseTimeLog::kFirstResponse;
    m_values.openOnStart = Check(window, SideId::kOpenOnStart)->GetValue();
}

void CTerminalResponseTime::SetMode(bool slowerThanLimit) {
    // The controls are read first so m_values.SetMode sees the current limit and trigger. Refresh
    // then shows the lists and current text that SetMode produced. Max passes true and Min passes
    // false.
    ReadControls();
    m_values.SetMode(slowerThanLimit);
    Refresh();
}

void CTerminalResponseTime::Serialize(CArchive& ar) {
    m_values.Serialize(ar.IsStoring());
    Layout().Serialize(ar);
}

// ---- advanced options ----

CAdvancedOpts::CAdvancedOpts(wxWindow* parent, COutputLimit& limit)
    : wxDialog(parent, wxID_ANY, kTitle), m_limit(limit) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    // wxALIGN_RIGHT puts the label to the left of the box.
    auto* check =
        new wxCheckBox(this, SideId::kNoLimitation, "No byte limitation in output panel:", wxDefaultPosition,
                       wxDefaultSize, wxALIGN_RIGHT);
    check->SetValue(m_limit.noLimitation);
    top->Add(check, 0, wxALL, 6);
    AddRow(this, top, "Max. number of bytes in output panel:",
           new wxTextCtrl(this, SideId::kMaxBytes, wxString::Format("%u", m_limit.maxBytes)));
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(top);
    BindToolHelpKey(*this);
    // Sets the initial enabled state of the byte field from the stored flag, before any event can
    // arrive.
    EnableEdit();
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent&) {
            // The flag is written into m_limit, a reference, as soon as the box is toggled, so the
            // byte field can be enabled or disabled at once.
            ReadControls();
            EnableEdit();
        },
        SideId::kNoLimitation);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The handler does not Skip, so this EndModal is the only way OK closes the dialog,
            // and it runs after the values are stored.
            ReadControls();
            EndModal(wxID_OK);
        },
        wxID_OK);
}

void CAdvancedOpts::ReadControls() {
    m_limit.noLimitation = Check(this, SideId::kNoLimitation)->GetValue();
    // For example, the text "4096" sets maxBytes to 4096, while "-1" leaves maxBytes unchanged.
    const int bytes = ToInt(Text(this, SideId::kMaxBytes)->GetValue());
    // A negative number would wrap to a huge limit: the old value stays.
    if (bytes >= 0) m_limit.maxBytes = static_cast<unsigned>(bytes);
}

// The byte count can be edited only while a limit applies.
void CAdvancedOpts::EnableEdit() { FindWindow(SideId::kMaxBytes)->Enable(!m_limit.noLimitation); }

// ---- combo list editor ----

CEditComboList::CEditComboList(wxWindow* parent, CUserCombo& combo)
    : wxDialog(parent, wxID_ANY, kTitle, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_combo(combo) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxTextCtrl(this, SideId::kListText, "", wxDefaultPosition, wxSize(360, 240),
                            wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP),
             1, wxALL | wxEXPAND, 6);
    top->Add(CreateButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 6);
    SetSizerAndFit(top);
    BindToolHelpKey(*this);
    // The list is taken from the live control. If GetCtrl returns null, the editor starts from an
    // empty list.
    std::vector<std::string> items;
    if (wxComboBox* ctrl = m_combo.GetCtrl())
        for (unsigned i = 0; i < ctrl->GetCount(); ++i) items.push_back(ctrl->GetString(i).utf8_string());
    std::string text = terminal::ComboListText(items);
    // Removes the \r of each \r\n so the multi-line control gets \n line ends. After erasing the
    // one character at at, the \n now sits at at, so the next search starts past the pair just
    // handled. For example, "a\r\nb" becomes "a\nb".
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    SetText(text);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Accept(); }, wxID_OK);
}

void CEditComboList::SetText(const std::string& text) {
    Text(this, SideId::kListText)->ChangeValue(wxString::FromUTF8(text));
}

void CEditComboList::Accept() {
    std::vector<std::string> items;
    // ApplyComboListText works on History() and the edited text, and fills items. Its return value
    // becomes the combo's edit text.
    const std::string first = terminal::ApplyComboListText(
        m_combo.History(), items, Text(this, SideId::kListText)->GetValue().utf8_string());
    // Without a control, the list is still applied to the history but nothing on screen is
    // refilled.
    if (wxComboBox* ctrl = m_combo.GetCtrl()) {
        ctrl->Clear();
        for (const std::string& item : items) ctrl->Append(wxString::FromUTF8(item));
        ctrl->ChangeValue(wxString::FromUTF8(first));
    }
    // The dialog may be shown modal or modeless. EndModal is valid only in the modal case, so
    // otherwise the dialog is just hidden.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}
