/*
 * Tests the dialog layout rules: how an anchored control rectangle follows a resized client area,
 * the order in which anchor kinds are laid out, how a requested window size is corrected against
 * the template size, the aspect ratio and the screen, how the resize state is stored in and loaded
 * from a settings section, and how section numbers are counted. The settings test writes real
 * files through the `uitest::SettingsFolder` fixture and compares the written text key by key.
 */
#include <gtest/gtest.h>

#include "LayoutGeometry.h"
#include "SectionNumbers.h"
#include "ui_test_support.h"

namespace {

// One anchor kind with the new client width and height `cx`, `cy` it is laid out for, and the
// rectangle the anchor must then have.
struct AnchorCase {
    AnchorKind kind;
    int cx, cy;
    CRectI expected;
};

// Anchor (10, 20, 60, 40) of a dialog created with a 200 x 100 client area.
TEST(AnchoredRect, EachKindFollowsItsEdges) {
    const CRectI anchor{10, 20, 60, 40};
    const CSizeI reference{200, 100};
    const AnchorCase cases[] = {
        {AnchorKind::MoveX, 240, 110, {50, 20, 100, 40}},  // right by 40, not down
        {AnchorKind::MoveY, 240, 110, {10, 30, 60, 50}},
        {AnchorKind::MoveXY, 240, 110, {50, 30, 100, 50}},
        {AnchorKind::SizeX, 240, 110, {10, 20, 100, 40}},
        {AnchorKind::SizeY, 240, 110, {10, 20, 60, 50}},
        {AnchorKind::SizeXY, 240, 110, {10, 20, 100, 50}},
        {AnchorKind::CenterXY, 221, 110, {20, 25, 70, 45}},  // half of 21 is 10
        {AnchorKind::CenterX, 179, 100, {0, 20, 50, 40}},    // half of -21 is -10
        {AnchorKind::ScaleXY, 300, 50, {15, 10, 90, 20}},
    };
    // Each case is traced against the 200 x 100 reference: MoveX at 240 moves the anchor right by
    // 240 - 200 = 40, so left 10 becomes 50 and right 60 becomes 100. ScaleXY at 300 x 50
    // multiplies x by 1.5 (10 to 15, 60 to 90) and y by 0.5 (20 to 10, 40 to 20).
    for (const AnchorCase& c : cases) {
        const CSizeI axes = AnchorAxes(c.kind, c.cx, c.cy);
        // The kind is streamed as a number so that a failure names the case that failed.
        EXPECT_EQ(AnchoredRect(c.kind, anchor, reference, anchor, axes.cx, axes.cy), c.expected)
            << static_cast<int>(c.kind);
    }
}

// Only four positions of `kLayoutOrder` are checked: size kinds first, then ScaleXY, the move
// kinds, and the centre kinds last.
TEST(AnchoredRect, ListsAreLaidOutSizesFirstAndCentresLast) {
    EXPECT_EQ(kLayoutOrder[0], AnchorKind::SizeX);
    EXPECT_EQ(kLayoutOrder[3], AnchorKind::ScaleXY);
    EXPECT_EQ(kLayoutOrder[6], AnchorKind::MoveXY);
    EXPECT_EQ(kLayoutOrder[9], AnchorKind::CenterXY);
}

// The window is 10 wider and 30 taller than its client area (210 x 130 against 200 x 100), and the
// normal rectangle has that window size (310 - 100 = 210, 180 - 50 = 130). The aspect 2.0 is 200 /
// 100.
ResizeRequest BaseRequest() {
    ResizeRequest r;
    r.initialClient = {200, 100};
    r.currentClient = {200, 100};
    r.initialWindow = {210, 130};
    r.screen = {1000, 800};
    r.aspect = 2.0;
    r.normal = {100, 50, 310, 180};
    return r;
}

// A width of 140 is raised to the template's 200 while the larger height 120 stays; the normal
// rectangle's right edge becomes 100 + 200 + 10 = 310. When both sides are too small, both return
// to 200 x 100; a larger size is left as it is and not marked as corrected.
TEST(AdjustResize, NeverSmallerThanTheTemplate) {
    ResizeRequest r = BaseRequest();
    r.newClient = {140, 120};
    r.normal = {100, 50, 250, 200};
    ResizeOutcome out = AdjustResize(r);
    EXPECT_TRUE(out.corrected);
    EXPECT_EQ(out.client, (CSizeI{200, 120}));
    EXPECT_EQ(out.normal, (CRectI{100, 50, 310, 200}));

    r.newClient = {150, 80};
    r.normal = {100, 50, 260, 160};
    out = AdjustResize(r);
    EXPECT_EQ(out.client, (CSizeI{200, 100}));
    EXPECT_EQ(out.normal, (CRectI{100, 50, 310, 180}));

    r.newClient = {220, 110};
    out = AdjustResize(r);
    EXPECT_FALSE(out.corrected);
    EXPECT_EQ(out.client, (CSizeI{220, 110}));
}

// With the aspect 2.0 a client 260 wide gets 260 / 2 = 130 height, so the bottom edge moves to 50
// + 130 + 30 = 210.
TEST(AdjustResize, KeepAspectFollowsTheLeadingEdgeAndStopsAtTheScreen) {
    ResizeRequest r = BaseRequest();
    r.keepAspect = true;
    // Only the right edge dragged outward: the height follows.
    r.newClient = {260, 100};
    r.normal = {100, 50, 370, 180};
    ResizeOutcome out = AdjustResize(r);
    EXPECT_EQ(out.client, (CSizeI{260, 130}));
    EXPECT_EQ(out.normal, (CRectI{100, 50, 370, 210}));

    // The screen ends at 190: the height stops there and the width follows.
    r.screen = {1000, 190};
    // A bottom of 190 leaves a window 140 high, a client 140 - 30 = 110 high, and so a width of
    // 220 and a right edge of 100 + 220 + 10 = 330.
    out = AdjustResize(r);
    EXPECT_EQ(out.client, (CSizeI{220, 110}));
    EXPECT_EQ(out.normal, (CRectI{100, 50, 330, 190}));

    // Only the bottom edge dragged: the width follows.
    r.screen = {1000, 800};
    r.newClient = {200, 120};
    r.normal = {100, 50, 310, 200};
    // A height of 120 drags the width to 240, and the right edge moves to 100 + 240 + 10 = 350.
    out = AdjustResize(r);
    EXPECT_EQ(out.client, (CSizeI{240, 120}));
    EXPECT_EQ(out.normal, (CRectI{100, 50, 350, 200}));
}

class ResizeSettingsTest : public uitest::SettingsFolder {};

// A section that does not exist yet loads the defaults (flags 3, length 44, show command 1, no
// normal rectangle, client rectangle all -1). The initial show command is never set here, so it is
// stored with its default 1, and the unset minimum and maximum positions as -1.
TEST_F(ResizeSettingsTest, MissingSectionGivesDefaultsAndStoringWritesTheKeysInFileOrder) {
    const ResizeState empty = LoadResizeState("Resize00001");
    EXPECT_EQ(empty.current.flags, 3);
    EXPECT_EQ(empty.current.length, 44);
    EXPECT_EQ(empty.current.showCmd, 1);
    EXPECT_FALSE(empty.current.HasNormalRect());
    EXPECT_EQ(empty.initialClientRect, (CRectI{-1, -1, -1, -1}));

    ResizeState state;
    state.current.normal = {10, 20, 310, 220};
    state.current.showCmd = 3;
    state.initial.normal = {10, 20, 210, 120};
    state.clientRect = {0, 0, 300, 180};
    state.initialClientRect = {0, 0, 200, 80};
    StoreResizeState("Resize00002", state);
    SaveAndReopen();
    EXPECT_EQ(IniText(),
              "[Resize00002]\n"
              "Flags=3\nLength=44\nMaxPosX=-1\nMaxPosY=-1\nMinPosX=-1\nMinPosY=-1\n"
              "PosBottom=220\nPosLeft=10\nPosRight=310\nPosTop=20\nShowCmd=3\n"
              "IFlags=3\nILength=44\nIMaxPosX=-1\nIMaxPosY=-1\nIMinPosX=-1\nIMinPosY=-1\n"
              "IPosBottom=120\nIPosLeft=10\nIPosRight=210\nIPosTop=20\nIShowCmd=1\n"
              "CRBottom=180\nCRLeft=0\nCRRight=300\nCRTop=0\n"
              "ICRBottom=80\nICRLeft=0\nICRRight=200\nICRTop=0\n");
    const ResizeState back = LoadResizeState("Resize00002");
    EXPECT_EQ(back.current.normal, state.current.normal);
    EXPECT_EQ(back.current.showCmd, 3);
    EXPECT_EQ(back.initial.normal, state.initial.normal);
    EXPECT_EQ(back.clientRect, state.clientRect);
    EXPECT_EQ(back.initialClientRect, state.initialClientRect);
}

// Each kind of section number counts on its own, and every reset starts all of them at 1 again.
TEST(SectionNumbers, CountFromOneAfterEveryReset) {
    ResetSectionNumbers();
    EXPECT_EQ(NextResizeNumber(), 1);
    EXPECT_EQ(NextResizeNumber(), 2);
    EXPECT_EQ(NextResizeNumber(), 3);
    EXPECT_EQ(NextFontNumber(), 1);
    EXPECT_EQ(NextUserCBNumber(), 1);
    ResetSectionNumbers();
    EXPECT_EQ(NextResizeNumber(), 1);
    EXPECT_EQ(NextUserCBNumber(), 1);
}

}  // namespace
