#pragma once
// The device editor: one S-parameter device of the data set in an editable
// grid with its mnemonic and power limits. The user edits a copy; only OK
// writes it back into the data set. A frame of its own (it has a menu bar)
// that runs modally over the main window.

#include <string>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "CEditFlexGrid.h"
#include "UserPrompts.h"
#include "suite/MenuKeys.h"
#include "quorra/Quorra.h"

struct MorvaneDLLError;
class wxGUIEventLoop;

class CDevice : public wxFrame {
public:
    CDevice(long deviceIndex, CQuorra* dataSet, bool writeProtected, wxWindow* parent = nullptr);
    ~CDevice() override;

    void SetPrompts(UserPrompts& prompts) { m_prompts = &prompts; }

    // Shows the editor and waits for OK (wxID_OK, the data set was written)
    // or Cancel (wxID_CANCEL, nothing written).
    int DoModal();
    // Ends the modal run (or, outside one, hides the editor) with `code`.
    void EndModal(int code);
    int GetReturnCode() const { return m_returnCode; }
    // OK or Cancel has ended the editor (its modal run returns once control is back in it).
    bool Ended() const { return m_ended; }

    CEditFlexGrid& Grid() { return *m_grid; }
    wxTextCtrl* MnemonicEdit() const { return m_editMnemonic; }
    wxTextCtrl* LowerLimitEdit() const { return m_editLowerLimit; }
    wxTextCtrl* UpperLimitEdit() const { return m_editUpperLimit; }
    wxCheckBox* S21ForS12Box() const { return m_checkS21ForS12; }
    wxCheckBox* S11ForS22Box() const { return m_checkS11ForS22; }
    wxButton* OkButton() const { return m_buttonOk; }
    wxMenuBar* Menus() const { return m_menuBar; }

    // Commands (also reached through the menu, the buttons and the grid's messages).
    void OnImportS2p();
    void OnImportUncertainty();
    void OnExportS2p();
    void OnExportUncertainty();
    void OnEditCopy();
    void OnEditPaste();
    void OnInsertBeforeSelection();
    void OnAppendRow();
    void OnDeleteSelectedRows();
    void OnSetNumber();
    void OnGridDeleteKey();
    void OnGridSelectAll();
    void OnBnClickedOk();
    void OnBnClickedCancel();
    void OnBnClickedUseS11ForS22();
    void OnBnClickedUseS21ForS12();
    void OnKillFocusLowerLimit();
    void OnKillFocusUpperLimit();
    void ShowParserError(const std::string& text);

private:
    void BuildMenus();
    void BuildControls();
    void BindEvents();
    void OnInitDialog();
    void Layout_();
    void NormalizeLimitEdit(wxTextCtrl* edit);
    void ShowGridChange();
    void Report(const MorvaneDLLError& error);
    void Stop(const wxString& text);
    void OnGridMessage(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    long m_deviceIndex;
    int m_minTrackWidth = 0;
    int m_minTrackHeight = 0;
    CQuorra* m_dataSet;
    bool m_writeProtected;
    wxPanel* m_panel = nullptr;
    CEditFlexGrid* m_grid = nullptr;
    wxTextCtrl* m_editMnemonic = nullptr;
    wxTextCtrl* m_editLowerLimit = nullptr;
    wxTextCtrl* m_editUpperLimit = nullptr;
    wxCheckBox* m_checkS21ForS12 = nullptr;
    wxCheckBox* m_checkS11ForS22 = nullptr;
    wxButton* m_buttonCancel = nullptr;
    wxButton* m_buttonOk = nullptr;
    wxStaticBox* m_groupParameters = nullptr;
    wxStaticText* m_labelMnemonic = nullptr;
    wxStaticText* m_labelLowerLimit = nullptr;
    wxStaticText* m_labelUpperLimit = nullptr;
    wxMenuBar* m_menuBar = nullptr;
    UserPrompts* m_prompts;
    wxGUIEventLoop* m_loop = nullptr;
    int m_returnCode = wxID_CANCEL;
    bool m_ended = false;
    suite::MenuKeys m_menuKeys{*this};
};
