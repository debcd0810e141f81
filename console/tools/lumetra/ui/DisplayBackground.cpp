// The display's background picture, drawn here at the picture's size: a
// brushed grey face, a light panel behind the reading, a groove behind the
// analog bar and recessed panels behind the settings.
#include <algorithm>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "lumetra/DisplayLayout.h"

namespace {
wxRect ToRect(const DisplayRect& r) { return wxRect(r.x, r.y, r.width, r.height); }

void Panel(wxDC& dc, const wxRect& r, const wxColour& face, bool sunken) {
    dc.SetPen(wxPen(face));
    dc.SetBrush(wxBrush(face));
    dc.DrawRoundedRectangle(r, 5);
    const wxColour light(250, 250, 252), dark(96, 100, 110);
    dc.SetPen(wxPen(sunken ? dark : light));
    dc.DrawLine(r.GetLeft() + 3, r.GetTop(), r.GetRight() - 3, r.GetTop());
    dc.DrawLine(r.GetLeft(), r.GetTop() + 3, r.GetLeft(), r.GetBottom() - 3);
    dc.SetPen(wxPen(sunken ? light : dark));
    dc.DrawLine(r.GetLeft() + 3, r.GetBottom(), r.GetRight() - 3, r.GetBottom());
    dc.DrawLine(r.GetRight(), r.GetTop() + 3, r.GetRight(), r.GetBottom() - 3);
}
}  // namespace

wxBitmap MakeDisplayBackground(const DisplayLayout& layout) {
    wxBitmap picture(layout.width, layout.height, 32);
    wxMemoryDC dc(picture);
    // Face: a vertical shade from light to mid grey with fine brushed lines.
    for (int y = 0; y < layout.height; ++y) {
        const int shade = 222 - 40 * y / std::max(1, layout.height);
        dc.SetPen(wxPen(wxColour(shade, shade + 2, shade + 8)));
        dc.DrawLine(0, y, layout.width, y);
        if (y % 3 == 0) {
            dc.SetPen(wxPen(wxColour(shade - 6, shade - 4, shade + 2)));
            dc.DrawLine(0, y, layout.width, y);
        }
    }
    const auto& p = layout.panels;
    Panel(dc, ToRect(p[0]), wxColour(236, 240, 226), true);
    Panel(dc, ToRect(p[1]), wxColour(244, 244, 240), true);
    for (const DisplayRect& r : {p[2], p[3]}) Panel(dc, ToRect(r), wxColour(200, 204, 214), false);
    dc.SelectObject(wxNullBitmap);
    return picture;
}
