/*
 * Checks the postfilter's rules and its Apply pass over an output pane. A rule pairs a position
 * (starting with, or containing) with a sense (only, or not) and a text. MatchLine judges one
 * line. MatchText judges a whole stream by where the text first occurs. CPostfilter::Apply
 * rewrites the pane to the lines its rule passes and returns how many passed, working from saved
 * output until ForgetSavedOutput is called.
 */
#include <gtest/gtest.h>

#include "terminal/Postfilter.h"

namespace {

// Builds a rule field by field, so each case below reads as position, sense, text.
CPostfilterRule Rule(int position, int sense, const char* text) {
    CPostfilterRule rule;
    rule.position = position;
    rule.sense = sense;
    rule.text = text;
    return rule;
}

constexpr int kStart = CPostfilterRule::kStartingWith;
constexpr int kContain = CPostfilterRule::kContaining;
constexpr int kOnly = CPostfilterRule::kOnly;
constexpr int kNot = CPostfilterRule::kNot;

}  // namespace

TEST(TerminalPostfilter, LineRule) {
    struct Case {
        int position, sense;
        const char* filter;
        const char* line;
        bool passes;
    };
    // With an empty filter text, starting-with-only passes every line and containing-not rejects
    // every line.
    const Case cases[] = {
        {kStart, kOnly, "R;", "R;Errcde:0", true}, {kStart, kOnly, "R;", "T;R;", false},
        {kContain, kOnly, "R;", "T;R;", true},     {kContain, kNot, "R;", "T;R;", false},
        {kContain, kNot, "Err", "T;text", true},   {kStart, kNot, "R;", "T;R;", true},
        {kStart, kOnly, "", "anything", true},     {kContain, kNot, "", "anything", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Rule(c.position, c.sense, c.filter).MatchLine(c.line), c.passes)
            << c.filter << " / " << c.line;
}

TEST(TerminalPostfilter, StreamRuleLooksAtTheFirstOccurrenceOnly) {
    const CPostfilterRule start = Rule(kStart, kOnly, "R;");
    EXPECT_TRUE(start.MatchText("R;first"));
    // A first occurrence that begins a later line counts as a line start.
    EXPECT_TRUE(start.MatchText("T;x\nR;second line"));
    EXPECT_FALSE(start.MatchText("T;R;x\nR;again"));  // first occurrence mid-line
    EXPECT_FALSE(start.MatchText("nothing"));
    EXPECT_TRUE(Rule(kContain, kOnly, "R;").MatchText("T;R;x"));
    EXPECT_TRUE(Rule(kStart, kNot, "R;").MatchText("T;R;x"));
}

TEST(TerminalPostfilter, ApplyAlwaysFiltersTheCompleteOutput) {
    CUserString pane;
    pane.SetText("R;1\r\nT;a\r\nR;2\r\nT;b\r\n");
    CPostfilter filter;
    filter.Rule() = Rule(kContain, kNot, "R;");
    // Every line without the text passes, the trailing empty line too.
    EXPECT_EQ(filter.Apply(pane), 3);
    // Each passing line is written back with CRLF, so the empty fifth line adds a final CRLF.
    EXPECT_EQ(pane.GetText(), "T;a\r\nT;b\r\n\r\n");

    filter.Rule() = Rule(kStart, kOnly, "R;");
    // The pane now holds only T lines, yet both R lines come back: Apply reads the output it saved
    // before the first filter, not the pane.
    EXPECT_EQ(filter.Apply(pane), 2);
    EXPECT_EQ(pane.GetText(), "R;1\r\nR;2\r\n");

    // A reply arrived: the next Apply starts from the output as it now is.
    filter.ForgetSavedOutput();
    pane.AppendString("R;3\r\nT;c\r\n");
    filter.Rule() = Rule(kContain, kOnly, "3");
    EXPECT_EQ(filter.Apply(pane), 1);
    EXPECT_EQ(pane.GetText(), "R;3\r\n");
}

TEST(TerminalPostfilter, LongLinesAreReadUpTo999Characters) {
    CUserString pane;
    pane.AssignString(std::string(1200, 'x') + "TAIL");
    CPostfilter filter;
    filter.Rule() = Rule(kContain, kOnly, "TAIL");
    // With 1200 characters before it, TAIL lies past the 999 read, so no line passes.
    EXPECT_EQ(filter.Apply(pane), 0);
}
