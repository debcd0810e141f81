/*
 * Implements the frame every tool window uses. OnCharHook sees each key first and hands it on in
 * order: to an open menu, to the tool's own OnToolKey, then to the shared F1, Escape and Enter
 * handling. OnChildFocus records the last focused control in m_focus. The idle handler moves that
 * focus on when the control is hidden or disabled. SetFocus returns to it when the window is
 * activated. NextLiveControl walks the panel's tab order, wrapping around, to find a control that
 * can take keys.
 */
#include "ToolWindow.h"

#include <wx/anybutton.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "CUserResize.h"
#include "MenuIds.h"

namespace {

bool TakesKeys(const wxWindow* control) {
    return control && control->IsShown() && control->IsEnabled() && control->AcceptsFocusFromKeyboard();
}

// The window and its descendants in the order Tab visits them.
void CollectTabOrder(wxWindow* window, std::vector<wxWindow*>& order) {
    for (wxWindow* child : window->GetChildren()) {
        // Top-level children such as side dialogs have their own tab order and are skipped.
        if (child->IsTopLevel()) continue;
        order.push_back(child);
        CollectTabOrder(child, order);
    }
}

bool IsPlainKey(const wxKeyEvent& event) { return event.GetModifiers() == wxMOD_NONE; }

}  // namespace

CToolWindow::CToolWindow(wxWindow* parent, const CToolContext& context, const wxString& title, long style,
                         long panelStyle)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style), m_context(context) {
    m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, panelStyle);
    // The console's icon, also where the console itself never showed.
    if (auto* console = dynamic_cast<wxTopLevelWindow*>(parent ? wxGetTopLevelParent(parent) : nullptr))
        if (console->GetIcons().GetIconCount() > 0) SetIcons(console->GetIcons());
    Bind(wxEVT_CHAR_HOOK, &CToolWindow::OnCharHook, this);
    Bind(wxEVT_CHILD_FOCUS, &CToolWindow::OnChildFocus, this);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        KeepFocusLive();
        // Skipped so other idle handlers still run.
        event.Skip();
    });
}

void CToolWindow::SetMenus(const std::vector<std::pair<wxMenu*, wxString>>& menus, bool consoleHelp) {
    auto* bar = new wxMenuBar;
    for (const auto& [menu, title] : menus) bar->Append(menu, title);
    if (consoleHelp) {
        bar->Append(MakeConsoleHelpMenu(), "&Help");
        // The handlers are bound on the frame by menu id and forward to the console through
        // RunHelpCommand.
        for (const int command : {ConsoleHelp::kContents, ConsoleHelp::kAbout})
            Bind(
                wxEVT_MENU, [this, command](wxCommandEvent&) { RunHelpCommand(command); }, WxMenuId(command));
    }
    SetMenuBar(bar);
}

void CToolWindow::SetPanelSizer(wxSizer* sizer) {
    m_panel->SetSizer(sizer);
    auto* frame = new wxBoxSizer(wxVERTICAL);
    frame->Add(m_panel, 1, wxEXPAND);
    // The frame's sizer holds only the panel, so Fit sizes the frame around the panel's own sizer.
    SetSizerAndFit(frame);
}

void CToolWindow::RestorePlacement(CUserResize& layout) {
    // Mid-screen, as a dialog opens, unless a placement was stored.
    CentreOnScreen();
    layout.SetDialog(this);
    layout.InitLayout();
    layout.BindEvents();
    layout.ApplyPlacement();
}

void CToolWindow::AddFileField(int id, std::function<void()> take) { m_fileFields[id] = std::move(take); }

void CToolWindow::RunHelp() const {
    if (m_context.help) m_context.help();
}

void CToolWindow::RunHelpCommand(int command) const {
    if (m_context.helpCommand) m_context.helpCommand(command);
}

bool CToolWindow::PressButton(int id) {
    wxWindow* button = FindWindow(id);
    // A missing or disabled button is not clicked and gives false.
    if (!button || !button->IsEnabled()) return false;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    // A button event is built and sent to the button's own handler, so it runs exactly as a real
    // click would.
    button->GetEventHandler()->ProcessEvent(click);
    return true;
}

