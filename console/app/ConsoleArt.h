#pragma once
// The console's icon and the about box's animation, drawn by the program.

#include <wx/icon.h>
#include <wx/timer.h>
#include <wx/window.h>

wxIcon MakeConsoleIcon(int size);

// Plays frames 0 to 100 over and over: a needle sweeping over a scale.
class CAnimationCtrl : public wxWindow {
public:
    CAnimationCtrl(wxWindow* parent, int id, const wxPoint& position, const wxSize& size);
    void Play();
    void Stop() { m_timer.Stop(); }
    int GetFrame() const { return m_frame; }

private:
    void OnPaint(wxPaintEvent& event);
    wxTimer m_timer;
    int m_frame = 0;
};
