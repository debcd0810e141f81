/*
 * Checks the drawing helpers without a window: flags derived from static styles and alignment
 * kinds, caption text, field scaling, level bar geometry, owner-drawn button states and hex dump
 * text. Each test feeds fixed inputs to one pure function and compares the exact result.
 */
#include <gtest/gtest.h>

#include "DrawLogic.h"
#include "HexDump.h"

namespace {

TEST(DrawnText, AlignmentFlagsFromStylesAndKinds) {
    // The style bits combine with the base value: SS_RIGHT with SS_CENTERIMAGE yields 0x26.
    EXPECT_EQ(DrawFlagsFromStyle(0), 0x20u);
    EXPECT_EQ(DrawFlagsFromStyle(SS_CENTER), 0x21u);
    EXPECT_EQ(DrawFlagsFromStyle(SS_RIGHT | SS_CENTERIMAGE), 0x26u);
    // SetHorzAlign replaces only the horizontal part: kind 6 yields the same 0x21 as SS_CENTER,
    // and kind 0 takes 0x26 to 0x24.
    EXPECT_EQ(SetHorzAlign(0x21, 2), 0x22u);
    EXPECT_EQ(SetHorzAlign(0x22, 6), 0x21u);
    EXPECT_EQ(SetHorzAlign(0x26, 0), 0x24u);
}

// Only a doubled percent sign is collapsed into one; format-like sequences pass through as they
// are.
TEST(DrawnText, CaptionsShowDoublePercentAsOneAndLeaveOtherPercentsAlone) {
    EXPECT_EQ(CaptionText("D%%"), "D%");
    EXPECT_EQ(CaptionText("50 %"), "50 %");
    EXPECT_EQ(CaptionText("%s %d %n"), "%s %d %n");
}

TEST(DrawnText, FieldRectangleScalesOriginAndExtentSeparately) {
    const CRectI initial{10, 20, 110, 40};
    // Width and height are scaled apart from the origin: x by 300/200 turns 10 into 15 and width
    // 100 into 150, so right is 15 + 150 = 165; y by 150/100 gives 30 and 30 + 30 = 60.
    EXPECT_EQ(ScaleFieldRect(initial, {200, 100}, 300, 150), (CRectI{15, 30, 165, 60}));
    // 10.05, 20.2, 100.5 and 20.2 all truncate.
    EXPECT_EQ(ScaleFieldRect(initial, {200, 100}, 201, 101), (CRectI{10, 20, 110, 40}));
}

TEST(LevelBar, DecadeTicksAndMarker) {
    // Field 0..110 x 0..20: line from 5 to 105 at y 10.
    const LevelBarShape bar = ComputeLevelBar({0, 0, 110, 20}, 50, 10, 3);
    ASSERT_TRUE(bar.drawn);
    EXPECT_EQ(bar.lineFrom, (CPointI{5, 10}));
    EXPECT_EQ(bar.lineTo, (CPointI{105, 10}));
    ASSERT_EQ(bar.ticks.size(), 4u);
    const int xs[] = {5, 38, 71, 105};  // (15/3, 115/3, 215/3, 315/3)
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(bar.ticks[static_cast<std::size_t>(i)].x, xs[i]);
        EXPECT_FALSE(bar.ticks[static_cast<std::size_t>(i)].thick);
    }
    // A value of 50 puts the marker tip 50 along the line, at x 55 and one pixel above it; the
    // base corners sit 5 to each side and 10 higher.
    EXPECT_EQ(bar.marker[0], (CPointI{55, 9}));
    EXPECT_EQ(bar.marker[1], (CPointI{50, -1}));
    EXPECT_EQ(bar.marker[2], (CPointI{60, -1}));
}

