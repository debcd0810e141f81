/*
 * Tests CUserString in two roles: as a script line that ParseKeyword splits into tokens, and as a
 * log buffer that collects pending text and flushes it to a CLogPane. CRecordingPane only accepts
 * whole-text replacement, while CAppendingPane also accepts appended text. This difference lets
 * the tests check when a flush may append and when it must resend everything. Other cases cover
 * the length limit, which cuts old text from the front without splitting a UTF-8 character, as
 * well as panes without a window, Printf and timestamp output, and the caret position taken from
 * the selection.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <vector>

#include "CUserString.h"

namespace {

// A pane that keeps what it is shown, lines split at "\n".
class CRecordingPane : public CLogPane {
public:
    bool HasWindow() const override { return window; }
    void SetText(const std::string& value) override { text = value, ++setCount; }
    void ClearAll() override { text.clear(), ++clearCount; }
    // A text without any newline still counts as one line.
    int GetLineCount() const override {
        return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    }
    void ScrollLines(int lines) override { scrolled += lines; }
    int GetSelectionStart() const override { return selection; }
    int LineFromChar(int index) const override {
        return static_cast<int>(std::count(text.begin(), text.begin() + index, '\n'));
    }
    int LineIndex(int line) const override {
        int index = 0;
        for (int l = 0; l < line; ++l)
            index = static_cast<int>(text.find('\n', static_cast<std::size_t>(index))) + 1;
        return index;
    }

    bool window = true;
    std::string text;
    int setCount = 0;
    int clearCount = 0;
    int scrolled = 0;
    int selection = 0;
};

TEST(UserStringKeyword, ScriptDirectiveLines) {
    struct Case {
        const char* line;
        bool found;
        std::vector<std::string> tokens;
    };
    // The keyword must start the line, after any blanks or tabs, and must match in case. Text
    // right after it, such as "AY" in "@DELAY", becomes the first token. Blanks, commas, '=' and
    // tabs split tokens, and empty tokens are dropped. ';' ends the line, and only the first ten
    // tokens are kept.
    const Case cases[] = {
        {"@DEL 100 ; wait", true, {"100"}},
        {";@DEL 5", false, {}},
        {"x @DEL 5", false, {}},
        {"@DEL", true, {}},
        {"@DELAY 5", true, {"AY", "5"}},
        {" \t@DEL\t1,2=3", true, {"1", "2", "3"}},
        {"@DEL 7;x", true, {"7"}},
        {"@DEL ,,  ", true, {}},
        {"@del 5", false, {}},
        {"@DEL 1 2 3 4 5 6 7 8 9 10 11 12", true, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
    };
    for (const Case& c : cases) {
        CUserString text;
        text.SetText(c.line);
        EXPECT_EQ(text.ParseKeyword("@DEL", " ,=\t", ';'), c.found) << c.line;
        if (!c.found) continue;
        std::vector<std::string> tokens;
        for (int i = 0; i < text.GetTokenCount(); ++i) tokens.push_back(text.GetToken(i));
        EXPECT_EQ(tokens, c.tokens) << c.line;
    }
}

TEST(UserStringKeyword, TokenValuesAndOutOfRangeIndex) {
    CUserString text;
    text.SetText("@SET -12 2,5 0.25");
    // With the blank as the only delimiter, "2,5" stays one token. GetTokenDouble reads it as 2.5,
    // so a comma is taken as the decimal point.
    ASSERT_TRUE(text.ParseKeyword("@SET", " ", ';'));
    EXPECT_EQ(text.GetTokenLong(0), -12);
    EXPECT_DOUBLE_EQ(text.GetTokenDouble(1), 2.5);
    EXPECT_DOUBLE_EQ(text.GetTokenDouble(2), 0.25);
    // An index on either side of the token range yields an empty string.
    EXPECT_STREQ(text.GetToken(10), "");
    EXPECT_STREQ(text.GetToken(-1), "");
}

TEST(UserStringPane, FlushShowsPendingTextAndKeepsTheLimit) {
    CRecordingPane pane;
    CUserString log(&pane);
    // Worked example with a limit of 10: "abcdefghij" plus "XY" makes 12 characters, so the two
    // oldest, "ab", are cut.
    log.SetMaxLength(10);
    log.Add("abcdefghij");
    EXPECT_TRUE(log.Update(false));
    log.AddChar('X');
    log.AddString("Y");
    EXPECT_TRUE(log.Update(true));
    EXPECT_EQ(pane.text, "cdefghijXY");
    EXPECT_EQ(log.GetText(), "cdefghijXY");
    EXPECT_EQ(pane.scrolled, 1);
    // Nothing pending: no flush.
    EXPECT_FALSE(log.Update(true));
    // Only the two flushes that had pending text reached SetText.
    EXPECT_EQ(pane.setCount, 2);
}

// A pane that can append: what it shows must always equal the text.
class CAppendingPane : public CRecordingPane {
public:
    bool AppendText(const std::string& value) override {
        text += value;
        appended.push_back(value);
        return true;
    }
    std::vector<std::string> appended;
};

TEST(UserStringPane, FlushAppendsOnlyNewTextWhileNothingIsCut) {
    CAppendingPane pane;
    CUserString log(&pane);
    log.Print("first ");  // the first flush shows the whole text
    log.Print("second ");
    log.Print("third");
    EXPECT_EQ(pane.text, log.GetText());
    // Later prints reach the pane through AppendText, carrying just the new text.
    EXPECT_EQ(pane.appended, (std::vector<std::string>{"second ", "third"}));

    // Changes of the text itself, a cut and a re-bound pane show it whole.
    struct Step {
        const char* name;
        void (*change)(CUserString&, CAppendingPane&);
    };
    // Each step changes the text other than through Print, so the next flush must resend the whole
    // text and appended stays empty.
    const Step steps[] = {
        {"direct append", [](CUserString& l, CAppendingPane&) { l.Append("!"); }},
        {"text replaced", [](CUserString& l, CAppendingPane&) { l.SetText("new"); }},
        {"writable access", [](CUserString& l, CAppendingPane&) { l.Text().insert(0, ">"); }},
        {"cleared, pane kept", [](CUserString& l, CAppendingPane&) { l.Clear(true); }},
        {"cut at the limit", [](CUserString& l, CAppendingPane&) { l.SetMaxLength(4); }},
        {"pane re-bound", [](CUserString& l, CAppendingPane& p) { l.SetEdit(&p); }},
    };
    for (const Step& step : steps) {
        step.change(log, pane);
        pane.appended.clear();
        log.Print("tail");
        EXPECT_EQ(pane.text, log.GetText()) << step.name;
        EXPECT_TRUE(pane.appended.empty()) << step.name;
        // Runs after every step so the limit of 4 from the cut step does not carry into the steps
        // after it.
        log.SetMaxLength(-1);
    }
    // Clear(false) also empties the pane, so the next print can be appended to it again.
    log.Clear(false);
    log.Print("after clear");
    EXPECT_EQ(pane.text, "after clear");
    EXPECT_EQ(pane.appended, std::vector<std::string>{"after clear"});
}

TEST(UserStringPane, LimitNeverSplitsACharacter) {
    CRecordingPane pane;
    CUserString log(&pane);
    log.SetMaxLength(3);
    log.Print("a\xC3\xA4z");  // a, a-umlaut in two bytes, z
    // Worked example: 4 bytes against a limit of 3 cuts one byte, the "a". Adding "q" makes 4
    // bytes again. Cutting one byte would split the two-byte character, so both its bytes go and
    // "zq" remains.
    EXPECT_EQ(pane.text, "\xC3\xA4z");
    log.Print("q");
    EXPECT_EQ(pane.text, "zq");
}

TEST(UserStringPane, NoFlushWithoutPaneWindow) {
    CUserString detached;
    detached.Add("x");
    // Without a pane nothing is flushed and the text stays pending.
    EXPECT_FALSE(detached.Update(true));
    EXPECT_EQ(detached.GetPending(), "x");

    CRecordingPane pane;
    pane.window = false;
    CUserString log(&pane);
    log.Print("y");
    // A pane without a window receives nothing; the text is shown by the first Update after the
    // window exists.
    EXPECT_EQ(pane.setCount, 0);
    pane.window = true;
    EXPECT_TRUE(log.Update(false));
    EXPECT_EQ(pane.text, "y");
}

TEST(UserStringPane, PrintfAddLineAndClear) {
    CRecordingPane pane;
    CUserString log(&pane);
    log.Printf("%d-%s", 7, "ok");
    log.AddLine("line");
    log.AddLine();
    log.Printf("%s", std::string(400, 'p').c_str());
    log.Update(false);
    // AddLine ends its text with "\r\n", and AddLine() adds just a line end. The 400-character
    // Printf output arrives cut to 299 characters.
    EXPECT_EQ(pane.text, "7-okline\r\n\r\n" + std::string(299, 'p'));

    log.Clear(true);
    EXPECT_EQ(log.GetText(), "");
    // Clear(true) empties the text but leaves the pane untouched, while Clear(false) also calls
    // ClearAll.
    EXPECT_EQ(pane.clearCount, 0);
    log.Clear(false);
    EXPECT_EQ(pane.clearCount, 1);
    EXPECT_TRUE(log.Update(false));  // the cleared pane counts as dirty
    EXPECT_EQ(pane.text, "");
}

TEST(UserStringPane, TimestampFormat) {
    CUserString log;
    log.AddTimestamp(true);
    // The pattern is four digits and "ms", then hours, minutes, seconds and milliseconds, then
    // CRLF.
    EXPECT_TRUE(std::regex_match(log.GetPending(), std::regex(R"(\d{4}ms \d\d:\d\d:\d\d\.\d{3}\r\n)")))
        << log.GetPending();
}

TEST(UserStringPane, CaretPositionFromSelection) {
    CRecordingPane pane;
    pane.text = "first\nsecond\nthird";
    pane.selection = 9;  // 'o' of "second"
    CUserString log(&pane);
    const CaretPosition caret = log.GetCaretPos();
    EXPECT_EQ(caret.line, 1);
    EXPECT_EQ(caret.column, 3);
    EXPECT_EQ(caret.index, 9);
}

}  // namespace
