#pragma once
// History combos: a combo box that remembers its last 20 distinct entries
// in "UserCB%05d", and a file-name combo that can browse, open, show the
// file as hex and open it in the text editor.

#include <string>

#include <wx/combobox.h>
#include <wx/weakref.h>

#include "CArchive.h"
#include "CBinaryView.h"
#include "CUserFile.h"
#include "ComboHistory.h"

class CUserCombo : public CSerializable {
public:
    explicit CUserCombo(wxWindow* dialog = nullptr);
    ~CUserCombo() override;

    void Init(std::string* target, wxWindow* dialog);
    void SetTarget(std::string* target, wxWindow* dialog);
    void SetDialog(wxWindow* dialog);
    bool AttachCtrl(int id);
    wxComboBox* GetCtrl() const { return m_ctrl; }

    void FillList();
    void Update(const char* text = nullptr);
    void AddHistory();
    // "nothing selected !" and false without a selection.
    bool GetSelIndex(int& index);
    bool GetSelText(std::string& text);
    void TakeSelection();
    void SetDropHeight();

    CComboHistory& History() { return m_history; }
    void Serialize(CArchive& ar) override;

protected:
    std::vector<std::string> ReadItems() const;
    void WriteItems(const std::vector<std::string>& items);
    wxWindow* GetDialog() const { return m_dialog; }

private:
    CComboHistory m_history;
    wxWeakRef<wxWindow> m_dialog;
    wxWeakRef<wxComboBox> m_ctrl;
};

class CUserComboFile : public CUserCombo, public CUserFile {
public:
    CUserComboFile();
    ~CUserComboFile() override;

    void Init(std::string* target, wxWindow* dialog);
    bool Browse(const std::string& filter, const char* title, bool save, const char* initialFolder);
    bool BuildPath(const std::string& filter, const char* title, bool save);
    void OnSelChange();
    bool OpenRead(int binary, bool report);
    bool OpenWrite(int binary, bool report);
    // Opens the file in the text editor; see CUserFile::ShowInNotepad.
    bool Edit(int width, int height, EditorFailureReport report = nullptr);
    bool ShowBinaryView();
    const std::string& GetFolderFilter() const { return m_folderFilter; }
    CBinaryView& BinaryView() { return m_binaryView; }

    void Serialize(CArchive& ar) override;

private:
    void ShowTarget();

    std::string m_folderFilter = "*.*";
    CBinaryView m_binaryView;
    wxWeakRef<wxWindow> m_owner;
};