TEST(LevelBar, TwentyStepsHaveThickEndsAndMiddle) {
    // Twenty steps give 21 ticks, thick only at the first, the middle and the last.
    const LevelBarShape bar = ComputeLevelBar({0, 0, 110, 20}, 150, 20, 0);
    ASSERT_EQ(bar.ticks.size(), 21u);
    for (std::size_t i = 0; i < bar.ticks.size(); ++i)
        EXPECT_EQ(bar.ticks[i].thick, i == 0 || i == 10 || i == 20) << i;
    EXPECT_EQ(bar.ticks[10].x, 55);
    EXPECT_EQ(bar.marker[0].x, 105);  // above 100 % the marker stays at the end
    // Below zero, the marker is held at the line start.
    EXPECT_EQ(ComputeLevelBar({0, 0, 110, 20}, -10, 20, 0).marker[0].x, 5);
}

TEST(LevelBar, NothingForNoStepsAndNoTicksForNoDecades) {
    // Zero steps draw nothing; zero decades with 10 steps draw the line and marker without ticks.
    EXPECT_FALSE(ComputeLevelBar({0, 0, 110, 20}, 50, 0, 3).drawn);
    const LevelBarShape bar = ComputeLevelBar({0, 0, 110, 20}, 50, 10, 0);
    EXPECT_TRUE(bar.drawn);
    EXPECT_TRUE(bar.ticks.empty());
}

// Per the rows: disabled beats every other flag; latched with focus is down-focus even when not
// selected; noPush turns a selected button up.
TEST(OwnerDrawnButton, StateFromFlags) {
    const struct {
        bool disabled, selected, focus, noPush, latched;
        int state;
    } cases[] = {
        {true, false, true, false, true, kButtonDisabled},
        {false, false, true, false, true, kButtonDownFocus},
        {false, true, false, true, false, kButtonUp},
        {false, true, false, false, false, kButtonDown},
        {false, false, true, false, false, kButtonUpFocus},
        {false, false, false, false, false, kButtonUp},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeButtonState(c.disabled, c.selected, c.focus, c.noPush, c.latched), c.state);
}

std::string Repeat(const std::string& piece, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
}

// Each byte is two hex digits and a space, and each missing slot up to the line length is " . ";
// after the "  |   " divider come the characters, with 0x00 and 0x7F shown as dots and the rest of
// the line filled with dots.
TEST(HexDump, ShortBlockIsOneLinePaddedWithDots) {
    const std::uint8_t bytes[] = {0x41, 0x42, 0x00, 0x7F};
    EXPECT_EQ(FormatHexDump(bytes, 4, 16),
              "41 42 00 7F " + Repeat(" . ", 12) + "  |   AB.." + Repeat(".", 12));
}

// 32 bytes at 16 per line make two lines with one CRLF between them, ending on the characters of
// the last bytes; a 33rd byte opens a third line that is padded like a short block.
TEST(HexDump, LinesAreSeparatedByCrLfWithoutOneAtTheEnd) {
    std::vector<std::uint8_t> bytes(33);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x30 + i);
    const std::string two = FormatHexDump(bytes.data(), 32, 16);
    EXPECT_EQ(two.find("\r\n"), two.rfind("\r\n"));
    EXPECT_EQ(two.substr(two.size() - 2), "NO");
    const std::string three = FormatHexDump(bytes.data(), 33, 16);
    const std::size_t last = three.rfind("\r\n");
    EXPECT_EQ(three.substr(last + 2), "50 " + Repeat(" . ", 15) + "  |   P" + Repeat(".", 15));
}

// A line length of 0 is treated as 1 byte per line, and a byte at 0x80 or above is shown as a dot.
TEST(HexDump, LineLengthZeroCountsAsOneAndHighBytesShowDots) {
    const std::uint8_t bytes[] = {0x41, 0x80};
    EXPECT_EQ(FormatHexDump(bytes, 2, 0), "41   |   A\r\n80   |   .");
    EXPECT_EQ(FormatHexDump(bytes, 2, 8).substr(0, 6), "41 80 ");
}

}  // namespace
