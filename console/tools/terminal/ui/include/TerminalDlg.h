#pragma once
// The SCPI terminal tool of the console: a thin wx window over CTerminal.
// CTerminalDlg is the tool object the console keeps for its whole life
// (settings, history, fonts, side windows); its window (CTerminalWindow)
// is made each time the tool opens.

#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "CUserCombo.h"
#include "CUserResize.h"
#include "CWinFont.h"
#include "PaneLook.h"
#include "TerminalSideWindows.h"
#include "ToolWindow.h"
#include "terminal/Terminal.h"

class CTerminalWindow;

class CTerminalDlg : public CWindowTool<CTerminalDlg, CTerminalWindow, wxFrame> {
public:
    static constexpr const char* kName = "Terminal";
    CTerminalDlg();
    ~CTerminalDlg() override;

    const char* GetToolName() const override { return kName; }
    // The link of the context is the terminal's link.
    void Attach(const CToolContext& context) override;
    void SetInterface(CUsbLayer* link);
    void SetAutoClose(bool autoClose) { m_context.autoClose = autoClose; }
    // Section "Terminal", the two fonts, the placement, the command file
    // combo, then the post-filter, response-time and loop windows.
    void Serialize(CArchive& ar) override;

    CTerminal& Logic() { return m_terminal; }
    CUserComboFile& FileCombo() { return m_fileCombo; }
    CUserResize& Layout() { return m_layout; }
    CWinFont& InputFont() { return m_inputFont; }
    CWinFont& OutputFont() { return m_outputFont; }
    CTerminalLoopControls& LoopWindow() { return m_loopWindow; }
    CTerminalPostfilter& PostfilterWindow() { return m_postfilterWindow; }
    CTerminalResponseTime& ResponseTimeWindow() { return m_responseTimeWindow; }

private:
    CTerminal m_terminal;
    CUserComboFile m_fileCombo;
    CUserResize m_layout;
    CPaneFont m_inputFont;   // its own size until the user stores a choice
    CPaneFont m_outputFont;  // its own colours until the user stores a choice
    CTerminalLoopControls m_loopWindow;
    CTerminalPostfilter m_postfilterWindow;
    CTerminalResponseTime m_responseTimeWindow;
};

// Controls and menu commands of the terminal window.
namespace TerminalId {
constexpr int kBrowse = 2200;
constexpr int kClearInput = 2201;
constexpr int kClearOutput = 2202;
constexpr int kLoopInput = 2203;
constexpr int kSend = 2204;
constexpr int kCommandFile = 2205;
constexpr int kCopy = 2209;
constexpr int kEdit = 2211;
constexpr int kInput = 2212;
constexpr int kOutput = 2213;
constexpr int kHistory = 2214;
constexpr int kIeeeRead = 2219;
constexpr int kInputColor = 2220;
constexpr int kInputFont = 2221;
constexpr int kCaret = 2222;
constexpr int kLoopFile = 2225;
constexpr int kOutputColor = 2229;
constexpr int kOutputFont = 2230;
constexpr int kSendFile = 2236;
constexpr int kOk = 1;
// Menu commands.
constexpr int kAutoDelete = 39000;
constexpr int kAutoScroll = 39001;
constexpr int kDeleteOnStart = 39002;
constexpr int kHexMode = 39003;
constexpr int kLfAtEot = 39004;
constexpr int kLoopWindow = 39005;
constexpr int kPostfilterWindow = 39006;
constexpr int kProtocolMode = 39007;
constexpr int kResponseTimeWindow = 39008;
constexpr int kSendAsHex = 39009;
constexpr int kAdvanced = 39014;
constexpr int kHelpContents = ConsoleHelp::kContents;
constexpr int kAbout = ConsoleHelp::kAbout;
}  // namespace TerminalId

class CTerminalWindow : public CToolWindow, public CTerminalView {
public:
    CTerminalWindow(wxWindow* parent, CTerminalDlg& tool);
    ~CTerminalWindow() override;

    CTerminal& Logic() { return m_tool.Logic(); }
    // A menu command, as the menu sends it.
    void RunCommand(int commandId);
    void OpenLoopWindow();
    void OpenPostfilterWindow();
    void OpenResponseTimeWindow();
    void UpdateMenuChecks();
    bool IsMenuChecked(int commandId) const;
    // O&K, Cancel, Enter, Escape and the close box.
    void CloseTool();
    // Lets go of the tool, the link and the side windows; the window itself
    // is destroyed later (by the toolkit).
    void Shutdown();
    std::string GetOutputText() const;
    std::string GetButtonLabel(int id) const;
    // Shows the output pane's text as it stands.
    void ShowOutput();

    // CTerminalView.
    void ShowWriteTimeout() override;
    void ShowFileError(const std::string& text) override;
    void EnterCommandFile(const std::string& path) override;
    void LoopChanged() override;
    void CaretChanged(const std::string& text) override;
    void ResponseTimeChanged() override;

private:
    class Messages;
    class OutputPane;
    void CreateControls();
    void CreateMenu();
    void BindEvents();
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    // While lines wait in "@DEL", Escape is Stop; else it closes.
    void OnEscape() override;
    // Enter in the Command File field takes the typed file.
    void TakeTypedCommandFile();
    void ToggleOption(bool& option);
    void RunAdvancedOptions();
    void EditHistory();
    void Browse();
    void CopyOutput();
    // E&dit: why no editor shows the file, in the output pane.
    void ReportEditorFailure(const std::string& reason);

    CTerminalDlg& m_tool;
    std::unique_ptr<Messages> m_messages;
    std::unique_ptr<OutputPane> m_outputPane;
    bool m_closed = false;
    bool m_shutDown = false;
};
