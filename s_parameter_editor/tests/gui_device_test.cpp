// The device editor on a virtual display: opened from the main window, a
// Touchstone import written back with OK and saved, the clipboard between
// two editors, a write-protected device, and the reported failures.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/timer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "CDevice.h"
#include "CSundrelDlg.h"
#include "SampleSets.h"
#include "SundrelIds.h"
#include "editor/DevicePointTable.h"
#include "quorra/QuorraUtil.h"
#include "support/TempDir.h"
#include "support/RecordingPrompts.h"
#include "support/WindowTest.h"

namespace {

using windowtest::Flush;
using windowtest::PumpUntil;

class EditorPrompts : public RecordingPrompts {
public:
    int RunDeviceEditor(CDevice& editor) override {
        editor.Show();
        return onEditor ? onEditor(editor) : wxID_CANCEL;
    }

    std::function<int(CDevice&)> onEditor;
};

void Command(wxWindow& window, int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    window.ProcessWindowEvent(event);
    Flush();
}

void Click(wxButton* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->ProcessWindowEvent(event);
    Flush();
}

std::vector<wxString> AllTexts(CDevice& editor) {
    std::vector<wxString> texts;
    for (long r = 0; r < editor.Grid().GetRows(); ++r) {
        for (int c = 0; c < editor.Grid().GetCols(); ++c) texts.push_back(editor.Grid().GetTextMatrix(r, c));
    }
    return texts;
}

void Select(CDevice& editor, long row, int col, long rowSel, int colSel) {
    FlexGridModel& model = editor.Grid().Model();
    model.SetRow(row);
    model.SetCol(col);
    model.SetRowSel(rowSel);
    model.SetColSel(colSel);
}

class DeviceEditor : public ::testing::Test {
protected:
    // The fixture keeps the data sets, so they outlive the editors that
    // show them until TearDown has destroyed those.
    CQuorra& Keep(CQuorra set) { return sets.emplace_back(std::move(set)); }
    // A standalone editor over `set`, shown and answered by `prompts`.
    CDevice* Open(CQuorra& set, long device, bool writeProtected) {
        auto* editor = new CDevice(device, &set, writeProtected);
        editor->SetPrompts(prompts);
        editor->Show();
        Flush();
        editors.push_back(editor);
        return editor;
    }
    // The editors show the fixture's data sets: they go before the sets do.
    void TearDown() override {
        std::vector<wxWeakRef<wxWindow>> alive(editors.begin(), editors.end());
        for (CDevice* editor : editors) editor->Destroy();
        EXPECT_TRUE(PumpUntil(
            [&] { return std::all_of(alive.begin(), alive.end(), [](const auto& w) { return !w; }); }));
    }

