// The three roads out of the main window (Escape outside the device list,
// File > Exit, the close box), taken with keys and clicks through the display
// after a data set was loaded and changed: the real question box asks once
// whether the changes are to be dropped, and is answered by typed keys; No
// keeps the window with its data, Yes ends it. With nothing unsaved the
// roads end the window at once.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "CSundrelDlg.h"
#include "SampleSets.h"
#include "quorra/QuorraUtil.h"
#include "support/RecordingPrompts.h"
#include "support/TempDir.h"
#include "support/WindowTest.h"

namespace {

using windowtest::Flush;
using windowtest::FocusTo;
using windowtest::MenuWatch;
using windowtest::PumpUntil;

// The few GTK calls the tests need about a native window that the toolkit
// does not wrap (the question box is GTK's own dialog), looked up at run time.
template <typename Function>
Function Gtk(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

// Answers the real question boxes of the program with keys typed through
// the display once a box is on the screen and holds the keyboard. A box that
// does not close within the bound is closed here as unanswered (the program
// then keeps its window), so that a test fails instead of hanging.
class QuestionAnswerer : public wxModalDialogHook {
public:
    QuestionAnswerer() {
        m_poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        Register();
    }
    ~QuestionAnswerer() override { Unregister(); }

    // The key for the next box; `shot` names a picture of it, taken before.
    void AnswerWith(int key, int modifiers, const std::string& shot = std::string()) {
        m_key = key;
        m_modifiers = modifiers;
        m_shot = shot;
    }
    int Asked() const { return static_cast<int>(texts.size()); }
    int Closed() const { return m_closed; }

    std::vector<wxString> texts;
    bool allAnsweredByKeys = true;
    wxWindow* shotOf = nullptr;

private:
    int Enter(wxDialog* dialog) override {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (!box) return wxID_NONE;
        texts.push_back(box->GetMessage());
        m_box = box;
        m_typed = false;
        m_presented = false;
        m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        m_poll.Start(20);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        if (dialog != m_box) return;
        m_poll.Stop();
        m_box = nullptr;
        ++m_closed;
    }
    void Poll() {
        void* window = m_box ? m_box->GetHandle() : nullptr;
        if (!window) return;
        if (std::chrono::steady_clock::now() > m_deadline) {
            allAnsweredByKeys = false;
            Gtk<void (*)(void*, int)>("gtk_dialog_response")(window, -4);  // as closed unanswered
            return;
        }
        if (m_typed || !Gtk<int (*)(void*)>("gtk_widget_get_mapped")(window)) return;
        if (!m_presented) {
            // Where no window manager hands the keyboard to a new window, it
            // is asked for as a window manager would.
            Gtk<void (*)(void*)>("gtk_window_present")(window);
            m_presented = true;
        }
        if (!Gtk<int (*)(void*)>("gtk_window_is_active")(window)) return;
        if (!m_shot.empty() && shotOf) {
            EXPECT_FALSE(windowtest::SaveScreenshot(*shotOf, m_shot).empty());
            m_shot.clear();
        }
        m_typed = true;
        m_user.Char(m_key, m_modifiers);
    }

    wxTimer m_poll;
    wxUIActionSimulator m_user;
    wxMessageDialog* m_box = nullptr;
    std::chrono::steady_clock::time_point m_deadline;
    int m_key = WXK_RETURN;
    int m_modifiers = wxMOD_NONE;
    std::string m_shot;
    bool m_typed = false;
    bool m_presented = false;
    int m_closed = 0;
};

// Every message box is recorded; the questions are the program's real boxes.
class DesktopQuestions : public RecordingPrompts {
public:
    bool AskYesNo(wxWindow* parent, const wxString& text, const wxString& caption) override {
        return UserPrompts::AskYesNo(parent, text, caption);
    }
};

enum class Road { Escape, FileExit, CloseBox };

std::string NameOf(const ::testing::TestParamInfo<Road>& info) {
    switch (info.param) {
    case Road::Escape:
        return "Escape";
    case Road::FileExit:
        return "FileExit";
    case Road::CloseBox:
        return "CloseBox";
    }
    return "Unknown";
}

class LeavingSundrel : public ::testing::TestWithParam<Road> {
protected:
    void SetUp() override {
        CQuorra set = UserSetWithDevices();
        StoreSet(set, file, '3', '1');
        main = new CSundrelDlg(nullptr, config);
        main->SetPrompts(prompts);
        alive = main;
        main->Show();
        main->Raise();
        ASSERT_TRUE(PumpUntil([&] { return main->IsShownOnScreen(); }));
        prompts.paths.push_back(wxString::FromUTF8(file));
        main->OnFileLoad();
        ASSERT_EQ(main->GetTitle(), "user.cal");
        ASSERT_EQ(main->Grid().GetRows(), 4);
        answerer.shotOf = main;
    }
    void TearDown() override {
        if (MainWindowStays()) main->Destroy();
        Flush();
    }
    bool MainWindowStays() const { return alive && main->IsShown() && !main->IsBeingDeleted(); }
    std::string DataSetBytes() {
        std::string bytes;
        CQuorraUtil::StoreQorToBuffer2(main->Session().DataSet(), bytes, '3', '1');
        return bytes;
    }
    // "S-Parameter Device Locked" ticked by the keyboard, as the user changes the data set.
    void TickDeviceLocked() {
        wxCheckBox* box = main->FlagBox(2);
        ASSERT_TRUE(box->IsEnabled());
        ASSERT_TRUE(FocusTo(*box));
        user.Char(' ');
        ASSERT_TRUE(PumpUntil([&] { return box->GetValue(); }));
        ASSERT_EQ(main->StatusLine()->GetValue(), sundrel_text::kModified);
    }
    // The keyboard focus on a flag box: outside the device list, which keeps Escape.
    void FocusOutsideTheList() { ASSERT_TRUE(FocusTo(*main->FlagBox(0))); }
    void TakeRoad(Road road) {
        switch (road) {
        case Road::Escape:
            ASSERT_NO_FATAL_FAILURE(FocusOutsideTheList());
            user.Char(WXK_ESCAPE);
            break;
        case Road::FileExit: {
            ASSERT_NO_FATAL_FAILURE(FocusOutsideTheList());
            MenuWatch watch(*main);
            user.Char('f', wxMOD_ALT);
            ASSERT_TRUE(PumpUntil([&] { return watch.IsOpen(); })) << "the File menu did not open";
            user.Char('x');
            break;
        }
        case Road::CloseBox:
            ASSERT_TRUE(windowtest::ClickCloseBox(*main));
            break;
        }
    }

    TempDir dir;
    const std::string file = dir.Path() + "/user.cal";
    const std::string config = dir.Path() + "/Sundrel.cfg";
    DesktopQuestions prompts;
    QuestionAnswerer answerer;
    wxUIActionSimulator user;
    CSundrelDlg* main = nullptr;
    wxWeakRef<wxWindow> alive;
};

TEST_P(LeavingSundrel, WithUnsavedChangesAsksOnceAndNoKeepsTheWindowWithItsData) {
    ASSERT_NO_FATAL_FAILURE(TickDeviceLocked());
    const std::string changed = DataSetBytes();

    answerer.AnswerWith(WXK_RETURN, wxMOD_NONE, "sundrel_discard_question");  // No, the default button
    ASSERT_NO_FATAL_FAILURE(TakeRoad(GetParam()));
    ASSERT_TRUE(PumpUntil([&] { return answerer.Closed() == 1 || !MainWindowStays(); }));
    Flush();
    ASSERT_TRUE(MainWindowStays()) << "the window ended without asking";
    ASSERT_EQ(answerer.Asked(), 1);
    wxString question(sundrel_text::kDiscardQuestion);
    question.Replace("\r\n", "\n");  // the box shows plain line ends
    EXPECT_EQ(answerer.texts[0], question);
    EXPECT_TRUE(answerer.allAnsweredByKeys);
    EXPECT_TRUE(main->FlagBox(2)->GetValue());
    EXPECT_EQ(DataSetBytes(), changed);
    EXPECT_EQ(main->StatusLine()->GetValue(), sundrel_text::kModified);
    EXPECT_EQ(main->GetTitle(), "user.cal");
    EXPECT_FALSE(std::filesystem::exists(config)) << "the options were written as at the end";

    answerer.AnswerWith('y', wxMOD_ALT);  // Yes: drop the changes
    ASSERT_NO_FATAL_FAILURE(TakeRoad(GetParam()));
    EXPECT_TRUE(PumpUntil([&] { return !MainWindowStays(); }));
    EXPECT_EQ(answerer.Asked(), 2);
    EXPECT_TRUE(answerer.allAnsweredByKeys);
    EXPECT_TRUE(std::filesystem::exists(config));
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front().text;
}

// Saved to a file, the data set has nothing unsaved, though the status line
// still says it was modified: the road ends the window without a question.
TEST_P(LeavingSundrel, AfterASaveEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(TickDeviceLocked());
    prompts.paths.push_back(wxString::FromUTF8(dir.Path() + "/saved.cal"));
    main->OnFileSave();
    ASSERT_TRUE(std::filesystem::exists(dir.Path() + "/saved.cal"));
    ASSERT_EQ(main->StatusLine()->GetValue(), sundrel_text::kModified);
    ASSERT_NO_FATAL_FAILURE(TakeRoad(GetParam()));
    EXPECT_TRUE(PumpUntil([&] { return !MainWindowStays(); }));
    EXPECT_EQ(answerer.Asked(), 0);
    EXPECT_TRUE(std::filesystem::exists(config));
}

INSTANTIATE_TEST_SUITE_P(Roads, LeavingSundrel,
                         ::testing::Values(Road::Escape, Road::FileExit, Road::CloseBox), NameOf);

}  // namespace
