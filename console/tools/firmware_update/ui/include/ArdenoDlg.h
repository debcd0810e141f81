#pragma once
// The firmware update tool of the console: a thin wx window over
// CFirmwareUpdate. CArdenoDlg is the tool object the console keeps for its
// whole life; its window (CArdenoWindow) is made each time the tool opens.
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "CUserCombo.h"
#include "PaneLook.h"
#include "WxMessageBox.h"
#include "ToolWindow.h"
#include "update/FirmwareUpdate.h"

class CArdenoWindow;

class CArdenoDlg : public CWindowTool<CArdenoDlg, CArdenoWindow, wxFrame> {
public:
    static constexpr const char* kTitle = "Firmware Update";
    CArdenoDlg();
    ~CArdenoDlg() override;

    const char* GetToolName() const override { return kTitle; }
    // The file combo's history and text, the window's placement, then the
    // state pane's font.
    void Serialize(CArchive& ar) override;

    CUserComboFile& FileCombo() { return m_fileCombo; }
    std::string& FilePath() { return m_filePath; }
    CUserResize& Layout() { return m_layout; }
    CWinFont& PaneFont() { return m_paneFont; }

private:
    std::string m_filePath;
    CUserComboFile m_fileCombo;
    CUserResize m_layout;
    CPaneFont m_paneFont;
};

// Controls of the firmware update window.
namespace ArdenoId {
constexpr int kBrowse = 1009;
constexpr int kColor = 1020;
constexpr int kFile = 1021;
constexpr int kStart = 1036;
constexpr int kFont = 1042;
constexpr int kStatePane = 1051;
constexpr int kProgress = 1057;
constexpr int kAbort = 1076;
}  // namespace ArdenoId

class CArdenoWindow : public CToolWindow, public CFirmwareUpdateView {
public:
    CArdenoWindow(wxWindow* parent, CArdenoDlg& tool);
    ~CArdenoWindow() override;

    CFirmwareUpdate& GetUpdate() { return *m_update; }
    void Start();
    void Abort();
    // A file typed into the combo.
    void ChooseFile(const std::string& path);
    // Exit, Enter, Escape and the close box.
    void CloseTool();
    std::string GetStatePaneText() const;
    int GetGaugeValue() const;

    // CFirmwareUpdateView: from any thread.
    void ClearStateText() override;
    void AppendStateText(const std::string& text) override;
    void ScrollStateToEnd() override;
    void SetProgress(int percent) override;
    void EnableControls(bool running) override;
    void EnableNewUpdate(bool enable) override;
    void SetBusyCursor(bool busy) override;
    void SetFilePath(const std::string& path) override;

private:
    class Messages;
    class Boxes;
    void CreateControls();
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void OnClose(wxCloseEvent& event);
    void Browse();
    // Return in the file field: the typed file is the one Start writes.
    void TakeTypedFile();
    template <typename F>
    void OnGuiThread(F&& action);

    CArdenoDlg& m_tool;
    std::unique_ptr<Messages> m_messages;
    std::unique_ptr<Boxes> m_ownBox, m_consoleBox;
    CWindowMessageBox m_windowBox{*this};
    std::unique_ptr<CFirmwareUpdate> m_update;
    bool m_running = false;
    bool m_newUpdate = true;  // Start and Browse may start one
    bool m_closed = false;
};
