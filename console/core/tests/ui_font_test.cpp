/*
 * Checks the font helpers: converting points to heights, MulDiv rounding, scaling dimensions,
 * packing colours, reading and writing a font section in the settings file, and mapping Windows
 * face names to installed faces. The settings tests use SettingsFolder, so each test starts with
 * an empty store and reads back what was saved.
 */
#include <gtest/gtest.h>

#include <set>

#include "FontLogic.h"
#include "ui_test_support.h"

namespace {

TEST(FontArithmetic, PointSizesBecomeHeightsWithTheConsolesRule) {
    // -points * 100 / 72, rounded: 10 -> 13.9, 7 -> 9.7, 8 -> 11.1, 12 -> 16.7
    const struct { int points, height; } cases[] = {{10, -14}, {7, -10}, {8, -11}, {12, -17}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(PointsToHeight(c.points), c.height) << c.points;
    // MulDiv rounds halves away from zero on both signs and returns -1 when the divisor is 0.
    EXPECT_EQ(MulDiv(1, 1, 2), 1);  // halves round away from zero
    EXPECT_EQ(MulDiv(-1, 1, 2), -1);
    EXPECT_EQ(MulDiv(5, 3, 0), -1);
}

// ScaleFontDimension multiplies by the new size over the old size and truncates toward zero; an
// old size of 0 leaves the value unchanged.
TEST(FontArithmetic, ScalingTruncatesTowardZero) {
    EXPECT_EQ(ScaleFontDimension(-14, 300, 200), -21);
    EXPECT_EQ(ScaleFontDimension(-14, 250, 200), -17);  // -17.5
    EXPECT_EQ(ScaleFontDimension(9, 250, 200), 11);     // 11.25
    EXPECT_EQ(ScaleFontDimension(-14, 300, 0), -14);
}

TEST(FontArithmetic, ColoursAreBlueGreenRed) {
    // Red is the low byte and blue the high byte, so a light yellow of 255, 255, 225 packs to
    // 0xE1FFFF.
    EXPECT_EQ(RGB(255, 255, 225), 0xE1FFFFu);
    EXPECT_EQ(GetRValue(0x0000FF), 255);
    EXPECT_EQ(GetBValue(0xE1FFFF), 225);
}

class FontSettingsTest : public uitest::SettingsFolder {};

TEST_F(FontSettingsTest, MissingKeysGiveRedOnLightYellowCourierNew) {
    const FontSettings f = LoadFontSettings("Font00001");
    EXPECT_EQ(f.bckColor, 0xE1FFFFu);
    EXPECT_EQ(f.fontColor, 0x0000FFu);
    // With no keys present, sizeY defaults to -14, which is the 10-point height, while the log
    // font height stays 0.
    EXPECT_EQ(f.sizeY, -14);
    EXPECT_EQ(f.logFont.lfHeight, 0);
    EXPECT_EQ(f.logFont.lfCharSet, 1);
    EXPECT_EQ(f.logFont.lfPitchAndFamily, 48);
    EXPECT_EQ(f.logFont.lfWeight, 400);
    EXPECT_EQ(f.logFont.lfFaceName, "Courier New");
}

TEST_F(FontSettingsTest, StoredFontComesBackAndKeepsTheKeyOrder) {
    FontSettings f;
    f.bckColor = 0x123456;
    f.fontColor = 0;
    f.sizeX = 3;
    f.sizeY = -10;
    f.logFont.SetFaceName("Arial");
    f.logFont.lfHeight = -12;
    f.logFont.lfWeight = 700;
    f.logFont.lfItalic = 1;
    f.logFont.lfCharSet = 255;
    f.logFont.lfPitchAndFamily = 34;
    StoreFontSettings("Font00003", f);
    SaveAndReopen();
    // BckColor, FontColor, SizeX and SizeY come first, then the log font keys in alphabetical
    // order; colours are written in decimal, so 0x123456 appears as 1193046.
    EXPECT_EQ(
        IniText(),
        "[Font00003]\nBckColor=1193046\nFontColor=0\nSizeX=3\nSizeY=-10\nCharSet=255\n"
        "ClipPrecision=0\nEscapement=0\nFaceName=Arial\nHeight=-12\nItalic=1\nOrientation=0\n"
        "OutPrecision=0\nPitchAndFamily=34\nQuality=0\nStrikeOut=0\nUnderline=0\nWeight=700\nWidth=0\n");
    const FontSettings back = LoadFontSettings("Font00003");
    EXPECT_EQ(back.bckColor, 0x123456u);
    EXPECT_EQ(back.fontColor, 0u);
    EXPECT_EQ(back.sizeX, 3);
    EXPECT_EQ(back.sizeY, -10);
    EXPECT_EQ(back.logFont.lfFaceName, "Arial");
    EXPECT_EQ(back.logFont.lfHeight, -12);
    EXPECT_EQ(back.logFont.lfWeight, 700);
    EXPECT_EQ(back.logFont.lfItalic, 1);
    EXPECT_EQ(back.logFont.lfCharSet, 255);
}

TEST(FaceMapping, WindowsFacesFindAnInstalledFace) {
    const std::set<std::string> installed{"Liberation Mono", "DejaVu Sans", "DejaVu Serif"};
    auto has = [&](const std::string& face) { return installed.count(face) > 0; };
    // Known Windows faces match regardless of case; an unknown face with FF_MODERN falls back to
    // the monospace face; a face that is installed is kept; if nothing is installed the result is
    // empty.
    EXPECT_EQ(MapFaceName("Courier New", 0, has), "Liberation Mono");
    EXPECT_EQ(MapFaceName("arial", 0, has), "DejaVu Sans");
    EXPECT_EQ(MapFaceName("Times New Roman", 0, has), "DejaVu Serif");
    EXPECT_EQ(MapFaceName("Some Terminal Face", FF_MODERN, has), "Liberation Mono");
    EXPECT_EQ(MapFaceName("DejaVu Serif", FF_MODERN, has), "DejaVu Serif");
    EXPECT_EQ(MapFaceName("Courier New", 0, [](const std::string&) { return false; }), "");
}

}  // namespace
