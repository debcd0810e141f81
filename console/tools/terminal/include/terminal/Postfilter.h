#pragma once
// The output post filter: keeps or drops the output pane's lines by a text
// (section "TermPF"), and tells whether a whole reply text passes.

#include <string>

#include "CUserString.h"

class CPostfilterRule {
public:
    enum Position { kStartingWith = 0, kContaining = 1 };
    enum Sense { kOnly = 0, kNot = 1 };

    int position = kStartingWith;
    int sense = kOnly;
    std::string text;

    // One line: "Starting with" matches when the text's first occurrence is
    // at 0, "Containing" when it occurs; an empty text matches every line.
    bool MatchLine(const std::string& line) const;
    // A whole reply text: "Starting with" also accepts a first occurrence
    // directly after a line feed.
    bool MatchText(const std::string& reply) const;

private:
    bool Passes(bool matches) const { return sense == kOnly ? matches : !matches; }
};

class CPostfilter {
public:
    static constexpr const char* kSection = "TermPF";
    static constexpr std::size_t kMaxLine = 999;

    CPostfilterRule& Rule() { return m_rule; }
    const CPostfilterRule& Rule() const { return m_rule; }
    bool openOnStart = false;

    // Filters the complete output: the first Apply keeps a copy of the
    // pane's text, later ones start again from that copy. The pane's text
    // becomes the kept lines; its control is not touched (the caller shows
    // the new text). Answers the number of kept lines.
    int Apply(CUserString& pane);
    // A reply arrived: the next Apply starts from the output as it then is.
    void ForgetSavedOutput() { m_savedOutput.clear(); }
    int GetKeptLines() const { return m_keptLines; }

    void Serialize(bool storing);

private:
    CPostfilterRule m_rule;
    std::string m_savedOutput;
    int m_keptLines = 0;
};
