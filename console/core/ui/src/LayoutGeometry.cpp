/*
 * Computes where a dialog's controls and window go when the window is resized, and saves and
 * restores window placement. AnchoredRect moves, stretches, centres or scales a control's
 * rectangle from its rectangle at a reference client size, and AnchorAxes says which axes a kind
 * touches, using -1 for an untouched axis. AdjustResize corrects a proposed client size so an
 * aspect ratio, the screen edge and the initial size are kept, and moves the window's normal
 * rectangle by the same amounts. StoreResizeState and LoadResizeState write the current and
 * initial placements and client rectangles into one section, telling them apart by key prefixes.
 */
#include "LayoutGeometry.h"

#include "CIniFile.h"

// Lists all ten kinds: the sizing kinds, then ScaleXY, then the moving kinds, then the centering
// kinds.
const AnchorKind kLayoutOrder[kAnchorKindCount] = {
    AnchorKind::SizeX, AnchorKind::SizeY,  AnchorKind::SizeXY,  AnchorKind::ScaleXY, AnchorKind::MoveX,
    AnchorKind::MoveY, AnchorKind::MoveXY, AnchorKind::CenterX, AnchorKind::CenterY, AnchorKind::CenterXY};

// -1 marks an axis the kind leaves alone, and AnchoredRect skips an axis given as -1; the XY kinds
// and ScaleXY keep both sizes.
CSizeI AnchorAxes(AnchorKind kind, int cx, int cy) {
    switch (kind) {
    case AnchorKind::MoveX:
    case AnchorKind::SizeX:
    case AnchorKind::CenterX:
        return {cx, -1};
    case AnchorKind::MoveY:
    case AnchorKind::SizeY:
    case AnchorKind::CenterY:
        return {-1, cy};
    default:
        return {cx, cy};
    }
}

CRectI AnchoredRect(AnchorKind kind, const CRectI& a, CSizeI ref, CRectI r, int cx, int cy) {
    switch (kind) {
    case AnchorKind::MoveX:
    case AnchorKind::MoveY:
    case AnchorKind::MoveXY:
        if (cx != -1) {
            r.left = a.left + cx - ref.cx;
            r.right = a.right + cx - ref.cx;
        }
        if (cy != -1) {
            r.top = a.top + cy - ref.cy;
            r.bottom = a.bottom + cy - ref.cy;
        }
        break;
    case AnchorKind::SizeX:
    case AnchorKind::SizeY:
    case AnchorKind::SizeXY:
        if (cx != -1) r.right = a.right + cx - ref.cx;
        if (cy != -1) r.bottom = a.bottom + cy - ref.cy;
        break;
    case AnchorKind::CenterX:
    case AnchorKind::CenterY:
    case AnchorKind::CenterXY:
        if (cx != -1) {
            r.left = a.left + (cx - ref.cx) / 2;
            r.right = r.left + a.Width();
        }
        if (cy != -1) {
            r.top = a.top + (cy - ref.cy) / 2;
            r.bottom = r.top + a.Height();
        }
        break;
    // ScaleXY ignores -1 and scales every edge of a by cx/ref.cx and cy/ref.cy, truncating:
    // a.right 50 from 200 to 260 gives 65; a zero reference leaves r unchanged.
    case AnchorKind::ScaleXY: {
        if (ref.cx == 0 || ref.cy == 0) break;
        const double fx = static_cast<double>(cx) / ref.cx;
        const double fy = static_cast<double>(cy) / ref.cy;
        r.left = static_cast<int>(a.left * fx);
        r.right = static_cast<int>(a.right * fx);
        r.top = static_cast<int>(a.top * fy);
        r.bottom = static_cast<int>(a.bottom * fy);
        break;
    }
    }
    return r;
}

// With keepAspect, a positive height and a positive aspect, one side follows the other: when
// growing, a too-wide request makes the height follow the width; when shrinking, a too-narrow
// request does. Example: aspect 1.5, current 300 by 200, request 330 by 200 grows with ratio 1.65,
// so the height becomes 330 / 1.5 = 220 and the normal rectangle's bottom moves down 20.
ResizeOutcome AdjustResize(const ResizeRequest& q) {
    ResizeOutcome out;
    out.client = q.newClient;
    out.normal = q.normal;
    int& w = out.client.cx;
    int& h = out.client.cy;
    CRectI& n = out.normal;

    if (q.keepAspect && h > 0 && q.aspect > 0) {
        const bool grow = w > q.currentClient.cx || h > q.currentClient.cy;
        const double ratio = static_cast<double>(w) / h;
        const bool widthLeads = (grow && ratio > q.aspect) || (!grow && ratio < q.aspect);
        if (widthLeads) {
            const int newH = static_cast<int>(w / q.aspect + 0.5);
            n.bottom += newH - h;
            h = newH;
            // If the grown bottom passes the screen height, the height is cut back to it and the
            // width recomputed from the ratio, so the screen edge wins over the requested width.
            if (n.bottom > q.screen.cy) {
                h -= n.bottom - q.screen.cy;
                n.bottom = q.screen.cy;
                const int newW = static_cast<int>(h * q.aspect + 0.5);
                n.right += newW - w;
                w = newW;
            }
        } else {
            // Otherwise the width follows the height, with the same clamp at the screen's right
            // edge.
            const int newW = static_cast<int>(h * q.aspect + 0.5);
            n.right += newW - w;
            w = newW;
            if (n.right > q.screen.cx) {
                w -= n.right - q.screen.cx;
                n.right = q.screen.cx;
                const int newH = static_cast<int>(w / q.aspect + 0.5);
                n.bottom += newH - h;
                h = newH;
            }
        }
    }
    // The minimum runs after the aspect step, so the initial client size wins over the ratio; the
    // normal rectangle then takes the initial window size from its left or top.
    if (w < q.initialClient.cx) {
        w = q.initialClient.cx;
        n.right = n.left + q.initialWindow.cx;
    }
    if (h < q.initialClient.cy) {
        h = q.initialClient.cy;
        n.bottom = n.top + q.initialWindow.cy;
    }
    // corrected reports any change to the client size or the normal rectangle.
    out.corrected = out.client != q.newClient || out.normal != q.normal;
    return out;
}

