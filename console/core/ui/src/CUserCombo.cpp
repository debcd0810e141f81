/*
 * A wxComboBox found by id in a dialog is tied to a history object and an optional target string.
 * Init points the history at the target, merges the history's items into the list and shows the
 * target's text. Update, AddHistory and TakeSelection copy text into the target and the history,
 * then rewrite the list through ReadItems and WriteItems. AttachCtrl must run before any of these
 * touch the list, because without m_ctrl they leave the list alone. CUserComboFile adds the
 * CUserFile side: the target doubles as the file name used for browsing, opening, editing and the
 * binary view.
 */
#include "CUserCombo.h"

#include <wx/dialog.h>

#include "MessageBox.h"

CUserCombo::CUserCombo(wxWindow* dialog) : m_dialog(dialog) {}
CUserCombo::~CUserCombo() = default;

// Order matters: FillList needs the control attached by AttachCtrl, and the target is shown with
// ChangeValue, which sends no text event.
void CUserCombo::Init(std::string* target, wxWindow* dialog) {
    SetTarget(target, dialog);
    FillList();
    SetDropHeight();
    if (target && m_ctrl) m_ctrl->ChangeValue(wxString::FromUTF8(*target));
}

// A null dialog keeps the window given to the constructor or SetDialog.
void CUserCombo::SetTarget(std::string* target, wxWindow* dialog) {
    m_history.SetTarget(target);
    if (dialog) m_dialog = dialog;
}

void CUserCombo::SetDialog(wxWindow* dialog) { m_dialog = dialog; }

// m_ctrl is cleared first, so a missing dialog or a failed lookup never leaves an old control
// behind; the cast gives null when the window with that id is no combo box.
bool CUserCombo::AttachCtrl(int id) {
    m_ctrl = nullptr;
    if (!m_dialog) return false;
    m_ctrl = dynamic_cast<wxComboBox*>(m_dialog->FindWindow(id));
    return m_ctrl != nullptr;
}

std::vector<std::string> CUserCombo::ReadItems() const {
    std::vector<std::string> items;
    if (m_ctrl)
        for (unsigned i = 0; i < m_ctrl->GetCount(); ++i) items.push_back(m_ctrl->GetString(i).utf8_string());
    return items;
}

void CUserCombo::WriteItems(const std::vector<std::string>& items) {
    if (!m_ctrl) return;
    // Emptying the list empties the text too: a refill is no typing, so the
    // dialog's text and selection handlers must not see it.
    wxEventBlocker quiet(m_ctrl, wxEVT_TEXT);
    quiet.Block(wxEVT_COMBOBOX);
    // The edit text is saved before Clear and put back with ChangeValue, so a refill keeps what
    // the user sees.
    const wxString value = m_ctrl->GetValue();
    m_ctrl->Clear();
    for (const std::string& item : items) m_ctrl->Append(wxString::FromUTF8(item));
    m_ctrl->ChangeValue(value);
}

void CUserCombo::FillList() {
    if (!m_ctrl) return;
    // Inserted from the oldest slot up, each at the top: newest first.
    std::vector<std::string> items = m_history.FillItems();
    std::vector<std::string> existing = ReadItems();
    // History items come first, then those already in the control; duplicates between the two are
    // not removed here.
    items.insert(items.end(), existing.begin(), existing.end());
    WriteItems(items);
}

// A null text only rebuilds the list from the history; target and history text stay as they were.
// m_history.Update edits the item vector in place before it is written back.
void CUserCombo::Update(const char* text) {
    if (text) {
        m_history.SetText(text);
        if (m_history.GetTarget()) *m_history.GetTarget() = text;
    }
    if (!m_ctrl) return;
    std::vector<std::string> items = ReadItems();
    m_history.Update(items);
    WriteItems(items);
}

// Without a control, ReadItems gives an empty vector and WriteItems does nothing, so the history
// still sees the call while the list stays unchanged.
void CUserCombo::AddHistory() {
    std::vector<std::string> items = ReadItems();
    m_history.AddHistory(items);
    WriteItems(items);
}

// Unlike GetSelText, this warns the user when nothing is selected or no control is attached.
bool CUserCombo::GetSelIndex(int& index) {
    index = m_ctrl ? m_ctrl->GetSelection() : wxNOT_FOUND;
    if (index == wxNOT_FOUND) {
        ShowMessage("nothing selected !", "Tessaly", MbButtons::Ok, MbIcon::Exclamation);
        return false;
    }
    return true;
}

bool CUserCombo::GetSelText(std::string& text) {
    if (!m_ctrl || m_ctrl->GetSelection() == wxNOT_FOUND) return false;
    text = m_ctrl->GetString(static_cast<unsigned>(m_ctrl->GetSelection())).utf8_string();
    return true;
}

