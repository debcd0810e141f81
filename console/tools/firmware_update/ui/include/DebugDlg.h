#pragma once
// The USB debug window: the link's log and a menu of single USB operations.
// CDebugDlg is the object the console keeps; its window is made when the
// console opens it (DEBUG) and destroyed by OK, Cancel or the close box.
#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "PaneLook.h"
#include "ToolWindow.h"

class CDebugWindow;

class CDebugDlg : public CWindowTool<CDebugDlg, CDebugWindow, wxFrame> {
public:
    static constexpr const char* kTitle = "Debug Window";
    CDebugDlg();
    ~CDebugDlg() override;
    const char* GetToolName() const override { return "USB debug window"; }
    // The log pane's font, then the window's placement.
    void Serialize(CArchive& ar) override;
    CUserResize& Layout() { return m_layout; }
    CWinFont& PaneFont() { return m_paneFont; }

private:
    CPaneFont m_paneFont;
    CUserResize m_layout;
};

namespace DebugId {
constexpr int kLogPane = 1055;
}

class CDebugWindow : public CToolWindow {
public:
    CDebugWindow(wxWindow* parent, CDebugDlg& tool);
    ~CDebugWindow() override;
    // A menu command, as the menu sends it.
    void RunCommand(int commandId);
    std::string GetLogText() const;

private:
    class Messages;
    void CreateControls();
    void OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void AppendToPane(const std::string& text);

    CDebugDlg& m_tool;
    CToolContext m_context;
    std::unique_ptr<Messages> m_messages;
    std::unique_ptr<class CDebugCommands> m_commands;
    bool m_ownsLink = false;  // the link's owner window until destroyed
};
