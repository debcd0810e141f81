/*
 * Tests the terminal's text helpers: hex input parsing, splitting typed text into sendable lines,
 * showing replies split at the end-of-text character, sixteen-byte hex dump lines, and the combo
 * history list editor. The output helpers write into a CUserString, and the tests compare its
 * pending text.
 */
#include <gtest/gtest.h>

#include "CUserString.h"
#include "terminal/ComboListEdit.h"
#include "terminal/TerminalText.h"

using namespace terminal;

namespace {

// Builds a fresh CUserString, lets fill add to it, and answers the text it holds pending.
std::string Pending(void (*fill)(CUserString&)) {
    CUserString pane;
    fill(pane);
    return pane.GetPending();
}

}  // namespace

TEST(TerminalText, HexInputBytes) {
    struct Case {
        const char* line;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"01 02 0A", {0x01, 0x02, 0x0A}},
        {"1 2 3", {0x12}},  // blanks go first, the odd digit is dropped
        {"ff7E", {0xFF, 0x7E}},
        {"zz1g", {0x00, 0x10}},  // no hex digit counts as 0
        {"", {}},
        {"5", {}},
    };
    // "1 2 3" loses its blanks and becomes "123", which pairs as 0x12 and drops the lone '3'. In
    // "zz1g" each non-hex character counts as 0, giving 0x00 and 0x10.
    for (const Case& c : cases) EXPECT_EQ(HexInputBytes(c.line), c.bytes) << c.line;
}

TEST(TerminalText, TypedLinesAsSent) {
    // A trailing line break leaves an empty last line. With width 4, "abcdef" gives only "abcd".
    EXPECT_EQ(EditLines("*idn?\r\n", 499), (std::vector<std::string>{"*idn?", ""}));
    EXPECT_EQ(EditLines("a\nb", 499), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(EditLines("abcdef", 4), std::vector<std::string>{"abcd"});
    // SendableLine ends at a tab or at a byte of 0x80 or above, and keeps at most 499 characters.
    EXPECT_EQ(SendableLine("*rst\tcomment"), "*rst");
    EXPECT_EQ(SendableLine("syst:info?\x80rest"), "syst:info?");
    EXPECT_EQ(SendableLine(std::string(600, 'x')).size(), 499u);
}

TEST(TerminalText, SplitAtEndOfText) {
    // The USB link's end-of-text character is 0: CR LF show as dots and no
    // line break follows.
    EXPECT_EQ(Pending([](CUserString& p) { AddSplitAtEot(p, "1.5e-3\r\n", '\0'); }), "1.5e-3..");
    // With '\n' as end of text, each line feed becomes CR LF and the tab becomes a dot. In the
    // next case the two bytes above 0x7F show as dots, while 0x7F itself is kept.
    EXPECT_EQ(Pending([](CUserString& p) { AddSplitAtEot(p, "a\nb\tc\nrest", '\n'); }), "a\r\nb.c\r\nrest");
    EXPECT_EQ(Pending([](CUserString& p) { AddSplitAtEot(p, "\xC3\xA4\x7F", '\n'); }), "..\x7F");
}

TEST(TerminalText, HexLinesOfSixteenBytes) {
    CUserString pane;
    CHexLine line;
    const std::string reply = "ABCDEFGHIJKLMNOP\r\n\x01z";
    for (char c : reply)
        if (line.Add(static_cast<std::uint8_t>(c))) line.Flush(pane);
    // The 16th byte makes Add answer true. The line holds 16 hex pairs, each followed by a blank,
    // then " - ", the characters and CR LF.
    EXPECT_EQ(pane.GetPending(), "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  - ABCDEFGHIJKLMNOP\r\n");
    EXPECT_EQ(line.GetCount(), 4);
    line.Flush(pane);
    const std::string last = pane.GetPending().substr(pane.GetPending().find("\r\n") + 2);
    // The four left-over bytes fill 12 of the 48 hex columns, and blanks fill the rest. CR, LF and
    // 0x01 show as dots.
    EXPECT_EQ(last, "0D 0A 01 7A " + std::string(48 - 12, ' ') + " - ...z\r\n");
    line.Flush(pane);  // nothing built: nothing added
    // Two lines of 48 hex columns, " - " and CR LF, plus 16 and 4 characters: 2 * 53 + 20 = 126
    // bytes.
    EXPECT_EQ(pane.GetPending().size(), 2 * (48 + 3 + 2) + 16 + 4);
}

TEST(TerminalText, ComboListEditorPutsTheLastLineOnTop) {
    CComboHistory history;
    std::string target;
    history.SetTarget(&target);
    std::vector<std::string> items = {"b", "a"};
    const std::string text = ComboListText(items);
    EXPECT_EQ(text, "b\r\na\r\n");
    // The first line is answered and set into the target. The stored list comes back reversed, so
    // "b" ends at the back.
    EXPECT_EQ(ApplyComboListText(history, items, text), "b");
    EXPECT_EQ(items, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(target, "b");

    // An entry given twice moves to the top; empty lines are not entered.
    EXPECT_EQ(ApplyComboListText(history, items, "x\r\n\r\ny\r\nX\r\n"), "x");
    // "x" and "X" count as one entry, kept as "X", and the blank line is skipped. The answer is
    // still the first line, "x".
    EXPECT_EQ(items, (std::vector<std::string>{"X", "y"}));
}
