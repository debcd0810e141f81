// The history combo in a real window: refilling its list is no typing, so
// a dialog that takes the typed text into its member (as every dialog of
// the console does) keeps the text the field shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <wx/combobox.h>
#include <wx/frame.h>

#include "CUserCombo.h"
#include "support/WindowTest.h"
#include "ui_test_support.h"

namespace {

class HistoryComboTest : public uitest::SettingsFolder {
protected:
    void SetUp() override {
        SettingsFolder::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "combo");
        field = new wxComboBox(frame, kField);
        // The dialogs' handler: a text change is the user's typing.
        frame->Bind(
            wxEVT_TEXT, [this](wxCommandEvent& event) { target = event.GetString().utf8_string(); }, kField);
        frame->Show();
        combo.SetDialog(frame);
        ASSERT_TRUE(combo.AttachCtrl(kField));
        combo.Init(&target, frame);
    }
    void TearDown() override {
        SetFileChoiceAnswer(nullptr);
        frame->Destroy();
        windowtest::Pump(30);
        SettingsFolder::TearDown();
    }

    static constexpr int kField = 1500;
    wxFrame* frame = nullptr;
    wxComboBox* field = nullptr;
    std::string target = "start.cmd";
    CUserComboFile combo;
};

TEST_F(HistoryComboTest, RefillKeepsTheTypedText) {
    EXPECT_EQ(field->GetValue(), "start.cmd");
    field->SetValue("typed.cmd");  // as the keys change it
    ASSERT_EQ(target, "typed.cmd");

    const struct {
        const char* what;
        void (*refill)(CUserComboFile&);
    } refills[] = {
        {"Update", [](CUserComboFile& c) { c.Update(); }},
        {"AddHistory", [](CUserComboFile& c) { c.AddHistory(); }},
        {"FillList", [](CUserComboFile& c) { c.FillList(); }},
    };
    for (const auto& r : refills) {
        SCOPED_TRACE(r.what);
        r.refill(combo);
        EXPECT_EQ(target, "typed.cmd");
        EXPECT_EQ(field->GetValue(), "typed.cmd");
    }
    ASSERT_GE(field->GetCount(), 1u);
    EXPECT_EQ(field->GetString(0), "typed.cmd");
}

// "..." puts the chosen file into the field, the member and the history.
TEST_F(HistoryComboTest, BrowseShowsTheChosenFile) {
    SetFileChoiceAnswer([](const std::string&) { return std::optional<std::string>("/tmp/chosen.cmd"); });
    ASSERT_TRUE(combo.Browse("All Files (*.*)|*.*", "Select", false, nullptr));
    EXPECT_EQ(target, "/tmp/chosen.cmd");
    EXPECT_EQ(field->GetValue(), "/tmp/chosen.cmd");
    EXPECT_EQ(combo.GetFileName(), "/tmp/chosen.cmd");
    ASSERT_GE(field->GetCount(), 1u);
    EXPECT_EQ(field->GetString(0), "/tmp/chosen.cmd");

    // Cancel changes nothing.
    SetFileChoiceAnswer([](const std::string&) { return std::optional<std::string>(); });
    EXPECT_FALSE(combo.Browse("All Files (*.*)|*.*", "Select", false, nullptr));
    EXPECT_EQ(target, "/tmp/chosen.cmd");
    EXPECT_EQ(field->GetValue(), "/tmp/chosen.cmd");
}

}  // namespace
