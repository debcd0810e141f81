/*
 * Draws the window icon in a memory DC at the requested pixel size: a grey line through the
 * middle, a blue square centred on it, and one sine period in yellow across the square. Two sizes
 * are bundled so the platform can pick one.
 */
#include "SundrelArt.h"

#include <algorithm>
#include <cmath>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

namespace {

void DrawTwoPort(wxDC& dc, int size) {
    dc.SetBackground(wxBrush(wxColour(0xFF, 0xFF, 0xFF)));
    dc.Clear();
    // The line width scales with the size: 16 px gives 1, and 32 px gives 2.
    const int line = std::max(1, size / 16);
    const int mid = size / 2;
    // The two connections, left and right of the device.
    dc.SetPen(wxPen(wxColour(0x40, 0x40, 0x40), line));
    dc.DrawLine(0, mid, size, mid);
    // The device itself.
    const int box = size / 2;
    dc.SetPen(wxPen(wxColour(0x10, 0x30, 0x80), line));
    dc.SetBrush(wxBrush(wxColour(0x30, 0x60, 0xC0)));
    dc.DrawRectangle((size - box) / 2, (size - box) / 2, box, box);
    // A wave across it: what the device passes from one port to the other.
    dc.SetPen(wxPen(wxColour(0xFF, 0xD0, 0x20), line));
    const int left = (size - box) / 2 + line, right = (size + box) / 2 - line;
    const double amplitude = box / 5.0;
    wxPoint previous(left, mid);
    for (int x = left + 1; x <= right; ++x) {
        // The phase runs from 0 to 2π over left to right, one full wave. The max with 1 avoids a
        // division by zero on tiny sizes.
        const double phase = 2.0 * 3.14159265358979 * (x - left) / std::max(1, right - left);
        const wxPoint next(x, mid - static_cast<int>(std::lround(amplitude * std::sin(phase))));
        dc.DrawLine(previous, next);
        previous = next;
    }
}

}  // namespace

wxIcon MakeSundrelIcon(int size) {
    wxBitmap bitmap(size, size);
    {
        wxMemoryDC dc(bitmap);
        DrawTwoPort(dc, size);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}

wxIconBundle SundrelIcons() {
    wxIconBundle icons;
    icons.AddIcon(MakeSundrelIcon(32));
    icons.AddIcon(MakeSundrelIcon(16));
    return icons;
}
