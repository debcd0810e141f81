#pragma once
// The window of every console tool: a frame with one panel for the tool's
// own controls. The frame gives each tool what the console's tool windows
// share: the console's Help menu and F1, Escape and Enter as a dialog takes
// them (a key typed while one of its menus is open stays the menu's), a
// focus that never rests on a disabled control, the console's icon, and the
// placement the tool keeps.
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <wx/frame.h>
#include <wx/weakref.h>

#include "ConsoleTool.h"
#include "suite/MenuKeys.h"

class CUserResize;
class wxMenu;
class wxPanel;
class wxSizer;

class CToolWindow : public wxFrame {
public:
    // Made hidden under the console (parent), with the tool's context.
    CToolWindow(wxWindow* parent, const CToolContext& context, const wxString& title, long style,
                long panelStyle = wxTAB_TRAVERSAL);

    const CToolContext& GetToolContext() const { return m_context; }
    wxPanel* GetPanel() const { return m_panel; }
    bool IsMenuOpen() const { return m_menuKeys.IsMenuOpen(); }

    // To the control that had the focus last, else to the first one.
    void SetFocus() override;

    // The console's F1: the help file, or the about box with SMU.
    void RunHelp() const;
    // The console's Help menu: ConsoleHelp::kContents or kAbout.
    void RunHelpCommand(int command) const;

protected:
    // The tool's menus in their order, then (consoleHelp) the console's Help.
    void SetMenus(const std::vector<std::pair<wxMenu*, wxString>>& menus, bool consoleHelp);
    // The panel's sizer; the frame fits around it.
    void SetPanelSizer(wxSizer* sizer);
    // Where the tool's layout was left, else mid-screen as a dialog opens.
    void RestorePlacement(CUserResize& layout);
    // The control that has the focus when the window opens.
    void SetInitialFocus(wxWindow* control) { m_initialFocus = control; }
    // Enter in this field takes the typed text (`take`, when given) and the
    // window stays.
    void AddFileField(int id, std::function<void()> take = nullptr);
    // The button that Enter presses where no control takes it.
    void SetOkButton(int id) { m_okId = id; }
    // A click on the button, when it is there and enabled.
    bool PressButton(int id);

    // The tool's own keys, asked before the shared ones: true when taken.
    virtual bool OnToolKey(wxKeyEvent& event);
    // Escape: as Cancel, the Cancel button where there is one, else the
    // close box.
    virtual void OnEscape();

private:
    void OnCharHook(wxKeyEvent& event);
    void OnEnter(wxKeyEvent& event);
    void OnChildFocus(wxChildFocusEvent& event);
    // A control that lost its life with the focus hands the focus on.
    void KeepFocusLive();
    // The next control after `from` in the tab order that takes keys.
    wxWindow* NextLiveControl(wxWindow* from) const;

    CToolContext m_context;
    wxPanel* m_panel;
    std::map<int, std::function<void()>> m_fileFields;
    wxWeakRef<wxWindow> m_focus;
    wxWeakRef<wxWindow> m_initialFocus;
    int m_okId = wxID_OK;
    suite::MenuKeys m_menuKeys{*this};
};

// F1 in the window runs `help` (nothing without one).
void BindHelpKey(wxWindow& window, std::function<void()> help);
// F1 in a side dialog of a tool window is F1 of that tool window: the
// console's help.
void BindToolHelpKey(wxWindow& dialog);
