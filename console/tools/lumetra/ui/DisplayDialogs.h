#pragma once
// The measurement display's side windows: the error queue and sensor
// status window, the simulation window and the refresh-period dialog.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/weakref.h>

#include "CUserResize.h"
#include "CWinFont.h"
#include "lumetra/CSimulateMeas.h"

class wxTextCtrl;

// Mode 0 collects the sensor's error codes; mode 1 lists the answers to
// the status queries. The lists live here; the window is made on demand.
class CSensorStatusDlg {
public:
    static constexpr int kErrorQueue = 0, kSensorStatus = 1;
    explicit CSensorStatusDlg(int mode) : m_mode(mode) {}
    ~CSensorStatusDlg() { Destroy(); }

    // (Re)creates the window; mode 0 lists every collected error once.
    void Open(wxWindow* parent, const std::string& title);
    void Destroy();
    void AddError(std::uint8_t code);
    // Appends to the pane while the window exists; dropped otherwise.
    void Printf(const std::string& text);
    void Clear();
    bool IsOpen() const { return m_window != nullptr; }
    std::string GetPaneText() const;
    std::vector<std::uint8_t> GetErrors() const;
    wxDialog* GetWindow() const { return m_window.get(); }
    // Told when the error list empties (the menu's check goes).
    std::function<void()> onCleared;
    CWinFont& PaneFont() { return m_font; }
    // The window's placement, then the pane's font and colours.
    void Serialize(CArchive& ar);

private:
    int m_mode;
    mutable std::mutex m_mutex;
    std::vector<std::uint8_t> m_errors;
    wxWeakRef<wxDialog> m_window;
    wxTextCtrl* m_pane = nullptr;
    CWinFont m_font;
    CUserResize m_layout;
};

// The fourteen queries the sensor status window sends.
std::vector<std::string> SensorStatusQueries();

// "Measurement Simulation": edits the simulated source.
class CSimulateMeasWindow : public wxDialog {
public:
    // apply: the display's start (called after Activate and Apply);
    // activate: the link is released (true) or taken back (false);
    // layout: keeps the window's place (it outlives the window).
    CSimulateMeasWindow(wxWindow* parent, CSimulateMeas& simulation, CUserResize& layout,
                        std::function<void(bool)> activate, std::function<void()> apply);

    void SetActivate(bool on);
    void ApplyEntries();

private:
    void TakeData();
    void ShowUnits();
    CSimulateMeas& m_simulation;
    std::function<void(bool)> m_activate;
    std::function<void()> m_apply;
};

// "Display Refresh Rate": the refresh period in ms, 40 to 5000.
class CDisplayRefreshRate : public wxDialog {
public:
    CDisplayRefreshRate(wxWindow* parent, int milliseconds);
    // The OK button: false (and the limit put back) for an entry out of range.
    bool TakeEntry();
    void SetEntry(const std::string& text);
    std::string GetEntry() const;
    int GetRate() const { return m_rate; }

private:
    wxTextCtrl* m_edit;
    int m_rate;
};
