#include "ConsoleTool.h"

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