void CToolWindow::SetFocus() {
    wxWindow* target = m_focus.get();
    // The fallback order is the last focused control, then the initial control, then the first
    // control in tab order that takes keys, and finally the frame itself.
    if (!TakesKeys(target)) target = m_initialFocus.get();
    if (!TakesKeys(target)) target = NextLiveControl(nullptr);
    if (target)
        target->SetFocus();
    else
        wxFrame::SetFocus();
}

bool CToolWindow::OnToolKey(wxKeyEvent&) { return false; }

void CToolWindow::OnEscape() {
    // A window without a Cancel button cancels as its close box does; a
    // disabled Cancel refuses.
    if (FindWindow(wxID_CANCEL))
        PressButton(wxID_CANCEL);
    else
        Close();
}

void CToolWindow::OnCharHook(wxKeyEvent& event) {
    // An open menu gets the key first, then the tool's own keys. The shared keys are handled only
    // after both decline.
    if (m_menuKeys.LeaveToMenu(event)) return;
    if (OnToolKey(event)) return;
    const int key = event.GetKeyCode();
    if (key == WXK_F1 && IsPlainKey(event)) {
        RunHelp();
    } else if (key == WXK_ESCAPE) {
        OnEscape();
    } else if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && IsPlainKey(event)) {
        OnEnter(event);
    } else {
        // Skipped so unhandled keys reach the focused control.
        event.Skip();
    }
}

void CToolWindow::OnEnter(wxKeyEvent& event) {
    wxWindow* focus = FindFocus();
    if (focus && wxGetTopLevelParent(focus) == this) {
        // A file field takes what was typed into it; the window stays.
        const auto field = m_fileFields.find(focus->GetId());
        // Ids may repeat across windows, so the control found under this id must be the focused
        // one itself.
        if (field != m_fileFields.end() && FindWindow(field->first) == focus) {
            if (field->second) field->second();
            return;
        }
        // A focused button presses itself; lines are typed into a text.
        auto* text = dynamic_cast<wxTextCtrl*>(focus);
        // Skipped so the button's own Enter handling or the text's line break takes the key.
        if (dynamic_cast<wxAnyButton*>(focus) || (text && text->IsMultiLine() && text->IsEditable())) {
            event.Skip();
            return;
        }
    }
    // Presses the OK id; nothing happens when that button is absent or disabled.
    PressButton(m_okId);
}

void CToolWindow::OnChildFocus(wxChildFocusEvent& event) {
    wxWindow* focus = FindFocus();
    // Only controls inside this frame are recorded; focus in a side dialog leaves m_focus as it
    // was.
    if (focus && focus != this && wxGetTopLevelParent(focus) == this) m_focus = focus;
    event.Skip();
}

void CToolWindow::KeepFocusLive() {
    wxWindow* focus = m_focus.get();
    // Nothing to do while the window is hidden or the focused control can still take keys.
    if (!focus || !IsShown() || (focus->IsShown() && focus->IsEnabled())) return;
    // A disabled control takes no keys: Escape, Enter and F1 would go
    // nowhere until the user clicked elsewhere or pressed Tab.
    m_focus = NextLiveControl(focus);
    if (wxWindow* next = m_focus.get()) next->SetFocus();
}

wxWindow* CToolWindow::NextLiveControl(wxWindow* from) const {
    std::vector<wxWindow*> order;
    CollectTabOrder(m_panel, order);
    std::size_t start = 0;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == from) start = i + 1;
    for (std::size_t n = 0; n < order.size(); ++n) {
        // The search wraps around. With order [a, b, c] and b disabled, c is tried first, then a.
        wxWindow* candidate = order[(start + n) % order.size()];
        if (candidate != from && TakesKeys(candidate)) return candidate;
    }
    return nullptr;
}

void BindHelpKey(wxWindow& window, std::function<void()> help) {
    // help is captured by value and stays with the window's handler.
    window.Bind(wxEVT_CHAR_HOOK, [help = std::move(help)](wxKeyEvent& event) {
        if (help && event.GetKeyCode() == WXK_F1 && IsPlainKey(event))
            help();
        else
            event.Skip();
    });
}

void BindToolHelpKey(wxWindow& dialog) {
    // The nearest ancestor that is a tool window supplies the help; with none, F1 is not bound.
    for (wxWindow* window = dialog.GetParent(); window; window = window->GetParent())
        if (auto* tool = dynamic_cast<CToolWindow*>(window)) {
            BindHelpKey(dialog, tool->GetToolContext().help);
            return;
        }
}
