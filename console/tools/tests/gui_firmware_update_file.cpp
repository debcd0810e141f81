// The firmware update window's file field: a path typed (then Enter) or
// picked with Browse stays in the field, and Start works on that file.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <wx/app.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "ArdenoDlg.h"
#include "CCommandSwitches.h"
#include "CUsbLayer.h"
#include "CUserFile.h"
#include "support/WindowTest.h"
#include "simsensor/SimUsbBus.h"
#include "ui_test_support.h"

namespace {

using windowtest::Pump;

class QuietConsole : public CMessageWindow {
public:
    bool IsWindow() const override { return true; }
    void PostMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
    void SetTimer(int, unsigned) override {}
    void KillTimer(int) override {}
};

// SetUp builds the settings folder, sensor, backend, link, frame and tool in that order. TearDown
// undoes them in reverse, clearing the file-choice answer first.
struct UpdateFileField : uitest::SettingsFolder {
    QuietConsole console;
    CCommandSwitches switches;
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>();
    std::unique_ptr<CUsbLayer> link;
    wxFrame* frame = nullptr;
    CArdenoDlg tool;

    void SetUp() override {
        SettingsFolder::SetUp();
        bus->AddSensor();
        SetUsbBackend(bus);
        link = std::make_unique<CUsbLayer>(&console);
        frame = new wxFrame(nullptr, wxID_ANY, "ZUL Control Console", wxPoint(10, 10), wxSize(200, 120));
        frame->Show();
        // The context is filled in by position: console, link, switches, then false.
        tool.Attach({&console, link.get(), &switches, false});
        ASSERT_TRUE(tool.CreateToolWindow(frame));
    }
    void TearDown() override {
        // Clearing the answer keeps a later test from getting this test's path without asking.
        SetFileChoiceAnswer(nullptr);
        // The window may already be gone, so CloseTool is only called on one that exists.
        if (tool.GetWindow()) tool.GetWindow()->CloseTool();
        frame->Destroy();
        Pump(100);
        // The link is reset only after the frame is destroyed and its pending events are pumped.
        link.reset();
        SetUsbBackend(nullptr);
        SettingsFolder::TearDown();
    }
    wxComboBox* Field() { return static_cast<wxComboBox*>(tool.GetWindow()->FindWindow(ArdenoId::kFile)); }
    void Press(int id) {
        wxWindow* button = tool.GetWindow()->FindWindow(id);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        // The event goes straight to the button's handler and is processed at once, with no
        // pointer or focus on the display.
        button->GetEventHandler()->ProcessEvent(click);
    }
    // Return as the toolkit hands it to the field's and the window's handlers.
    void PressEnter() {
        // The four key events come in the order a real Return produces them, each handled on the
        // field before the next.
        for (wxEventType type : {wxEVT_CHAR_HOOK, wxEVT_KEY_DOWN, wxEVT_CHAR, wxEVT_KEY_UP}) {
            wxKeyEvent key(type);
            key.m_keyCode = WXK_RETURN;
            key.SetEventObject(Field());
            Field()->GetEventHandler()->ProcessEvent(key);
        }
    }
};

TEST_F(UpdateFileField, TypedOrBrowsedPathStaysAndStartUsesIt) {
    // Both rounds run on the same fixture and window. The messages are cleared at the start of
    // each round, so the single expected message belongs to that round.
    for (const bool browsed : {false, true}) {
        SCOPED_TRACE(browsed ? "Browse" : "typed, then Enter");
        // A file that is not there: Start's message names the file it tried.
        const std::string path =
            (std::filesystem::path(folder) / (browsed ? "picked.zul" : "typed.zul")).string();
        messages.texts.clear();
        if (browsed) {
            // The file chooser is answered with the path, so Browse shows no dialog.
            SetFileChoiceAnswer([&](const std::string&) { return std::optional<std::string>(path); });
            Press(ArdenoId::kBrowse);
        } else {
            Field()->SetValue(path);  // each key changes the text
            PressEnter();
        }
        Pump(50);
        EXPECT_EQ(Field()->GetValue(), path);
        EXPECT_EQ(tool.FilePath(), path);

        Press(ArdenoId::kStart);
        Pump(50);
        // Neither file exists, so Start must show exactly one message. rfind with position 0
        // returns 0 only when the text begins with the error line and the path.
        ASSERT_EQ(messages.texts.size(), 1u) << ::testing::PrintToString(messages.texts);
        EXPECT_EQ(messages.texts[0].rfind("Unable to open file !\r\n" + path + "\r\n", 0), 0u)
            << messages.texts[0];
        EXPECT_EQ(Field()->GetValue(), path);
        // After Start the path must also be the first entry in the combo's list.
        ASSERT_GE(Field()->GetCount(), 1u);
        EXPECT_EQ(Field()->GetString(0), path);
    }
    tool.GetWindow()->Refresh();
    tool.GetWindow()->Update();
    Pump(50);
    EXPECT_FALSE(windowtest::SaveScreenshot(*tool.GetWindow(), "firmware_update_file").empty());
}

// Typed on the keyboard, then Return: the hint names the typed file, as it
// does after Browse.
TEST_F(UpdateFileField, TypedPathAndReturnNameTheFileInTheHint) {
    // Unlike the first test, this one types with real key strokes through wxUIActionSimulator. The
    // field must hold the focus, and every wait is bounded by the limit given to PumpUntil.
    CArdenoWindow* window = tool.GetWindow();
    window->Move(30, 30);
    window->Raise();
    ASSERT_TRUE(windowtest::PumpUntil([&] { return window->IsShownOnScreen(); }));
    // Before any file is chosen, the hint names only the pattern.
    EXPECT_EQ(window->GetStatePaneText(), "Click 'Start' to write '*.zul'\n");
    Field()->SetFocus();
    ASSERT_TRUE(windowtest::PumpUntil([&] { return wxWindow::FindFocus() == Field(); }, 20));
    // Selecting everything first makes the typed text replace whatever the field held.
    Field()->SelectAll();
    windowtest::Pump(50);
    wxUIActionSimulator keys;
    keys.Text("/tmp/typed.zul");
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(windowtest::PumpUntil(
        [&] { return window->GetStatePaneText() == "Click 'Start' to write 'typed.zul'\n"; }, 20))
        << window->GetStatePaneText() << "field: " << Field()->GetValue();
    // The hint shows only the file name, but FilePath keeps the full typed path.
    EXPECT_EQ(tool.FilePath(), "/tmp/typed.zul");
    EXPECT_TRUE(tool.HasWindow());
}

}  // namespace
