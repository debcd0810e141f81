/*
 * Filters the output pane's lines by one rule, and stores that rule in its INI section. Apply
 * works from a saved copy of the pane. Changing the rule and applying again therefore refilters
 * the full output, not what the last filter left. ForgetSavedOutput makes the next Apply take a
 * new copy.
 */
#include "terminal/Postfilter.h"

#include "CIniFile.h"
#include "terminal/TerminalText.h"

bool CPostfilterRule::MatchLine(const std::string& line) const {
    const std::size_t at = line.find(text);
    const bool matches = position == kContaining ? at != std::string::npos : at == 0;
    return Passes(matches);
}

bool CPostfilterRule::MatchText(const std::string& reply) const {
    const std::size_t at = reply.find(text);
    bool matches = at != std::string::npos;
    // With "Starting with", a match counts at offset 0 or right after a line feed. For "ab" in
    // "x\nab", at is 2 and reply[1] is '\n', so it matches. The at == 0 test comes first, so
    // reply[at - 1] is never read at offset 0.
    if (position == kStartingWith) matches = at == 0 || (matches && reply[at - 1] == '\n');
    return Passes(matches);
}

int CPostfilter::Apply(CUserString& pane) {
    // An empty copy means no Apply since the last reply, so the current text is taken. Otherwise
    // the pane is reset to the copy before filtering.
    if (m_savedOutput.empty())
        m_savedOutput = pane.GetText();
    else
        pane.AssignString(m_savedOutput);

    const std::vector<std::string> lines = terminal::EditLines(pane.GetText(), kMaxLine);
    std::string kept;
    m_keptLines = 0;
    for (const std::string& line : lines) {
        if (!m_rule.MatchLine(line)) continue;
        kept += line;
        kept += "\r\n";
        ++m_keptLines;
    }
    pane.Clear(true);
    pane.AssignString(kept);
    return m_keptLines;
}

void CPostfilter::Serialize(bool storing) {
    if (storing) {
        IniWriteInt(kSection, "Only", m_rule.sense);
        IniWriteInt(kSection, "OpenOnStart", openOnStart ? 1 : 0);
        IniWriteInt(kSection, "StartingWith", m_rule.position);
        IniWriteString(kSection, "Start", m_rule.text);
        return;
    }
    // Any stored value other than the non-default one falls back to the default, so the rule only
    // ever holds 0 or 1.
    m_rule.sense = IniReadInt(kSection, "Only", CPostfilterRule::kOnly) == CPostfilterRule::kNot
                       ? CPostfilterRule::kNot
                       : CPostfilterRule::kOnly;
    openOnStart = IniReadInt(kSection, "OpenOnStart", 0) != 0;
    m_rule.position =
        IniReadInt(kSection, "StartingWith", CPostfilterRule::kStartingWith) == CPostfilterRule::kContaining
            ? CPostfilterRule::kContaining
            : CPostfilterRule::kStartingWith;
    m_rule.text = IniReadString(kSection, "Start", "");
}
