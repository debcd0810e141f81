#include "ConsoleTool.h"

#include <wx/menu.h>

#include "MenuIds.h"
#include "MessageBox.h"
#include "WindowMessages.h"

void CConsoleTool::DestroyToolWindow() {
    if (wxWindow* window = GetToolWindow()) window->Destroy();
}

void CConsoleTool::PostToolClosed(bool endProgram, int endCode) const {
    // wParam 1 asks the console to end the program with endCode as lParam. Without a console
    // nothing is posted.
    if (m_context.console) m_context.console->PostMessage(WM_TOOL_CLOSED, endProgram ? 1 : 0, endCode);
}

std::string CUnavailableTool::Message(const std::string& name) {
    return name + " is not available in this build.";
}

bool CUnavailableTool::CreateToolWindow(wxWindow*) {
    ShowMessage(Message(m_name), "Tessaly", MbButtons::Ok, MbIcon::Information);
    // The tool reports that it cannot open after its message is shown, so no window is expected.
    return false;
}

wxMenu* MakeConsoleHelpMenu() {
    auto* help = new wxMenu;
    help->Append(WxMenuId(ConsoleHelp::kContents), "&Contents");
    help->Append(WxMenuId(ConsoleHelp::kAbout), "&About");
    return help;
}
