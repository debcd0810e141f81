#pragma once
// The editor's main window: the device list of the one data set, the four
// correction flag boxes, the status line and every command of the program.
// The data set and its state live in a SundrelSession; this class shows
// them and asks the user.

#include <functional>
#include <string>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "CEditFlexGrid.h"
#include "UserPrompts.h"
#include "suite/MenuKeys.h"
#include "editor/SundrelSession.h"

struct MorvaneDLLError;

class CSundrelDlg : public wxFrame {
public:
    // `optionsPath` empty: the user's options file.
    explicit CSundrelDlg(wxWindow* parent, const std::string& optionsPath = std::string());
    ~CSundrelDlg() override;

    void SetPrompts(UserPrompts& prompts) { m_prompts = &prompts; }
    // Whether the keyboard focus is in the device list; replaceable where no
    // window manager hands out the focus.
    void SetFocusProbe(std::function<bool()> probe) { m_focusProbe = std::move(probe); }

    SundrelSession& Session() { return m_session; }
    CEditFlexGrid& Grid() { return *m_grid; }
    wxCheckBox* FlagBox(int index) const { return m_flagBoxes[index]; }
    wxTextCtrl* StatusLine() const { return m_status; }
    wxMenuBar* Menus() const { return m_menuBar; }

    // Commands (also reached through the menu and the grid's messages).
    void OnFileLoad();
    void LoadDroppedFile(const wxString& path);
    void OnFileSave();
    void OnExportXml();
    void OnImportXml();
    void OnDeviceAppend();
    void OnDeviceInsert();
    void OnDeviceEdit();
    void OnDeviceDelete();
    void OnDeviceMoveUp();
    void OnDeviceMoveDown();
    void OnGridCellClicked();
    void OnFlagClicked();
    void OnScanNetwork();
    void OnAlwaysUseFactoryDataSet();
    void OnUserData();
    void OnRemote();
    void OnShowCalData();
    void OnSensorLoad();
    void OnSensorSave();
    // File > Exit, the close box and Escape: asks before unsaved changes are
    // dropped, then writes the options and ends the window (and so the program).
    void OnCancel();

    void FillDeviceGrid();
    void UpdateFlagControls();
    void CheckSensorId();

private:
    void BuildMenus();
    void BuildControls();
    void BindEvents();
    void OnInitDialog();
    void ShowSessionState();
    void ReportError(const MorvaneDLLError& error, const wxString& caption);
    void LoadPath(const wxString& path, const wxString& errorCaption);
    bool DeviceChecksPass();
    long SelectedDevice() const { return m_grid->GetRow() - 1; }
    void Stop(const wxString& text);
    void OnGridMessage(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    // True when nothing unsaved would be lost, or the user chose to drop it.
    bool MayDiscardChanges();
    void End();

    CEditFlexGrid* m_grid = nullptr;
    wxCheckBox* m_flagBoxes[4] = {};
    wxTextCtrl* m_status = nullptr;
    wxMenuBar* m_menuBar = nullptr;
    wxFont m_statusFont;
    SundrelSession m_session;
    std::string m_optionsPath;
    UserPrompts* m_prompts;
    std::function<bool()> m_focusProbe;
    bool m_asking = false;
    bool m_ended = false;
    suite::MenuKeys m_menuKeys{*this};
};
