#pragma once
// The console's Help menu in a tool window, chosen as a user chooses it,
// with the mouse, through XTEST.

#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "ConsoleTool.h"
#include "MenuIds.h"
#include "support/WindowTest.h"

namespace windowtest {

// The window's menus as "<title>: <item>, <item>"; none without a menu bar.
inline std::vector<std::string> MenuLabels(wxWindow& window) {
    std::vector<std::string> menus;
    auto* frame = dynamic_cast<wxFrame*>(&window);
    wxMenuBar* bar = frame ? frame->GetMenuBar() : nullptr;
    for (size_t i = 0; bar && i < bar->GetMenuCount(); ++i) {
        std::string text = bar->GetMenuLabel(i).utf8_string() + ":";
        for (const wxMenuItem* item : bar->GetMenu(i)->GetMenuItems())
            text += (text.back() == ':' ? " " : ", ") + item->GetItemLabel().utf8_string();
        menus.push_back(text);
    }
    return menus;
}

// Chooses each item of the tool window's first menu, one after the other,
// as a user does with the mouse: a click on the menu's title, the pointer
// moved down onto the item, a click. Answers the console's Help commands
// that reached the console window (the tool window's parent), in order.
inline std::vector<int> HelpCommandsReachingTheConsole(wxWindow& toolWindow) {
    constexpr int kCommands[] = {ConsoleHelp::kContents, ConsoleHelp::kAbout};
    std::vector<int> reached;
    wxWindow* console = toolWindow.GetParent();
    auto* frame = dynamic_cast<wxFrame*>(&toolWindow);
    if (!console || !frame || !frame->GetMenuBar()) return reached;
    const auto record = [&reached, &kCommands](wxCommandEvent& event) {
        for (const int command : kCommands)
            if (WxMenuId(command) == event.GetId()) reached.push_back(command);
    };
    int opened = 0, highlighted = wxID_NONE;
    const auto noteMenu = [&opened, &highlighted](wxMenuEvent& event) {
        if (event.GetEventType() == wxEVT_MENU_OPEN) ++opened;
        if (event.GetEventType() == wxEVT_MENU_HIGHLIGHT) highlighted = event.GetMenuId();
        event.Skip();
    };
    for (const int command : kCommands) console->Bind(wxEVT_MENU, record, WxMenuId(command));
    frame->Bind(wxEVT_MENU_OPEN, noteMenu);
    frame->Bind(wxEVT_MENU_HIGHLIGHT, noteMenu);
    frame->Move(40, 40);
    frame->Raise();
    PumpUntil([&] { return frame->IsShownOnScreen(); }, 20);
    Pump(100);

    wxUIActionSimulator mouse;
    const wxRect bar = frame->GetMenuBar()->GetScreenRect();
    const wxPoint title = FirstMenuTitle(*frame);
    for (const wxMenuItem* item : frame->GetMenuBar()->GetMenu(0)->GetMenuItems()) {
        const size_t before = reached.size();
        const int openedBefore = opened;
        highlighted = wxID_NONE;
        mouse.MouseMove(title);
        Pump(50);
        mouse.MouseClick();
        if (!PumpUntil([&] { return opened > openedBefore; }, 20)) break;
        // Down the menu until the item lights up under the pointer.
        for (int y = bar.GetBottom(); y < bar.GetBottom() + 300 && highlighted != item->GetId(); y += 4) {
            mouse.MouseMove(title.x, y);
            Pump(30);
        }
        if (highlighted != item->GetId()) break;
        mouse.MouseClick();
        if (!PumpUntil([&] { return reached.size() > before; }, 20)) break;
    }
    frame->Unbind(wxEVT_MENU_HIGHLIGHT, noteMenu);
    frame->Unbind(wxEVT_MENU_OPEN, noteMenu);
    for (const int command : kCommands) console->Unbind(wxEVT_MENU, record, WxMenuId(command));
    return reached;
}

}  // namespace windowtest
