/*
 * Draws a small power meter (pale background, half-circle scale, red needle) and uses it twice:
 * MakeConsoleIcon renders it once into a square bitmap with the needle at 0.7 of the way, and
 * CAnimationCtrl redraws it on every paint. In the control a timer steps a frame counter and asks
 * for a repaint, and the paint handler turns that counter into the needle's position.
 */
#include "ConsoleArt.h"

#include <algorithm>
#include <cmath>

#include <wx/bitmap.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

namespace {

// A power meter's scale with its needle at `fraction` of the way.
void DrawMeter(wxDC& dc, const wxSize& size, double fraction) {
    const int w = size.GetWidth(), h = size.GetHeight();
    dc.SetBackground(wxBrush(wxColour(0xFF, 0xFF, 0xE1)));
    dc.Clear();
    // A half circle that fits both ways, standing on the bottom edge.
    const int unit = std::min(w, 2 * h);
    const int radius = std::max(1, unit / 2 - std::max(2, unit / 10));
    const wxPoint centre(w / 2, h - std::max(2, h / 8));
    dc.SetPen(wxPen(wxColour(0x40, 0x40, 0x60), std::max(1, unit / 24)));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Going counter-clockwise from the right end to the left end around the centre draws the upper
    // half only.
    dc.DrawArc(centre.x + radius, centre.y, centre.x - radius, centre.y, centre.x, centre.y);
    const double pi = 3.14159265358979;
    // Fraction 0 points the needle left, 0.5 straight up and 1 right; y is subtracted because
    // screen y grows downwards.
    const double angle = pi * (1.0 - fraction);
    dc.SetPen(wxPen(wxColour(0xFF, 0, 0), std::max(1, unit / 32)));
    dc.DrawLine(centre, wxPoint(centre.x + static_cast<int>(radius * std::cos(angle)),
                                centre.y - static_cast<int>(radius * std::sin(angle))));
}

}  // namespace

wxIcon MakeConsoleIcon(int size) {
    wxBitmap bitmap(size, size);
    {
        wxMemoryDC dc(bitmap);
        DrawMeter(dc, wxSize(size, size), 0.7);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

CAnimationCtrl::CAnimationCtrl(wxWindow* parent, int id, const wxPoint& position, const wxSize& size)
    : wxWindow(parent, id, position, size) {
    // The paint handler covers the whole control, and the buffered paint DC needs this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CAnimationCtrl::OnPaint, this);
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // Frames run 0 to 100 and wrap to 0, which is 101 frames a cycle; Refresh(false) repaints
        // without erasing first.
        m_frame = m_frame >= 100 ? 0 : m_frame + 1;
        Refresh(false);
    });
}

void CAnimationCtrl::Play() {
    m_frame = 0;
    // At 40 ms a frame a full sweep up and back takes about 4 seconds (101 × 40 ms).
    m_timer.Start(40);
}

void CAnimationCtrl::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // Up and back again over the hundred frames.
    const double fraction = m_frame <= 50 ? m_frame / 50.0 : (100 - m_frame) / 50.0;
    DrawMeter(dc, GetClientSize(), fraction);
}
