#pragma once
// Radio groups and check marks of a window's menu bar. Items are named by
// their command numbers; the menu holds them under WxMenuId(command).

#include <vector>

class wxFrame;
class wxMenuBar;

class CUserMenu {
public:
    // Keeps the window and its menu bar; false without one.
    bool AttachToDialog(wxFrame* dialog);
    void DetachMenu();
    void AddRadioItem(unsigned id) { m_radio.push_back(id); }
    void CheckRadioItem(unsigned id);
    void AddCheckItem(unsigned id, bool* flag) { m_checks.push_back({id, flag}); }
    void UpdateCheckItems();
    void SetAllFlags(bool value);
    void CheckItem(unsigned id, bool check);

private:
    struct CheckItemRecord {
        unsigned id;
        bool* flag;
    };
    wxFrame* m_dialog = nullptr;
    wxMenuBar* m_menu = nullptr;
    std::vector<CheckItemRecord> m_checks;
    std::vector<unsigned> m_radio;
};
