#pragma once
// The terminal's side windows. The loop, post-filter and response-time
// windows are modeless children of the terminal: each object lives with
// the terminal and keeps its values; its window is made on demand and may
// come and go. The advanced options and the combo list editor are modal.

#include <string>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "CArchive.h"
#include "CUserCombo.h"
#include "CUserResize.h"
#include "terminal/Terminal.h"

namespace SideId {
// Loop controls.
constexpr int kCounter = 2223;
constexpr int kDelay = 2224;
constexpr int kLoopOpenOnStart = 2227;
// Output postfilter.
constexpr int kApply = 2214;
constexpr int kLineCounter = 2215;
constexpr int kFilterText = 2218;
constexpr int kOpenOnStart = 2228;
constexpr int kStartingWith = 2251;
constexpr int kContaining = 2252;
constexpr int kOnly = 2253;
constexpr int kNot = 2254;
// Response time.
constexpr int kIntervals = 2206;
constexpr int kEvents = 2207;
constexpr int kCurrent = 2232;
constexpr int kLimit = 2233;
constexpr int kMax = 2234;
constexpr int kMin = 2235;
constexpr int kTriggerFirst = 2249;
constexpr int kTriggerFiltered = 2250;
// Advanced options.
constexpr int kMaxBytes = 2247;
constexpr int kNoLimitation = 2248;
// Combo list editor.
constexpr int kListText = 1301;
}  // namespace SideId

// What the three modeless side windows share: the window's life and its
// placement.
class CTerminalSideWindow : public CSerializable {
public:
    CTerminalSideWindow();
    ~CTerminalSideWindow() override;
    // Destroys a window that exists, then makes a new one under `parent`.
    void Open(wxWindow* parent, CTerminal& terminal);
    void Destroy();
    wxDialog* GetWindow() const { return m_window.get(); }
    bool HasWindow() const { return m_window.get() != nullptr; }
    // Fills the window's controls from the values.
    virtual void Refresh() = 0;

protected:
    virtual wxDialog* MakeWindow(wxWindow* parent) = 0;
    virtual void WindowGone() {}
    // The controls into the values.
    virtual void ReadControls() = 0;
    // OK and the close box: read the controls, hide the window.
    void BindCommonButtons(wxDialog* window);
    CTerminal* Terminal() const { return m_terminal; }
    CUserResize& Layout() { return m_layout; }

private:
    CTerminal* m_terminal = nullptr;
    CUserResize m_layout;
    wxWeakRef<wxDialog> m_window;
};

class CTerminalLoopControls : public CTerminalSideWindow {
public:
    static constexpr const char* kTitle = "Loop controls";
    explicit CTerminalLoopControls(CLoopSettings& values) : m_values(values) {}
    void Refresh() override;
    void Serialize(CArchive& ar) override;

protected:
    wxDialog* MakeWindow(wxWindow* parent) override;
    void ReadControls() override;

private:
    void OnDelayChanged();
    CLoopSettings& m_values;
    bool m_refreshing = false;
};

class CTerminalPostfilter : public CTerminalSideWindow {
public:
    static constexpr const char* kTitle = "Output postfilter";
    explicit CTerminalPostfilter(CPostfilter& values) : m_values(values) {}
    void Refresh() override;
    // Filters the complete output by the window's settings.
    void Apply();
    void Serialize(CArchive& ar) override;

protected:
    wxDialog* MakeWindow(wxWindow* parent) override;
    void ReadControls() override;

private:
    CPostfilter& m_values;
};

class CTerminalResponseTime : public CTerminalSideWindow {
public:
    static constexpr const char* kTitle = "Response time";
    explicit CTerminalResponseTime(CResponseTimeLog& values) : m_values(values) {}
    void Refresh() override;
    void Serialize(CArchive& ar) override;

protected:
    wxDialog* MakeWindow(wxWindow* parent) override;
    void WindowGone() override;
    void ReadControls() override;

private:
    void SetMode(bool slowerThanLimit);
    CResponseTimeLog& m_values;
};

// The byte limit of the output pane (modal).
class CAdvancedOpts : public wxDialog {
public:
    static constexpr const char* kTitle = "Advcanced options";
    CAdvancedOpts(wxWindow* parent, COutputLimit& limit);
    // -1 when the pane keeps all text, else the maximum bytes.
    int GetLimit() const { return m_limit.GetLimit(); }

private:
    void ReadControls();
    void EnableEdit();
    COutputLimit& m_limit;
};

// Edits a combo's history list as text, one entry a line (modal).
class CEditComboList : public wxDialog {
public:
    static constexpr const char* kTitle = "Combo list editor";
    CEditComboList(wxWindow* parent, CUserCombo& combo);
    void SetText(const std::string& text);
    // OK: the lines become the combo's list, the last one on top.
    void Accept();

private:
    CUserCombo& m_combo;
};
