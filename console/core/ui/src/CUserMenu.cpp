/*
 * Check marks in a frame's menu bar are set by the program's own item ids, which WxMenuId maps to
 * toolkit ids. A radio group and records that pair ids with bool flags keep the marks and the
 * flags in step.
 */
#include "CUserMenu.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include "MenuIds.h"

bool CUserMenu::AttachToDialog(wxFrame* dialog) {
    m_dialog = dialog;
    m_menu = dialog ? dialog->GetMenuBar() : nullptr;
    return m_menu != nullptr;
}

void CUserMenu::DetachMenu() {
    m_menu = nullptr;
    m_dialog = nullptr;
}

// Every id in the radio group is unchecked first, so only id stays checked, even when it is not in
// the group.
void CUserMenu::CheckRadioItem(unsigned id) {
    for (unsigned item : m_radio) CheckItem(item, false);
    CheckItem(id, true);
}

void CUserMenu::UpdateCheckItems() {
    for (const CheckItemRecord& record : m_checks) CheckItem(record.id, *record.flag);
}

void CUserMenu::SetAllFlags(bool value) {
    for (const CheckItemRecord& record : m_checks) *record.flag = value;
}

void CUserMenu::CheckItem(unsigned id, bool check) {
    if (!m_dialog || !m_menu) return;
    // The menu holds the item under its toolkit id.
    wxMenuItem* item = m_menu->FindItem(WxMenuId(static_cast<int>(id)));
    if (item && item->IsCheckable()) item->Check(check);
}
