#pragma once
// Display-free arithmetic of the dialog layout: where an anchored control
// goes for a new client size, how a resize request is held to the minimum
// size and to a fixed aspect ratio, and the stored window placement.

#include <string>

struct CRectI {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const CRectI& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRectI& o) const { return !(*this == o); }
};

struct CSizeI {
    int cx = 0, cy = 0;
    bool operator==(const CSizeI& o) const { return cx == o.cx && cy == o.cy; }
    bool operator!=(const CSizeI& o) const { return !(*this == o); }
};

// A window's placement as the settings file keeps it.
struct WINDOWPLACEMENT {
    static constexpr int kLength = 44;
    static constexpr int kShowNormal = 1;
    static constexpr int kShowMinimized = 2;
    static constexpr int kShowMaximized = 3;
    int length = kLength;
    int flags = 3;
    int showCmd = kShowNormal;
    int minX = -1, minY = -1, maxX = -1, maxY = -1;
    CRectI normal{-1, -1, -1, -1};

    bool HasNormalRect() const {
        return !(normal.left == -1 && normal.top == -1 && normal.right == -1 && normal.bottom == -1);
    }
};

// The ten kinds of anchors, in the order of the manager's lists.
enum class AnchorKind { MoveX, MoveXY, MoveY, ScaleXY, SizeX, SizeXY, SizeY, CenterX, CenterXY, CenterY };
constexpr int kAnchorKindCount = 10;
// The order in which the lists are laid out.
extern const AnchorKind kLayoutOrder[kAnchorKindCount];

// The (cx, cy) pair an anchor of that kind is laid out with: -1 for an axis
// its kind leaves alone.
CSizeI AnchorAxes(AnchorKind kind, int cx, int cy);

// The control's new rectangle: `anchor` is its rectangle when first laid
// out, `reference` the dialog's initial client size, `current` its present
// rectangle (kept on the axes that are -1).
CRectI AnchoredRect(AnchorKind kind, const CRectI& anchor, CSizeI reference, CRectI current, int cx, int cy);

struct ResizeRequest {
    CSizeI newClient;      // the client size the window system gave
    CSizeI initialClient;  // the minimum
    CSizeI currentClient;  // last laid out
    CSizeI initialWindow;  // outer size as created
    CSizeI screen;
    double aspect = 1.0;  // initial client width / height
    bool keepAspect = false;
    CRectI normal;  // the window's outer rectangle on the screen
};

struct ResizeOutcome {
    CSizeI client;           // the size to lay out for
    CRectI normal;           // the window's corrected outer rectangle
    bool corrected = false;  // the window must be given `normal`
};

// Aspect ratio first, then the minimum size.
ResizeOutcome AdjustResize(const ResizeRequest& request);

// Placement and client rectangles of a layout in section "Resize%05d".
struct ResizeState {
    WINDOWPLACEMENT current;
    WINDOWPLACEMENT initial;
    CRectI clientRect{-1, -1, -1, -1};
    CRectI initialClientRect{-1, -1, -1, -1};
};

void StoreResizeState(const std::string& section, const ResizeState& state);
ResizeState LoadResizeState(const std::string& section);
