#pragma once
// The history of a combo box: the last 20 distinct entries, newest first,
// kept in section "UserCB%05d". The control's list is given as a vector of
// its items so that the logic runs without a display.

#include <array>
#include <string>
#include <vector>

class CComboHistory {
public:
    static constexpr int kMaxEntries = 20;
    static constexpr const char* kDefaultText = "default entry";

    CComboHistory();

    // The dialog's member that holds the current text (may be null).
    void SetTarget(std::string* target);
    std::string* GetTarget() const { return m_target; }

    // The list as FillList builds it: every non-empty slot, newest first.
    std::vector<std::string> FillItems() const;
    // Removes the target from the list (ignoring case), puts it on top and
    // takes the first 20 items as the history.
    void AddHistory(std::vector<std::string>& items);
    // With a text: the target becomes it. Adds the target unless it is
    // empty or already the first item.
    void Update(std::vector<std::string>& items, const char* text = nullptr);

    int GetCount() const { return m_count; }
    const std::string& GetEntry(int i) const { return m_slots.at(static_cast<std::size_t>(i)); }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }

    // Takes its section number from the UserCB counter.
    void Serialize(bool storing);

private:
    std::string* m_target = nullptr;
    int m_count = 0;
    std::string m_text;
    std::array<std::string, kMaxEntries> m_slots;
    std::string m_ownText;
};

// CB_FINDSTRINGEXACT's compare: equal ignoring letter case.
bool EqualsNoCase(const std::string& a, const std::string& b);
