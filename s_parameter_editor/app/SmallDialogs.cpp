/*
 * Builds five small modal dialogs on shared layout helpers. Each dialog stacks labelled edits in
 * one column with its buttons below. Values move between the members and the edits only in the
 * TransferDataToWindow and TransferDataFromWindow overrides. wxDialog calls those overrides when
 * the dialog initialises and when OK is pressed, so callers set members before the modal run and
 * read them after it. Text members hold UTF-8, and the helpers convert to and from wxString.
 */
#include "SmallDialogs.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/valtext.h>

#include "SundrelIds.h"
#include "editor/SensorIdFields.h"
#include "quorra/Quorra.h"
#include "sundrel/TextConversion.h"

namespace {

// Uses the explicit length, so a string holding zero bytes is converted whole.
wxString FromUtf8Text(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

std::string ToUtf8Text(const wxString& text) { return text.utf8_string(); }

int ReadWindowInt(const wxTextCtrl* edit, int fallback) {
    // GetWindowInt receives the fallback for text it cannot turn into a number.
    return GetWindowInt(edit->GetValue().ToStdWstring(), fallback);
}

// ChangeValue fills the edit without sending a text-changed event.
void SetWindowInt(wxTextCtrl* edit, int value) { edit->ChangeValue(wxString::Format("%d", value)); }

// A label above its edit, as one column of the dialog.
wxTextCtrl* AddLabelledEdit(wxWindow* parent, wxSizer* column, int id, const wxString& label, long style = 0,
                            const wxValidator& validator = wxDefaultValidator) {
    // The label sits above its edit, and both get the same 8 DIP side margins, so they line up.
    column->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxLEFT | wxRIGHT | wxTOP, parent->FromDIP(8));
    auto* edit = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition,
                                parent->FromDIP(wxSize(220, -1)), style, validator);
    column->Add(edit, 0, wxEXPAND | wxLEFT | wxRIGHT, parent->FromDIP(8));
    return edit;
}

// The buttons become the last row, the dialog shrinks to fit its column, and it is centred over
// its parent.
void FinishLayout(wxDialog* dialog, wxSizer* column, wxSizer* buttons) {
    column->Add(buttons, 0, wxEXPAND | wxALL, dialog->FromDIP(8));
    dialog->SetSizerAndFit(column);
    dialog->CentreOnParent();
}

}  // namespace

CSensorIdDialog::CSensorIdDialog(wxWindow* parent) : wxDialog(parent, 155, "Fill in missing Sensor ID data") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY,
                                 "Warning: Indispensable Sensor ID data missing!\n"
                                 "Fill in the missing fields, otherwise the calibration data set cannot be "
                                 "written to a sensor."),
                0, wxALL, FromDIP(8));
    // ids and labels follow the index order of m_values: name, stock number, attribute, serial
    // number, internal serial number.
    const int ids[] = {IDC_EDIT_SENSOR_NAME, IDC_EDIT_STOCK_NUMBER, IDC_EDIT_ATTRIBUTE,
                       IDC_EDIT_SERIAL_NUMBER, IDC_EDIT_SERIAL_NUMBER_INTERNAL};
    const char* labels[] = {"Sensor Name", "Stock Number", "Internal Stock Number or Attribute",
                            "Serial Number", "Internal Serial Number"};
    for (std::size_t i = 0; i < m_edits.size(); ++i) {
        m_edits[i] = AddLabelledEdit(this, column, ids[i], labels[i]);
        // The length limit is typed-in characters, capped at CQuorra::maxInfoStringLength.
        m_edits[i]->SetMaxLength(CQuorra::maxInfoStringLength);
    }
    FinishLayout(this, column, CreateStdDialogButtonSizer(wxOK | wxCANCEL));
}

bool CSensorIdDialog::TransferDataToWindow() {
    const SensorIdValues values{m_values[0], m_values[1], m_values[2], m_values[3], m_values[4]};
    // SensorIdFieldsFor decides, for each field, the text shown and whether it may be edited,
    // given the data-set kind and the version character.
    const auto fields = SensorIdFieldsFor(values, m_userDataSet, m_version);
    // The loop runs over the fields returned; each field i goes to edit i.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        m_edits[i]->ChangeValue(FromUtf8Text(fields[i].shown));
        m_edits[i]->Enable(fields[i].enabled);
    }
    return true;
}

bool CSensorIdDialog::TransferDataFromWindow() {
    const SensorIdValues given{m_values[0], m_values[1], m_values[2], m_values[3], m_values[4]};
    std::array<std::string, 5> typed;
    for (std::size_t i = 0; i < typed.size(); ++i) typed[i] = ToUtf8Text(m_edits[i]->GetValue());
    // SensorIdAfterOk merges the typed texts with the given values under the same kind and version
    // rules, and m_values takes the merged result.
    const SensorIdValues result = SensorIdAfterOk(given, typed, m_userDataSet, m_version);
    m_values = {result.sensorName, result.stockNumber, result.attribute, result.serialNumber,
                result.serialNumberInternal};
    // It always returns true, so OK always closes the dialog.
    return true;
}

