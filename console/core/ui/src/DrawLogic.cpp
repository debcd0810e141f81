/*
 * Window-free helpers for owner-drawn controls: mapping static-control styles to text-draw flags,
 * scaling field rectangles, unescaping captions, computing the geometry of a level bar and a
 * pointer from a percentage, and picking a button state. Percentages are clamped to 0..100 before
 * they place a marker or pointer.
 */
#include "DrawLogic.h"

#include <algorithm>

// Example: SS_RIGHT with SS_CENTERIMAGE gives DT_SINGLELINE | DT_VCENTER | DT_RIGHT; a
// left-aligned style adds no horizontal flag, which draws left-aligned.
unsigned DrawFlagsFromStyle(unsigned style) {
    unsigned flags = DT_SINGLELINE;
    if (style & SS_CENTERIMAGE) flags |= DT_VCENTER;
    // The alignment styles are values of the low bits, not separate bits.
    const unsigned align = style & 0x1F;
    if (align == SS_RIGHT)
        flags |= DT_RIGHT;
    else if (align == SS_CENTER)
        flags |= DT_CENTER;
    return flags;
}

// Both alignment bits are cleared first, so kind 2 gives right, kind 6 centre and any other kind
// left.
unsigned SetHorzAlign(unsigned flags, int kind) {
    flags &= ~(DT_CENTER | DT_RIGHT);
    if (kind == 2)
        flags |= DT_RIGHT;
    else if (kind == 6)
        flags |= DT_CENTER;
    return flags;
}

// Width and height are scaled apart from the origin, each truncated: left 10, width 15, reference
// width 100 and cx 150 give left 15 and right 15 + 22 = 37. A zero reference returns the rectangle
// unchanged.
CRectI ScaleFieldRect(const CRectI& r, CSizeI ref, int cx, int cy) {
    if (ref.cx == 0 || ref.cy == 0) return r;
    CRectI out;
    out.left = r.left * cx / ref.cx;
    out.top = r.top * cy / ref.cy;
    out.right = out.left + r.Width() * cx / ref.cx;
    out.bottom = out.top + r.Height() * cy / ref.cy;
    return out;
}

// Each "%%" becomes one "%", so "50%%" shows as "50%"; a single "%" is kept.
std::string CaptionText(const std::string& caption) {
    std::string out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        out += caption[i];
        if (caption[i] == '%' && i + 1 < caption.size() && caption[i + 1] == '%') ++i;
    }
    return out;
}

namespace {

double Fraction(double percent) { return std::clamp(percent / 100.0, 0.0, 1.0); }

}  // namespace

// count <= 0 returns an undrawn shape. The line runs at the vertical middle, 5 pixels in from each
// side; count 10 uses decades as the number of steps, any other count uses itself. With from 5, to
// 105 and 4 steps the ticks fall at 5, 30, 55, 80 and 105; only count 20 marks ticks 0, 10 and 20
// thick.
LevelBarShape ComputeLevelBar(const CRectI& f, double percent, int count, int decades) {
    LevelBarShape shape;
    if (count <= 0) return shape;
    shape.drawn = true;
    const int mid = (f.top + f.bottom) / 2;
    const int from = f.left + 5;
    const int to = f.right - 5;
    shape.lineFrom = {from, mid};
    shape.lineTo = {to, mid};
    const int steps = count == 10 ? decades : count;
    if (steps >= 1) {
        for (int i = 0; i <= steps; ++i) {
            const int x = ((steps - i) * from + to * i) / steps;
            const bool thick = count == 20 && (i == 0 || i == 10 || i == 20);
            shape.ticks.push_back({x, thick});
        }
    }
    // The marker is a triangle with its tip just above the line and its base 10 pixels higher; 50
    // percent on that line puts it at x 55.
    const double p = Fraction(percent);
    const int x = static_cast<int>((1 - p) * from + p * to);
    shape.marker[0] = {x, mid - 1};
    shape.marker[1] = {x - 5, mid - 11};
    shape.marker[2] = {x + 5, mid - 11};
    return shape;
}

// Unlike the level bar, the pointer spans the whole field with no inset.
int PointerX(const CRectI& f, double percent) {
    const double p = Fraction(percent);
    return static_cast<int>((1 - p) * f.left + p * f.right);
}

// Disabled wins over everything; latched forces the down state even with noPush; focus adds 2 to
// the up or down value.
int ComputeButtonState(bool disabled, bool selected, bool focus, bool noPush, bool latched) {
    if (disabled) return kButtonDisabled;
    int state = ((selected && !noPush) || latched) ? kButtonDown : kButtonUp;
    if (focus) state += 2;
    return state;
}
