/*
 * Keeps a combo box's current text and a most-recent-first history of at most kMaxEntries slots,
 * optionally mirroring the text into an outside string set by SetTarget. Update records new text
 * and hands it to AddHistory. AddHistory removes case-insensitive duplicates from the caller's
 * item list, puts the entry in front and copies the first kMaxEntries items into the slots.
 * FillItems gives the non-empty slots back for filling the control. Serialize writes or reads the
 * text, the count and each entry under a section numbered by a shared counter, so calls must come
 * in the same order when storing and loading.
 */
#include "ComboHistory.h"

#include <algorithm>
#include <cctype>

#include "CFormat.h"
#include "CIniFile.h"
#include "SectionNumbers.h"

// Characters go through unsigned char so tolower gets a defined value for bytes above 127; strings
// of different length never match.
bool EqualsNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

CComboHistory::CComboHistory() : m_text(kDefaultText) {}

// A null target is ignored and the old target stays; otherwise the text is taken from the target.
void CComboHistory::SetTarget(std::string* target) {
    if (!target) return;
    m_target = target;
    m_text = *target;
}

std::vector<std::string> CComboHistory::FillItems() const {
    std::vector<std::string> items;
    for (const std::string& slot : m_slots)
        if (!slot.empty()) items.push_back(slot);
    return items;
}

// The entry is the target's text when one is set. Example: items {"b", "A"} and entry "a" drop "A"
// and become {"a", "b"}; m_count is 2 and the remaining slots are cleared. Only the slots are
// capped at kMaxEntries; items keeps its full length.
void CComboHistory::AddHistory(std::vector<std::string>& items) {
    const std::string entry = m_target ? *m_target : m_text;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [&](const std::string& item) { return EqualsNoCase(item, entry); }),
                items.end());
    items.insert(items.begin(), entry);
    m_count = std::min(static_cast<int>(items.size()), kMaxEntries);
    for (int i = 0; i < kMaxEntries; ++i)
        m_slots[static_cast<std::size_t>(i)] =
            i < m_count ? items[static_cast<std::size_t>(i)] : std::string();
    m_text = m_slots[0];
    if (m_target) *m_target = m_slots[0];
}

void CComboHistory::Update(std::vector<std::string>& items, const char* text) {
    if (text) {
        m_text = text;
        if (m_target) *m_target = text;
    }
    const std::string& current = m_target ? *m_target : m_text;
    // Empty text, or text already at the front of items (compared exactly, case included), adds
    // nothing.
    if (current.empty() || (!items.empty() && items.front() == current)) return;
    AddHistory(items);
}

void CComboHistory::Serialize(bool storing) {
    const std::string section = FormatC("UserCB%05d", NextUserCBNumber());
    const char* s = section.c_str();
    // The target, when set, supplies the current text for both directions.
    if (m_target) m_text = *m_target;
    if (storing) {
        IniWriteString(s, "csCombo", m_text);
        IniWriteInt(s, "NumEntries", m_count);
        for (int i = 0; i < m_count; ++i)
            IniWriteString(s, FormatC("Entry%03d", i).c_str(), m_slots[static_cast<std::size_t>(i)]);
        return;
    }
    m_text = IniReadString(s, "csCombo", kDefaultText);
    // A stored count is clamped to 0..kMaxEntries, and slots past it are cleared rather than read.
    m_count = std::clamp(IniReadInt(s, "NumEntries", 0), 0, kMaxEntries);
    for (int i = 0; i < kMaxEntries; ++i)
        m_slots[static_cast<std::size_t>(i)] =
            i < m_count ? IniReadString(s, FormatC("Entry%03d", i).c_str(), "") : std::string();
    if (m_target) *m_target = m_text;
}