CCalInfoDialog::CCalInfoDialog(wxWindow* parent) : wxDialog(parent, 140, "User Data") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_editLab = AddLabelledEdit(this, column, IDC_EDIT_LAB, "Calibration Laboratory");
    m_editEng = AddLabelledEdit(this, column, IDC_EDIT_ENG, "Calibration Engineer");
    m_editLab->SetMaxLength(CQuorra::maxInfoStringLength);
    m_editEng->SetMaxLength(CQuorra::maxInfoStringLength);
    FinishLayout(this, column, CreateStdDialogButtonSizer(wxOK | wxCANCEL));
}

bool CCalInfoDialog::TransferDataToWindow() {
    m_editLab->ChangeValue(FromUtf8Text(m_lab));
    m_editEng->ChangeValue(FromUtf8Text(m_eng));
    return true;
}

bool CCalInfoDialog::TransferDataFromWindow() {
    m_lab = ToUtf8Text(m_editLab->GetValue());
    m_eng = ToUtf8Text(m_editEng->GetValue());
    return true;
}

CRemoteDialog::CRemoteDialog(wxWindow* parent) : wxDialog(parent, 171, "Remote Control Settings") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // The digits filter rejects non-digit keys, so neither timeout can be typed negative.
    const wxTextValidator digits(wxFILTER_DIGITS);
    m_editTimeout = AddLabelledEdit(this, column, IDC_EDIT_TIMEOUT, "Normal Command Timeout/ms", 0, digits);
    m_editCalDataTimeout =
        AddLabelledEdit(this, column, IDC_EDIT_CALDATA_TIMEOUT, "Upload/Download Timeout/ms", 0, digits);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* reset = new wxButton(this, IDC_BUTTON_RESET, "Reset");
    // Reset acts at once on the members and the edits, without closing the dialog.
    reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnReset(); });
    buttons->Add(reset);
    buttons->AddStretchSpacer();
    buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL));
    FinishLayout(this, column, buttons);
}

// It writes 1000 ms and 60000 ms into the members, then shows them through TransferDataToWindow.
void CRemoteDialog::OnReset() {
    m_timeout = 1000;
    m_calDataTimeout = 60000;
    TransferDataToWindow();
}

bool CRemoteDialog::TransferDataToWindow() {
    SetWindowInt(m_editTimeout, m_timeout);
    SetWindowInt(m_editCalDataTimeout, m_calDataTimeout);
    return true;
}

bool CRemoteDialog::TransferDataFromWindow() {
    // Text that does not parse, such as an empty edit, becomes 1000 ms and 60000 ms, the same
    // values that Reset uses.
    m_timeout = ReadWindowInt(m_editTimeout, 1000);
    m_calDataTimeout = ReadWindowInt(m_editCalDataTimeout, 60000);
    return true;
}

CSetnumberDialog::CSetnumberDialog(wxWindow* parent) : wxDialog(parent, 172, "Frequency grid points") {
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_editNumber =
        AddLabelledEdit(this, column, IDC_EDIT_NUMBER, "Enter Number:", 0, wxTextValidator(wxFILTER_DIGITS));
    // Five digits with the digits filter bound the number to 0..99999, and an empty edit reads as
    // 0.
    m_editNumber->SetMaxLength(5);
    FinishLayout(this, column, CreateStdDialogButtonSizer(wxOK | wxCANCEL));
}

bool CSetnumberDialog::TransferDataToWindow() {
    SetWindowInt(m_editNumber, m_number);
    return true;
}

bool CSetnumberDialog::TransferDataFromWindow() {
    m_number = ReadWindowInt(m_editNumber, 0);
    return true;
}

CVisualizeDialog::CVisualizeDialog(wxWindow* parent)
    : wxDialog(parent, 106, "Visualize Content", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_edit =
        new wxTextCtrl(this, IDC_EDIT_VISUALIZE, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(640, 480)),
                       wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxVSCROLL | wxTE_DONTWRAP);
    // It tries one monospaced face first. When that yields no usable font, it tries a second face,
    // so report columns stay aligned.
    m_font = wxFont(wxFontInfo(10).FaceName("Consolas"));
    if (!m_font.IsOk()) m_font = wxFont(wxFontInfo(10).FaceName("Courier New"));
    m_edit->SetFont(m_font);
    column->Add(m_edit, 1, wxEXPAND | wxALL, FromDIP(8));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* copy = new wxButton(this, IDC_BUTTON_COPY, "Copy to Clipboard");
    copy->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CopyToClipboard(); });
    buttons->Add(copy);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
    FinishLayout(this, column, buttons);
}

void CVisualizeDialog::SetText(const std::string& utf8) {
    // A copy of the text is kept in m_text as well as in the edit.
    m_text = FromUtf8Text(utf8);
    m_edit->ChangeValue(m_text);
}

void CVisualizeDialog::CopyToClipboard() {
    // Copy acts on the selection, so the whole text is selected first; the selection stays visible
    // afterwards.
    m_edit->SelectAll();
    m_edit->Copy();
}
