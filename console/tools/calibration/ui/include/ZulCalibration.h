#pragma once
// The calibration data transfer tool of the console: a thin wx window over
// CCalibrationTransfer. CZulCalibration is the tool object the console keeps
// (its settings live here); its window is made each time the tool opens.
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "CBinaryView.h"
#include "CUserCombo.h"
#include "CUserResize.h"
#include "ToolWindow.h"
#include "calibration/CalibrationTransfer.h"

class CZulCalibrationWindow;

// Controls of the calibration window.
namespace CalibrationId {
constexpr int kReadFile = 1035;
constexpr int kReadBrowse = 1038;
constexpr int kRead = 1036;
constexpr int kWriteFile = 1087;
constexpr int kWriteBrowse = 1088;
constexpr int kWrite = 1086;
constexpr int kDescriptorFile = 1037;
constexpr int kDescriptorBrowse = 1039;
constexpr int kDescriptorRead = 1040;
constexpr int kProgress = 1057;
}  // namespace CalibrationId

class CZulCalibration : public CWindowTool<CZulCalibration, CZulCalibrationWindow, wxFrame> {
public:
    static constexpr const char* kTitle = "Calibration";
    static constexpr const char* kSection = "Calibration";

    CZulCalibration();
    ~CZulCalibration() override;

    const char* GetToolName() const override { return kTitle; }
    // The mask words (kept as read), the read and write combos, the window's
    // placement, the hex view and the descriptor combo.
    void Serialize(CArchive& ar) override;

    std::string& ReadFile() { return m_readFile; }
    std::string& WriteFile() { return m_writeFile; }
    std::string& DescriptorFile() { return m_descriptorFile; }
    CUserComboFile& ReadCombo() { return m_readCombo; }
    CUserComboFile& WriteCombo() { return m_writeCombo; }
    CUserComboFile& DescriptorCombo() { return m_descriptorCombo; }
    CUserResize& Layout() { return m_layout; }

private:
    std::string m_readFile = "ZulFreqCalibOut.bin";
    std::string m_writeFile;
    std::string m_descriptorFile = "ZUL_Tdesc.bin";
    CUserComboFile m_readCombo, m_writeCombo, m_descriptorCombo;
    int m_downloadMask[2] = {0, 0};
    int m_uploadMask[2] = {0, 0};
    CUserResize m_layout;
    CBinaryView m_hexView;
};

class CZulCalibrationWindow : public CToolWindow, public CTransferView {
public:
    CZulCalibrationWindow(wxWindow* parent, CZulCalibration& tool);
    ~CZulCalibrationWindow() override;

    CCalibrationTransfer& GetTransfer() { return *m_transfer; }
    void ReadCalibrationData();
    void ReadTargetDescriptor();
    void WriteCalibrationData();
    // OK, Cancel, Enter, Escape and the close box.
    void CloseTool();
    int GetGaugeValue() const;

    void SetProgress(int percent) override;
    void EnableTransferStarts(bool enable) override;

private:
    class Messages;
    void CreateControls();
    void ReadControls();
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    CZulCalibration& m_tool;
    std::unique_ptr<Messages> m_messages;
    std::unique_ptr<CUsbTransferLink> m_link;
    std::unique_ptr<CCalibrationTransfer> m_transfer;
    bool m_closed = false;
};
