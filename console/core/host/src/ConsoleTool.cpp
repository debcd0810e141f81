#include "ConsoleTool.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include "MenuIds.h"
#include "MessageBox.h"
#include "WindowMessages.h"

void CConsoleTool::DestroyToolWindow() {
    if (wxWindow* window = GetToolWindow()) window->Destroy();
}

void CConsoleTool::BindHelpKey(wxWindow& window) const {
    // Bound after the window's own key handling, so it is asked first.
    window.Bind(wxEVT_CHAR_HOOK, [help = m_context.help](wxKeyEvent& event) {
        if (help && event.GetKeyCode() == WXK_F1 && event.GetModifiers() == wxMOD_NONE)
            help();
        else
            event.Skip();
    });
}

void CConsoleTool::PostToolClosed(bool endProgram, int endCode) const {
    if (m_context.console) m_context.console->PostMessage(WM_TOOL_CLOSED, endProgram ? 1 : 0, endCode);
}

std::string CUnavailableTool::Message(const std::string& name) {
    return name + " is not available in this build.";
}

bool CUnavailableTool::CreateToolWindow(wxWindow*) {
    ShowMessage(Message(m_name), "Tessaly", MbButtons::Ok, MbIcon::Information);
    return false;
}

wxMenu* MakeConsoleHelpMenu() {
    auto* help = new wxMenu;
    help->Append(WxMenuId(ConsoleHelp::kContents), "&Contents");
    help->Append(WxMenuId(ConsoleHelp::kAbout), "&About");
    return help;
}

void ForwardHelpCommand(wxWindow* toolWindow, int command) {
    wxWindow* console = toolWindow ? toolWindow->GetParent() : nullptr;
    if (!console) return;
    wxCommandEvent event(wxEVT_MENU, WxMenuId(command));
    event.SetEventObject(console);
    console->GetEventHandler()->ProcessEvent(event);
}

void SetConsoleHelpMenuBar(wxFrame& toolWindow) {
    auto* bar = new wxMenuBar;
    bar->Append(MakeConsoleHelpMenu(), "&Help");
    toolWindow.SetMenuBar(bar);
    for (const int command : {ConsoleHelp::kContents, ConsoleHelp::kAbout})
        toolWindow.Bind(
            wxEVT_MENU, [&toolWindow, command](wxCommandEvent&) { ForwardHelpCommand(&toolWindow, command); },
            WxMenuId(command));
}
