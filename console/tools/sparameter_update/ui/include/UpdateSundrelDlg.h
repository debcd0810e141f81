#pragma once
// The S-parameter update tool of the console: a thin wx window over
// CSParameterUpdate. CUpdateSundrelDlg is the tool object the console keeps
// (its settings live here); its window is made each time the tool opens.
#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "CBinaryView.h"
#include "CUserCombo.h"
#include "CUserResize.h"
#include "WxMessageBox.h"
#include "ToolWindow.h"
#include "sparameter_update/SParameterUpdate.h"

class CUpdateSundrelWindow;

// Controls of the S-parameter update window.
namespace SParameterId {
constexpr int kKeepCurrent = 1212;
constexpr int kSParamFile = 1035;
constexpr int kSParamBrowse = 1038;
constexpr int kUncertaintyFile = 1037;
constexpr int kUncertaintyBrowse = 1039;
constexpr int kLower = 1203;
constexpr int kUpper = 1205;
constexpr int kMnemonic = 1210;
constexpr int kActiveByDefault = 1208;
constexpr int kCalibrationLab = 1215;
constexpr int kCalibrationEngineer = 1216;
constexpr int kProgress = 1057;
constexpr int kStart = 1036;
constexpr int kBackupFolder = 1209;
constexpr int kRestore = 1207;
}  // namespace SParameterId

class CUpdateSundrelDlg : public CWindowTool<CUpdateSundrelDlg, CUpdateSundrelWindow, wxFrame> {
public:
    static constexpr const char* kTitle = "Update S-Parameters";
    static constexpr const char* kSection = SParameterInputs::kSection;

    CUpdateSundrelDlg();
    ~CUpdateSundrelDlg() override;

    const char* GetToolName() const override { return kTitle; }
    // Default, MaxPower, MinPower, CalLab, CalUser, then the two file combos,
    // the window's placement and the hex view.
    void Serialize(CArchive& ar) override;

    SParameterInputs& Inputs() { return m_inputs; }
    CUserComboFile& SParamCombo() { return m_sParamCombo; }
    CUserComboFile& UncertaintyCombo() { return m_uncertaintyCombo; }
    CUserResize& Layout() { return m_layout; }

private:
    SParameterInputs m_inputs;
    CUserComboFile m_sParamCombo, m_uncertaintyCombo;
    CUserResize m_layout;
    CBinaryView m_hexView;
};

// "Restore S-Parameters": the backup file to write back.
class CRestoreDialog : public wxDialog {
public:
    CRestoreDialog(wxWindow* parent, const std::string& backupFile);
    const std::string& GetBackupFile() const { return m_backupFile; }

private:
    std::string m_backupFile;
    CUserComboFile m_combo;
};

class CUpdateSundrelWindow : public CToolWindow, public CSParameterView {
public:
    // Why the window stays open while the data set is being sent.
    static constexpr const char* kBusyClosingText =
        "The calibration data is being written into the sensor.\n"
        "The window can be closed once the transfer has ended.";

    CUpdateSundrelWindow(wxWindow* parent, CUpdateSundrelDlg& tool);
    ~CUpdateSundrelWindow() override;

    CSParameterUpdate& GetUpdate() { return *m_update; }
    void Start();
    // Asks for a backup file, then writes it back.
    void Restore();
    void SelectBackupFolder();
    void OnKeepCurrent();
    // OK reads the controls; OK, Cancel, Enter, Escape and the close box
    // close, except while the data set is being sent to the sensor.
    void CloseTool(bool readControls);
    int GetGaugeValue() const;

    // CSParameterView.
    void SetProgress(int percent) override;
    bool ReadControls(SParameterInputs& inputs) override;
    void FillControls(const SParameterInputs& inputs) override;
    void EnableStart(bool enable) override;
    void EnableRestore(bool enable) override;

private:
    class Messages;
    void CreateControls();
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    std::string Text(int id) const;
    // A power limit from its edit, accepted from 0 to 100000 W.
    bool ReadLimit(int id, float& limit);

    CUpdateSundrelDlg& m_tool;
    std::unique_ptr<Messages> m_messages;
    std::unique_ptr<CUsbTransferLink> m_link;
    std::unique_ptr<CSParameterUpdate> m_update;
    CWindowMessageBox m_windowBox{*this};
    bool m_closed = false;
};