namespace {

// Key order of the file: the placement keys sorted by name, then the
// client rectangles.
void StorePlacement(const char* s, const std::string& prefix, const WINDOWPLACEMENT& p) {
    auto key = [&](const char* name) { return prefix + name; };
    IniWriteInt(s, key("Flags").c_str(), p.flags);
    IniWriteInt(s, key("Length").c_str(), p.length);
    IniWriteInt(s, key("MaxPosX").c_str(), p.maxX);
    IniWriteInt(s, key("MaxPosY").c_str(), p.maxY);
    IniWriteInt(s, key("MinPosX").c_str(), p.minX);
    IniWriteInt(s, key("MinPosY").c_str(), p.minY);
    IniWriteInt(s, key("PosBottom").c_str(), p.normal.bottom);
    IniWriteInt(s, key("PosLeft").c_str(), p.normal.left);
    IniWriteInt(s, key("PosRight").c_str(), p.normal.right);
    IniWriteInt(s, key("PosTop").c_str(), p.normal.top);
    IniWriteInt(s, key("ShowCmd").c_str(), p.showCmd);
}

// Missing keys give -1 for every position; flags, length and showCmd take the defaults given here.
WINDOWPLACEMENT LoadPlacement(const char* s, const std::string& prefix) {
    auto key = [&](const char* name) { return prefix + name; };
    WINDOWPLACEMENT p;
    p.flags = IniReadInt(s, key("Flags").c_str(), 3);
    p.length = IniReadInt(s, key("Length").c_str(), WINDOWPLACEMENT::kLength);
    p.showCmd = IniReadInt(s, key("ShowCmd").c_str(), 1);
    p.minX = IniReadInt(s, key("MinPosX").c_str(), -1);
    p.minY = IniReadInt(s, key("MinPosY").c_str(), -1);
    p.maxX = IniReadInt(s, key("MaxPosX").c_str(), -1);
    p.maxY = IniReadInt(s, key("MaxPosY").c_str(), -1);
    p.normal.left = IniReadInt(s, key("PosLeft").c_str(), -1);
    p.normal.top = IniReadInt(s, key("PosTop").c_str(), -1);
    p.normal.right = IniReadInt(s, key("PosRight").c_str(), -1);
    p.normal.bottom = IniReadInt(s, key("PosBottom").c_str(), -1);
    return p;
}

// Edges are written in name order, as StorePlacement writes its keys.
void StoreRect(const char* s, const std::string& prefix, const CRectI& r) {
    IniWriteInt(s, (prefix + "Bottom").c_str(), r.bottom);
    IniWriteInt(s, (prefix + "Left").c_str(), r.left);
    IniWriteInt(s, (prefix + "Right").c_str(), r.right);
    IniWriteInt(s, (prefix + "Top").c_str(), r.top);
}

// Missing edges read as -1.
CRectI LoadRect(const char* s, const std::string& prefix) {
    CRectI r;
    r.left = IniReadInt(s, (prefix + "Left").c_str(), -1);
    r.top = IniReadInt(s, (prefix + "Top").c_str(), -1);
    r.right = IniReadInt(s, (prefix + "Right").c_str(), -1);
    r.bottom = IniReadInt(s, (prefix + "Bottom").c_str(), -1);
    return r;
}

}  // namespace

// The prefixes keep the four records apart in one section: the current placement writes "PosLeft",
// the initial one "IPosLeft", and the rectangles "CRLeft" and "ICRLeft".
void StoreResizeState(const std::string& section, const ResizeState& state) {
    const char* s = section.c_str();
    StorePlacement(s, "", state.current);
    StorePlacement(s, "I", state.initial);
    StoreRect(s, "CR", state.clientRect);
    StoreRect(s, "ICR", state.initialClientRect);
}

// Reads the same four records with the same prefixes; a section without them comes back filled
// with the loaders' defaults.
ResizeState LoadResizeState(const std::string& section) {
    const char* s = section.c_str();
    ResizeState state;
    state.current = LoadPlacement(s, "");
    state.initial = LoadPlacement(s, "I");
    state.clientRect = LoadRect(s, "CR");
    state.initialClientRect = LoadRect(s, "ICR");
    return state;
}