    TempDir dir;
    EditorPrompts prompts;
    std::deque<CQuorra> sets;
    std::vector<CDevice*> editors;
};

TEST_F(DeviceEditor, ImportOkSaveAndTheSavedFileLoadsEqual) {
    auto* main = new CSundrelDlg(nullptr, dir.Path() + "/Sundrel.cfg");
    main->SetPrompts(prompts);
    main->SetFocusProbe([] { return true; });
    main->Show();
    CQuorra& set = Keep(UserSetWithDevices());
    const std::string path = dir.Path() + "/user.cal";
    StoreSet(set, path, '3', '1');
    prompts.paths.push_back(wxString::FromUTF8(path));
    main->OnFileLoad();
    main->Grid().SetRow(2);
    main->Grid().SetCol(1);

    std::vector<wxString> shown;
    wxString lower, upper;
    prompts.onEditor = [&](CDevice& editor) {
        EXPECT_EQ(editor.GetTitle(), "Device: 1002");
        EXPECT_EQ(editor.MnemonicEdit()->GetValue(), "dev B");
        EXPECT_EQ(editor.LowerLimitEdit()->GetValue(), "1e-6");
        prompts.paths.push_back(std::string(S2P_TEST_DATA) + "/touchstone/04-mhz-ma-noise.s2p");
        Command(editor, ID_DEVICE_IMPORT_S2P);
        EXPECT_EQ(editor.MnemonicEdit()->GetValue(), "04-mhz-ma-noise");
        shown = AllTexts(editor);
        lower = editor.LowerLimitEdit()->GetValue();
        upper = editor.UpperLimitEdit()->GetValue();
        Click(editor.OkButton());
        return editor.GetReturnCode();
    };
    Command(*main, ID_DEVICE_EDIT);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages[0].text;
    EXPECT_EQ(main->Grid().GetTextMatrix(2, 1), "04-mhz-ma-noise");
    EXPECT_EQ(main->StatusLine()->GetValue(), sundrel_text::kModified);

    const std::string saved = dir.Path() + "/saved.cal";
    prompts.paths.push_back(wxString::FromUTF8(saved));
    Command(*main, ID_FILE_SAVE);
    main->Destroy();
    // Kept by the fixture: the editor may paint from it until TearDown.
    CQuorra& back = Keep(CQuorra());
    CQuorraUtil::LoadQorFromFile2(back, saved.c_str());
    CDevice* reopened = Open(back, 1, false);
    EXPECT_GT(reopened->Grid().GetRows(), 10);
    EXPECT_EQ(AllTexts(*reopened), shown);
    EXPECT_EQ(reopened->LowerLimitEdit()->GetValue(), lower);
    EXPECT_EQ(reopened->UpperLimitEdit()->GetValue(), upper);
}

TEST_F(DeviceEditor, CopyAndPasteThroughTheClipboard) {
    CQuorra& set = Keep(UserSetWithDevices());
    CDevice* from = Open(set, 2, false);
    Select(*from, 1, 1, 2, 13);
    from->Grid().KeyDown(kKeyC, kShiftCtrl);
    Flush();
    {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        wxTextDataObject data;
        ASSERT_TRUE(wxTheClipboard->GetData(data));
        EXPECT_EQ(data.GetText(),
                  "1e9\t0\t0\t0\t0.5\t0.5\t0.0078125\t1\t0\t0\t0\t0\t0\r\n"
                  "2e9\t0\t0\t0\t0.5\t0.5\t0.0078125\t0\t0\t0\t0\t0\t0\r\n");
    }
    CDevice* to = Open(set, 0, false);
    Command(*to, ID_POINTS_APPEND);
    Select(*to, 2, 1, 2, 1);
    to->Grid().KeyDown(kKeyV, kShiftCtrl);
    Flush();
    ASSERT_EQ(to->Grid().GetRows(), 4);
    for (long r = 1; r <= 2; ++r) {
        for (int c = 1; c < kDevicePointColumns; ++c)
            EXPECT_EQ(to->Grid().GetTextMatrix(r + 1, c), from->Grid().GetTextMatrix(r, c)) << r << "," << c;
    }
    EXPECT_EQ(to->Grid().GetTextMatrix(3, 0), "3");
}

// The title the display shows for a chooser: the toolkit keeps none of its
// own for the desktop's native one, so it is asked of GTK itself.
wxString ShownTitle(wxWindow& window) {
    using TitleOf = const char* (*)(void*);
    const auto titleOf = reinterpret_cast<TitleOf>(dlsym(RTLD_DEFAULT, "gtk_window_get_title"));
    const char* title = titleOf ? titleOf(window.GetHandle()) : nullptr;
    return title ? wxString::FromUTF8(title) : wxString("(no title)");
}

// The real file choosers of the four exchanges, each shown and closed
// unanswered: each carries its own title, and nothing is read or written.
class RealChoosers : public EditorPrompts, public wxModalDialogHook {
public:
    RealChoosers() {
        m_poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (!m_chooser || !m_chooser->IsShown()) return;
            m_poll.Stop();
            shownTitles.push_back(ShownTitle(*m_chooser));
            m_chooser->EndModal(wxID_CANCEL);
        });
        Register();
    }
    ~RealChoosers() override { Unregister(); }
    std::optional<wxString> ChooseOpenFile(wxWindow* parent, const wxString& title, const wxString& extension,
                                           const wxString& wildcard) override {
        return UserPrompts::ChooseOpenFile(parent, title, extension, wildcard);
    }
    std::optional<wxString> ChooseSaveFile(wxWindow* parent, const wxString& title, const wxString& extension,
                                           const wxString& wildcard) override {
        return UserPrompts::ChooseSaveFile(parent, title, extension, wildcard);
    }
    std::vector<wxString> shownTitles;

