#pragma once
// A CNrString with keyword tokenising (script directives) and a log text
// that is shown in a pane.

#include <array>
#include <string>

#include "CFormat.h"
#include "CNrString.h"
#include "CmsTimer.h"
#include "LogPane.h"

struct CaretPosition {
    int line = 0;
    int column = 0;
    int index = 0;
};

class CUserString : public CNrString {
public:
    static constexpr int kMaxTokens = 10;
    static constexpr int kDefaultMaxLength = 200000;

    explicit CUserString(CLogPane* pane = nullptr);
    ~CUserString() override;

    void SetEdit(CLogPane* pane) {
        m_pane = pane;
        m_paneInSync = false;
    }
    CLogPane* GetEdit() const { return m_pane; }

    // Change the text directly, without a flush.
    void Append(const char* text);
    void AppendString(const std::string& text);

    // Add to the pending text, which the next Update shows.
    void Add(const char* text);
    void AddString(const std::string& text);
    void AddChar(char c);
    // Formats at most 299 characters and adds them.
    void Printf(const char* format, ...) CONSOLE_PRINTF_FORMAT(2, 3);
    void AddLine(const char* text = nullptr);
    // "%04ldms %02d:%02d:%02d.%03d": milliseconds since the previous stamp,
    // then the local time of day.
    void AddTimestamp(bool lineEnd);
    const std::string& GetPending() const { return m_pending; }

    // Flush the pending text into the pane; false when there was nothing to
    // do or no pane window. While the pane still shows the whole text and
    // nothing is cut, only the pending text is handed to it, so a long
    // output costs only what is new.
    bool Update(bool scroll);
    void Print(const char* text);
    void Clear(bool keepPane);
    void ScrollToEnd();
    // -1 = unlimited; else keep at most n characters.
    void SetMaxLength(int n);
    CaretPosition GetCaretPos();

    // Tokenises the text after the keyword, which must be the first word of
    // the text (blanks and tabs before it allowed). At most ten tokens are
    // kept; further ones are ignored.
    bool ParseKeyword(const char* keyword, const char* separators, char commentChar);
    int GetTokenCount() const { return m_tokenCount; }
    // Empty text for an index outside 0..9.
    const char* GetToken(int index) const;
    std::int32_t GetTokenLong(int index) const;
    double GetTokenDouble(int index) const;

protected:
    void OnTextReplaced() override { m_paneInSync = false; }

private:
    CLogPane* m_pane;
    // The pane shows exactly m_text (as of the last Update or Clear).
    bool m_paneInSync = false;
    std::array<std::string, kMaxTokens> m_tokens;
    std::string m_pending;
    int m_tokenCount = 0;
    bool m_unlimited = true;
    int m_maxLength = kDefaultMaxLength;
    CaretPosition m_caret;
    bool m_dirty = false;
    CmsTimer m_stampTimer;
};