// With no selection, neither the history nor the target changes.
void CUserCombo::TakeSelection() {
    std::string text;
    if (GetSelText(text)) {
        m_history.SetText(text);
        if (m_history.GetTarget()) *m_history.GetTarget() = text;
    }
}

void CUserCombo::SetDropHeight() {
    // The toolkit sizes the dropped list itself.
}

// Only the direction of the archive, storing or loading, is passed on to the history.
void CUserCombo::Serialize(CArchive& ar) { m_history.Serialize(ar.IsStoring()); }

// ------------------------------------------------------------ CUserComboFile

CUserComboFile::CUserComboFile() = default;
CUserComboFile::~CUserComboFile() = default;

// The base Init runs first; the same window then parents the file dialogs and, as m_owner, gets
// TransferDataToWindow calls and owns the binary view.
void CUserComboFile::Init(std::string* target, wxWindow* dialog) {
    CUserCombo::Init(target, dialog);
    CUserCombo::SetDialog(dialog);
    SetParentWindow(dialog);
    if (target) SetFileName(*target);
    m_owner = dialog;
}

void CUserComboFile::ShowTarget() {
    std::string* target = History().GetTarget();
    if (GetCtrl() && target) GetCtrl()->ChangeValue(wxString::FromUTF8(*target));
    if (m_owner) m_owner->TransferDataToWindow();
}

// The dialog starts from the target's name. On cancel nothing changes; on success the chosen name
// goes into the target and the history, and the list and dialog are refreshed.
bool CUserComboFile::Browse(const std::string& filter, const char* title, bool save,
                            const char* initialFolder) {
    std::string* target = History().GetTarget();
    if (target) SetFileName(*target);
    if (!SelectFile(filter, title, save, initialFolder)) return false;
    if (target) *target = GetFileName();
    History().SetText(GetFileName());
    CUserCombo::Update();
    ShowTarget();
    return true;
}

bool CUserComboFile::BuildPath(const std::string& filter, const char* title, bool save) {
    std::string* target = History().GetTarget();
    std::string name = target ? *target : std::string();
    if (name.empty() || name.back() != '/') name += '/';
    SetFileName(name + m_folderFilter);
    if (!SelectFile(filter, title, save, nullptr)) return false;
    std::string folder = GetFolder();
    if (target) *target = folder;
    History().SetText(folder);
    CUserCombo::Update();
    ShowTarget();
    m_folderFilter = "*." + GetExtension();
    return true;
}

void CUserComboFile::OnSelChange() {
    TakeSelection();
    if (std::string* target = History().GetTarget()) SetFileName(*target);
}

// The target's current value becomes the file name before each open, so the file opened is
// whatever the target holds at that moment.
bool CUserComboFile::OpenRead(int binary, bool report) {
    if (std::string* target = History().GetTarget()) SetFileName(*target);
    return CUserFile::OpenRead(binary, report);
}

bool CUserComboFile::OpenWrite(int binary, bool report) {
    if (std::string* target = History().GetTarget()) SetFileName(*target);
    return CUserFile::OpenWrite(binary, report);
}

bool CUserComboFile::Edit(int width, int height, EditorFailureReport report) {
    std::string* target = History().GetTarget();
    if (target) SetFileName(*target);
    CUserCombo::Update(target ? target->c_str() : nullptr);
    return ShowInNotepad(width, height, std::move(report));
}

// The length comes from the file system and the read may return fewer bytes, so the buffer is cut
// to what was read. Any std::exception closes the file and is shown to the user.
bool CUserComboFile::ShowBinaryView() {
    if (!OpenRead(1, true)) return false;
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(GetLength()));
        const std::size_t n = bytes.empty() ? 0 : ReadData(bytes.data(), static_cast<unsigned>(bytes.size()));
        bytes.resize(n);
    } catch (const std::exception& error) {
        Close();
        ShowMessage(error.what(), "Tessaly", MbButtons::Ok, MbIcon::Stop);
        return false;
    }
    Close();
    if (!m_binaryView.HasWindow()) m_binaryView.Create(m_owner);
    m_binaryView.SetTitle("Binary view");
    static const unsigned char kNone = 0;  // an empty file shows no bytes
    m_binaryView.Show(bytes.empty() ? &kNone : bytes.data(), static_cast<unsigned>(bytes.size()));
    return true;
}

// The history is serialized before the binary view, and loading follows the same order.
void CUserComboFile::Serialize(CArchive& ar) {
    CUserCombo::Serialize(ar);
    m_binaryView.Serialize(ar);
}
