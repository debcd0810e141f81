/*
 * Checks the combo box history: it keeps at most twenty entries, newest first, drops duplicates
 * regardless of case, and copies the chosen text into its target string. Serialize writes or reads
 * numbered UserCB sections, with numbers given in call order after ResetSectionNumbers, so loading
 * must reset the numbering the same way saving did.
 */
#include <gtest/gtest.h>

#include "ComboHistory.h"
#include "SectionNumbers.h"
#include "ui_test_support.h"

namespace {

std::string Name(int i) { return "file" + std::to_string(i) + ".zul"; }

TEST(ComboHistory, KeepsTheLastTwentyDistinctEntriesNewestFirst) {
    std::string target;
    CComboHistory history;
    history.SetTarget(&target);
    std::vector<std::string> items;
    // The 21st update pushes out the oldest entry, file1.
    for (int i = 1; i <= 21; ++i) history.Update(items, Name(i).c_str());
    EXPECT_EQ(history.GetCount(), 20);
    EXPECT_EQ(history.GetEntry(0), Name(21));
    EXPECT_EQ(history.GetEntry(19), Name(2));  // file1 dropped out

    // An entry already listed moves to the top, also when only its case differs.
    history.Update(items, "FILE5.ZUL");
    EXPECT_EQ(history.GetCount(), 20);
    EXPECT_EQ(history.GetEntry(0), "FILE5.ZUL");
    EXPECT_EQ(history.GetEntry(1), Name(21));
    int copies = 0;
    for (int i = 0; i < history.GetCount(); ++i) copies += EqualsNoCase(history.GetEntry(i), "file5.zul");
    EXPECT_EQ(copies, 1);
    // Update also writes the chosen text, in its new case, into the target string.
    EXPECT_EQ(target, "FILE5.ZUL");
}

TEST(ComboHistory, EmptyTextOrTheTopEntryChangesNothing) {
    std::string target;
    CComboHistory history;
    history.SetTarget(&target);
    std::vector<std::string> items;
    history.Update(items, "a");
    history.Update(items, "b");
    const std::vector<std::string> before = items;
    history.Update(items, "");
    target = "b";
    // With no text given, Update uses the target, which now equals the top entry, so nothing
    // moves.
    history.Update(items);
    EXPECT_EQ(items, before);
    EXPECT_EQ(history.GetCount(), 2);
}

class ComboSettingsTest : public uitest::SettingsFolder {};

TEST_F(ComboSettingsTest, TwentyEntriesSurviveARestartInNumberedSections) {
    std::string first = "x", second = "y";
    {
        CComboHistory a, b;
        a.SetTarget(&first);
        b.SetTarget(&second);
        std::vector<std::string> items;
        for (int i = 1; i <= 20; ++i) a.Update(items, Name(i).c_str());
        // After the reset, a takes section 00001 and b takes 00002 in the order they are
        // serialized; csCombo stores each target.
        ResetSectionNumbers();
        a.Serialize(true);
        b.Serialize(true);
    }
    SaveAndReopen();
    const std::string text = IniText();
    EXPECT_NE(text.find("[UserCB00001]\ncsCombo=file20.zul\nNumEntries=20\nEntry000=file20.zul\n"),
              std::string::npos);
    EXPECT_NE(text.find("Entry019=file1.zul\n[UserCB00002]\ncsCombo=y\nNumEntries=0\n"), std::string::npos);

    std::string loaded;
    CComboHistory back;
    back.SetTarget(&loaded);
    // Resetting again makes this single loader read section 00001, the one a wrote.
    ResetSectionNumbers();
    back.Serialize(false);
    EXPECT_EQ(loaded, "file20.zul");
    ASSERT_EQ(back.GetCount(), 20);
    const std::vector<std::string> items = back.FillItems();
    ASSERT_EQ(items.size(), 20u);
    EXPECT_EQ(items.front(), "file20.zul");
    EXPECT_EQ(items.back(), "file1.zul");
}

TEST_F(ComboSettingsTest, MissingSectionGivesTheDefaultEntry) {
    CComboHistory history;
    ResetSectionNumbers();
    // With no section in the empty store, the text falls back to "default entry" and the list
    // stays empty.
    history.Serialize(false);
    EXPECT_EQ(history.GetText(), "default entry");
    EXPECT_EQ(history.GetCount(), 0);
    EXPECT_TRUE(history.FillItems().empty());
}

}  // namespace