private:
    // A chooser about to run: once it is on the screen, note its title and cancel it.
    int Enter(wxDialog* dialog) override {
        if (!dynamic_cast<wxFileDialog*>(dialog)) return wxID_NONE;
        m_chooser = dialog;
        m_poll.Start(20);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override {
        if (dialog == m_chooser) m_chooser = nullptr;
    }
    wxDialog* m_chooser = nullptr;
    wxTimer m_poll;
};

TEST_F(DeviceEditor, TheFileChoosersCarryTheirTitles) {
    CQuorra& set = Keep(UserSetWithDevices());
    const std::string before = [&] {
        std::string bytes;
        CQuorraUtil::StoreQorToBuffer2(set, bytes, '3', '1');
        return bytes;
    }();
    CDevice* editor = Open(set, 2, false);
    const std::vector<wxString> shown = AllTexts(*editor);
    RealChoosers choosers;
    editor->SetPrompts(choosers);
    for (int id : {ID_DEVICE_IMPORT_S2P, ID_DEVICE_IMPORT_UNCERTAINTY, ID_DEVICE_EXPORT_S2P,
                   ID_DEVICE_EXPORT_UNCERTAINTY})
        Command(*editor, id);
    const std::vector<wxString> titles = {"Select S2P file", "Select uncertainty file",
                                          "Select S2P file for export", "Select uncertainty file for export"};
    EXPECT_EQ(choosers.shownTitles, titles);
    EXPECT_TRUE(choosers.messages.empty());
    EXPECT_EQ(AllTexts(*editor), shown);
    editor->SetPrompts(prompts);
    std::string after;
    CQuorraUtil::StoreQorToBuffer2(set, after, '3', '1');
    EXPECT_TRUE(after == before);
}

TEST_F(DeviceEditor, AWriteProtectedDeviceIsShownReadOnly) {
    CQuorra& set = Keep(UserSetWithDevices());
    const std::vector<wxString> before = AllTexts(*Open(set, 0, false));
    CDevice* editor = Open(set, 0, true);
    EXPECT_FALSE(editor->OkButton()->IsEnabled());
    EXPECT_FALSE(editor->MnemonicEdit()->IsEnabled());
    EXPECT_FALSE(editor->S11ForS22Box()->IsEnabled());
    EXPECT_FALSE(editor->Menus()->IsEnabled(wxID_PASTE));
    EXPECT_FALSE(editor->Menus()->IsEnabledTop(2));
    EXPECT_TRUE(editor->Menus()->IsEnabled(ID_DEVICE_EXPORT_S2P));
    for (int c = 0; c < kDevicePointColumns; ++c)
        EXPECT_EQ(editor->Grid().Model().GetColumnType(c), kColumnText);
    Select(*editor, 1, 1, 2, 13);
    editor->Grid().KeyDown(kKeyDelete, 0);
    editor->Grid().KeyDown(kKeyInsert, 0);
    editor->Grid().KeyDown(kKeyV, kShiftCtrl);
    Flush();
    EXPECT_EQ(AllTexts(*editor), before);
}

TEST_F(DeviceEditor, FailuresAreReportedAndChangeNothing) {
    CQuorra& set = Keep(UserSetWithDevices());
    CDevice* editor = Open(set, 0, false);
    const std::vector<wxString> before = AllTexts(*editor);

    // A syntax error: the parser's text first, then the code's message; the grid stays.
    prompts.paths.push_back(wxString::FromUTF8(dir.WriteFile("bad.s2p", "# GHz S RI\n1 2 3\n")));
    Command(*editor, ID_DEVICE_IMPORT_S2P);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].caption, "Parser Error");
    EXPECT_TRUE(prompts.messages[0].text.EndsWith("\n\nCheck input file in this location!"));
    EXPECT_TRUE(prompts.messages[1].text.EndsWith("Measurement data file could not be parsed!"));
    EXPECT_EQ(AllTexts(*editor), before);

    // An export that cannot be written is reported and leaves no file.
    const std::string unwritable = dir.Path() + "/missing/out.s2p";
    prompts.paths.push_back(wxString::FromUTF8(unwritable));
    Command(*editor, ID_DEVICE_EXPORT_S2P);
    ASSERT_EQ(prompts.messages.size(), 3u);
    EXPECT_TRUE(prompts.messages[2].text.EndsWith("File write access failed!"));
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    // Power limit edits are checked and normalised when they lose the focus.
    editor->LowerLimitEdit()->ChangeValue(" 7.5E+3 ");
    editor->OnKillFocusLowerLimit();
    EXPECT_EQ(editor->LowerLimitEdit()->GetValue(), "7.5e3");
    editor->UpperLimitEdit()->ChangeValue("abc");
    editor->OnKillFocusUpperLimit();
    ASSERT_EQ(prompts.messages.size(), 4u);
    EXPECT_EQ(prompts.messages[3].text, "Invalid floating point value: abc");

    // Lower above upper asks first; No keeps the editor open and the data set as it was.
    prompts.answerYes = false;
    Click(editor->OkButton());
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(editor->GetReturnCode(), wxID_CANCEL);
    EXPECT_DOUBLE_EQ(set.GetSParaMinPower(0), 1e-6);
    prompts.answerYes = true;
    Click(editor->OkButton());
    EXPECT_EQ(editor->GetReturnCode(), wxID_OK);
    EXPECT_DOUBLE_EQ(set.GetSParaMinPower(0), 7.5e3);
}

