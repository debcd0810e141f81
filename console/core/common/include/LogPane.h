#pragma once
// The edit control that shows a log text. The dialogs implement it over
// their text controls; tests use a plain recording pane.

#include <string>

class CLogPane {
public:
    virtual ~CLogPane() = default;

    // False while the control has no window (not created yet, or destroyed).
    virtual bool HasWindow() const = 0;
    virtual void SetText(const std::string& text) = 0;
    // Adds text at the end; false when the control cannot, and the caller
    // then sets the whole text instead.
    virtual bool AppendText(const std::string& text) {
        (void)text;
        return false;
    }
    // Selects the whole text and clears it.
    virtual void ClearAll() = 0;
    virtual int GetLineCount() const = 0;
    virtual void ScrollLines(int lines) = 0;
    // Character index where the selection starts (the caret).
    virtual int GetSelectionStart() const = 0;
    // Line that holds the character at the given index.
    virtual int LineFromChar(int index) const = 0;
    // Character index of the first character of the given line.
    virtual int LineIndex(int line) const = 0;
};
