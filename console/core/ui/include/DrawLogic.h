#pragma once
// Display-free arithmetic of drawn text fields, the level bar and the
// owner-drawn buttons.

#include <string>
#include <vector>

#include "LayoutGeometry.h"

// Text drawing flags (the subset the fields use).
constexpr unsigned DT_LEFT = 0x0000;
constexpr unsigned DT_CENTER = 0x0001;
constexpr unsigned DT_RIGHT = 0x0002;
constexpr unsigned DT_VCENTER = 0x0004;
constexpr unsigned DT_SINGLELINE = 0x0020;

// Static control styles that decide a field's alignment.
constexpr unsigned SS_CENTER = 0x0001;
constexpr unsigned SS_RIGHT = 0x0002;
constexpr unsigned SS_CENTERIMAGE = 0x0200;

// DT_SINGLELINE, plus DT_VCENTER for SS_CENTERIMAGE, plus DT_RIGHT for
// SS_RIGHT or else DT_CENTER for SS_CENTER.
unsigned DrawFlagsFromStyle(unsigned staticStyle);
// Kind 2 right, kind 6 centre, any other kind left.
unsigned SetHorzAlign(unsigned flags, int kind);

// A field's rectangle for a dialog client size (cx, cy): origin and extent
// scaled separately, each product truncated.
CRectI ScaleFieldRect(const CRectI& initial, CSizeI reference, int cx, int cy);

// The caption as drawn: "%%" shows as "%"; any other '%' stays as it is.
std::string CaptionText(const std::string& caption);

struct CPointI {
    int x = 0, y = 0;
    bool operator==(const CPointI& o) const { return x == o.x && y == o.y; }
};

struct LevelBarTick {
    int x = 0;
    bool thick = false;
};

struct LevelBarShape {
    bool drawn = false;        // false: nothing at all is drawn
    CPointI lineFrom, lineTo;  // the base line
    std::vector<LevelBarTick> ticks;
    CPointI marker[3];  // the down-pointing triangle
};

// The level bar of a field: `count` 10 means one tick per decade of a
// logarithmic scale; `count` 20 has thick ticks at 0, 10 and 20.
LevelBarShape ComputeLevelBar(const CRectI& field, double percent, int count, int decades);

// The pointer tip's x for a percentage (limited to 0..100).
int PointerX(const CRectI& field, double percent);

// Owner-drawn button states.
enum ButtonState {
    kButtonUp = 0,
    kButtonDown = 1,
    kButtonUpFocus = 2,
    kButtonDownFocus = 3,
    kButtonDisabled = 4
};
int ComputeButtonState(bool disabled, bool selected, bool focus, bool noPush, bool latched);