// Waits until the editor's grid has been painted again.
bool PaintGrid(CDevice& editor) {
    // The handler stays bound as long as the grid: the flag is shared with it.
    auto gridPainted = std::make_shared<bool>(false);
    editor.Grid().GetGridWindow()->Bind(wxEVT_PAINT, [gridPainted](wxPaintEvent& event) {
        *gridPainted = true;
        event.Skip();
    });
    editor.Raise();
    editor.Refresh();
    return PumpUntil([&] { return *gridPainted; });
}

TEST_F(DeviceEditor, ScreenshotOnceTheGridIsPainted) {
    CQuorra& set = Keep(UserSetWithDevices());
    CDevice* editor = Open(set, 1, false);
    ASSERT_TRUE(PaintGrid(*editor));
    // The grid fills the window above the parameter group, the buttons sit at the right.
    EXPECT_LT(editor->Grid().GetRect().GetBottom(), editor->MnemonicEdit()->GetRect().GetTop());
    EXPECT_GT(editor->OkButton()->GetRect().GetLeft(), editor->S21ForS12Box()->GetRect().GetLeft());
    EXPECT_FALSE(windowtest::SaveScreenshot(*editor, "sundrel_device_editor").empty());
}

// A Touchstone or uncertainty file with a value no device may hold is
// refused through the editor's menu: one message naming the file and the
// line, and the grid, the mnemonic and the limits stay as they were.
TEST_F(DeviceEditor, ImportsRefuseUnusableValuesAndKeepTheGrid) {
    CQuorra& set = Keep(UserSetWithDevices());
    CDevice* editor = Open(set, 1, false);
    ASSERT_TRUE(PaintGrid(*editor));
    const std::vector<wxString> before = AllTexts(*editor);
    const wxString mnemonic = editor->MnemonicEdit()->GetValue();
    const wxString lower = editor->LowerLimitEdit()->GetValue();
    const struct {
        int command;
        std::string path;
        const char* refusal;
    } cases[] = {
        {ID_DEVICE_IMPORT_S2P,
         dir.WriteFile("nan.s2p", "# GHz S RI R 50\n1 0 0 1 0 1 0 0 0\n2 0 0 nan 0 1 0 0 0\n"),
         "line 3: the S21 value nan is not a finite number."},
        {ID_DEVICE_IMPORT_UNCERTAINTY, dir.WriteFile("minus.txt", "! u\n# GHz U\n1 0.001 -5 0.003 0.004\n"),
         "line 3: the S21 uncertainty -5 is negative."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        prompts.messages.clear();
        prompts.paths.push_back(wxString::FromUTF8(c.path));
        Command(*editor, c.command);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, wxString::FromUTF8("\"" + c.path + "\", " + c.refusal));
        EXPECT_EQ(AllTexts(*editor), before);
        EXPECT_EQ(editor->MnemonicEdit()->GetValue(), mnemonic);
        EXPECT_EQ(editor->LowerLimitEdit()->GetValue(), lower);
    }
    ASSERT_TRUE(PaintGrid(*editor));
    EXPECT_FALSE(windowtest::SaveScreenshot(*editor, "sundrel_device_editor_refused_import").empty());
}

}  // namespace
