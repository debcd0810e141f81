#pragma once
// The message boxes of the console as real dialogs.

#include "MessageBox.h"

class wxWindow;

class CWxMessageBox : public CMessageBox {
public:
    // parent: the window the box shows over (null: the toolkit's choice).
    explicit CWxMessageBox(wxWindow* parent = nullptr) : m_parent(parent) {}
    MbResult Show(const std::string& text, const std::string& caption, MbButtons buttons,
                  MbIcon icon) override;

private:
    wxWindow* m_parent;
};

// A box over one window, whatever box the program has installed: an
// unattended run with a window shows its failure so. It shows once the
// window's events at hand are handled (so also over a window that is still
// being made, and from any thread) and answers OK at once.
class CWindowMessageBox : public CMessageBox {
public:
    explicit CWindowMessageBox(wxWindow& window) : m_window(window) {}
    MbResult Show(const std::string& text, const std::string& caption, MbButtons buttons,
                  MbIcon icon) override;

private:
    wxWindow& m_window;
};
