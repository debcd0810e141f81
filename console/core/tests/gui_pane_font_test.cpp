// A pane's font read from the settings file: a stored choice stands, a
// stored height of 0 (what earlier versions wrote for a font never chosen)
// keeps the pane's own size.
#include <gtest/gtest.h>

#include "CArchive.h"
#include "CIniFile.h"
#include "FontLogic.h"
#include "PaneLook.h"
#include "SectionNumbers.h"
#include "ui_test_support.h"

namespace {

class PaneFontTest : public uitest::SettingsFolder {};

TEST_F(PaneFontTest, StoredHeightOfZeroKeepsThePanesOwnSize) {
    const struct {
        int storedHeight;
        int expectedHeight;
    } cases[] = {{0, PointsToHeight(10)}, {-20, -20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedHeight);
        IniWriteInt("Font00001", "Height", c.storedHeight);
        if (c.storedHeight != 0) IniWriteInt("Font00001", "SizeY", c.storedHeight);
        IniWriteString("Font00001", "FaceName", "Courier New");
        CPaneFont font(10);
        CArchive load(CArchive::kLoad);
        ResetSectionNumbers();
        font.Serialize(load);
        EXPECT_EQ(font.GetLogFont().lfHeight, c.expectedHeight);
        EXPECT_EQ(font.GetSettings().sizeY, c.expectedHeight);
    }
}

}  // namespace
