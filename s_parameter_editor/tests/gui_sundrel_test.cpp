// The editor's main window on a virtual display, driven through its menu
// commands and grid events; message boxes, file choosers and small dialogs
// are answered by the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "CSundrelDlg.h"
#include "SampleSets.h"
#include "SmallDialogs.h"
#include "SundrelIds.h"
#include "quorra/QuorraUtil.h"
#include "support/TempDir.h"
#include "support/WindowTest.h"
#include "support/RecordingPrompts.h"

namespace {

using windowtest::Flush;
using windowtest::PumpUntil;

using namespace sundrel_text;

// Lets a dialog run without a modal loop: InitDialog fills its controls, onModal plays the user
// and chooses the answer, and only an OK answer copies the controls back through
// TransferDataFromWindow. Without onModal every dialog is cancelled.
class ScriptedPrompts : public RecordingPrompts {
public:
    int RunModal(wxDialog& dialog) override {
        dialog.InitDialog();
        const int answer = onModal ? onModal(dialog) : wxID_CANCEL;
        if (answer == wxID_OK) dialog.TransferDataFromWindow();
        return answer;
    }

    std::function<int(wxDialog&)> onModal;
};

// Each test gets the main window with its options file in a fresh temporary directory, the
// scripted prompts, and a focus probe that reports the grid as focused; with the probe returning
// false, device commands report that no device is selected.
class SundrelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dialog = new CSundrelDlg(nullptr, dir.Path() + "/Sundrel.cfg");
        dialog->SetPrompts(prompts);
        dialog->SetFocusProbe([] { return true; });
        dialog->Show();
        Flush();
    }
    void TearDown() override {
        // A test whose File > Exit already destroyed the window sets dialog to null, so it is not
        // destroyed twice.
        if (dialog) dialog->Destroy();
        Flush();
    }

    std::string WriteUserSet(const std::string& name, char version, char revision) {
        CQuorra set = UserSetWithDevices();
        const std::string path = dir.Path() + "/" + name;
        StoreSet(set, path, version, revision);
        return path;
    }
    // The path is queued in prompts.paths as the file the chooser returns, then OnFileLoad is
    // called directly instead of through the menu.
    void Load(const std::string& path) {
        prompts.paths.push_back(wxString::FromUTF8(path));
        dialog->OnFileLoad();
    }
    // Sends the menu event through the window's own handlers, as a menu pick would, then flushes
    // before the test goes on.
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        dialog->ProcessWindowEvent(event);
        Flush();
    }
    // Row 0 holds the column titles, so the loop starts at row 1: with three devices GetRows is 4
    // and three texts come back, one per device.
    std::vector<wxString> Column(int col) const {
        std::vector<wxString> texts;
        for (long r = 1; r < dialog->Grid().GetRows(); ++r)
            texts.push_back(dialog->Grid().GetTextMatrix(r, col));
        return texts;
    }
    wxString Status() const { return dialog->StatusLine()->GetValue(); }
    wxString LastMessage() const {
        return prompts.messages.empty() ? wxString() : prompts.messages.back().text;
    }
    // Rows count from 1 because row 0 is the title row; column 1, the device names, is the
    // default.
    void SelectRow(long row, int col = 1) {
        dialog->Grid().SetRow(row);
        dialog->Grid().SetCol(col);
    }

    TempDir dir;
    ScriptedPrompts prompts;
    CSundrelDlg* dialog = nullptr;
};

TEST_F(SundrelWindow, StartsWithNothingLoaded) {
    EXPECT_EQ(dialog->GetTitle(), "S-Parameters");
    EXPECT_EQ(Status(), kNothingLoaded);
    // Only the title row is shown while nothing is loaded.
    EXPECT_EQ(dialog->Grid().GetRows(), 1);
    EXPECT_EQ(dialog->Grid().GetTextMatrix(0, 2), "Default Dev.");
    EXPECT_FALSE(dialog->StatusLine()->IsEnabled());
    // With nothing loaded, Delete reports kNoDevice as a message rather than asking a question.
    Command(ID_DEVICE_DELETE);
    EXPECT_EQ(LastMessage(), kNoDevice);
}

// The window's own icon in both sizes, the grid's headers in its monospace
// font, and message boxes captioned with the program's name as users know it.
TEST_F(SundrelWindow, IconHeaderFontAndCaption) {
    const wxIconBundle icons = dialog->GetIcons();
    ASSERT_EQ(icons.GetIconCount(), 2u);
    for (int side : {16, 32}) {
        const wxIcon icon = icons.GetIconOfExactSize(wxSize(side, side));
        ASSERT_TRUE(icon.IsOk()) << side;
        const wxImage image = wxBitmap(icon).ConvertToImage();
        // An icon counts as drawn when a pixel on its middle row or on its diagonal differs from
        // the top-left corner; a single flat colour fails.
        bool drawn = false;  // more than one colour
        for (int x = 1; x < side && !drawn; ++x)
            drawn =
                image.GetRed(x, side / 2) != image.GetRed(0, 0) || image.GetBlue(x, x) != image.GetBlue(0, 0);
        EXPECT_TRUE(drawn) << side;
    }
    const CEditFlexGrid& grid = dialog->Grid();
    EXPECT_TRUE(grid.GetDefaultCellFont().IsFixedWidth());
    EXPECT_EQ(grid.GetLabelFont().GetFaceName(), grid.GetDefaultCellFont().GetFaceName());
    EXPECT_EQ(grid.GetLabelFont().GetPointSize(), grid.GetDefaultCellFont().GetPointSize());
    EXPECT_EQ(grid.GetLabelFont().GetWeight(), grid.GetDefaultCellFont().GetWeight());

    Command(ID_DEVICE_DELETE);
    ASSERT_EQ(LastMessage(), kNoDevice);
    EXPECT_EQ(prompts.messages.back().caption, "Sundrel");
}

TEST_F(SundrelWindow, LoadShowsTheDevicesAndTheScreenshotIsTaken) {
    Load(WriteUserSet("user.cal", '3', '1'));
    EXPECT_EQ(dialog->GetTitle(), "user.cal");
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Column(0), (std::vector<wxString>{"1001", "1002", "1003"}));
    EXPECT_EQ(Column(1), (std::vector<wxString>{"dev A", "dev B", "dev C"}));
    // GetPicture uses text rows: row 2 is dev B, which holds the default radio in column 2, and
    // column 3 of dev A shows an unchecked flag.
    EXPECT_EQ(dialog->Grid().Model().GetPicture(2, 2), CellPicture::RadioOn);
    EXPECT_EQ(dialog->Grid().Model().GetPicture(1, 3), CellPicture::Unchecked);
    EXPECT_TRUE(dialog->FlagBox(2)->IsEnabled());
    EXPECT_TRUE(dialog->FlagBox(3)->IsEnabled());  // a user data set of version 3

    // The picture is taken once the grid has been painted with the loaded data set.
    bool gridPainted = false;
    // Skip lets the grid still paint itself after the handler notes the paint.
    dialog->Grid().GetGridWindow()->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        gridPainted = true;
        event.Skip();
    });
    dialog->Raise();
    dialog->Refresh();
    ASSERT_TRUE(PumpUntil([&] { return gridPainted; }));
    EXPECT_FALSE(windowtest::SaveScreenshot(*dialog, "sundrel_main_window").empty());
}

TEST_F(SundrelWindow, AppendInsertDeleteAndMove) {
    Load(WriteUserSet("user.cal", '3', '0'));
    Command(ID_DEVICE_APPEND);
    EXPECT_EQ(Column(1), (std::vector<wxString>{"dev A", "dev B", "dev C", "new_device"}));
    EXPECT_EQ(Status(), kModified);

    SelectRow(2);  // before dev B, by the Insert key
    // Insert on row 2 puts a new device before dev B, so dev B and its default mark move to row 3.
    dialog->Grid().KeyDown(kKeyInsert, 0);
    Flush();
    EXPECT_EQ(Column(1), (std::vector<wxString>{"dev A", "new_device", "dev B", "dev C", "new_device"}));
    EXPECT_EQ(dialog->Grid().Model().GetPicture(3, 2), CellPicture::RadioOn);  // dev B stays the default

    SelectRow(1);
    // With No as the answer, the delete question is asked and all five rows stay.
    prompts.answerYes = false;
    Command(ID_DEVICE_DELETE);
    EXPECT_EQ(prompts.questions.back(), kDeleteQuestion);
    EXPECT_EQ(Column(1).size(), 5u);
    prompts.answerYes = true;
    // The Delete key takes the same path as the menu command; answered Yes, it removes dev A in
    // row 1.
    dialog->Grid().KeyDown(kKeyDelete, 0);
    Flush();
    EXPECT_EQ(Column(1), (std::vector<wxString>{"new_device", "dev B", "dev C", "new_device"}));

    SelectRow(3);  // dev C moves up past the default device
    Command(ID_DEVICE_MOVE_UP);
    EXPECT_EQ(Column(1), (std::vector<wxString>{"new_device", "dev C", "dev B", "new_device"}));
    // The selection follows the moved device to row 2, and the default mark stays with dev B, now
    // in row 3.
    EXPECT_EQ(dialog->Grid().GetRow(), 2);
    EXPECT_EQ(dialog->Grid().Model().GetPicture(3, 2), CellPicture::RadioOn);
    // Row 4 is the last device and row 1 the first, so each of these moves is refused with a
    // message.
    SelectRow(4);
    Command(ID_DEVICE_MOVE_DOWN);
    EXPECT_EQ(LastMessage(), kAlreadyAtEnd);
    SelectRow(1);
    Command(ID_DEVICE_MOVE_UP);
    EXPECT_EQ(LastMessage(), kAlreadyOnTop);

    dialog->SetFocusProbe([] { return false; });
    Command(ID_DEVICE_MOVE_DOWN);
    EXPECT_EQ(LastMessage(), kNoDeviceSelected);
}

TEST_F(SundrelWindow, DefaultDeviceWriteProtectionAndFlags) {
    Load(WriteUserSet("user.cal", '3', '0'));
    // DoubleClick counts rows from 0, so (2, 2) is text row 3, device index 2, and the data set
    // stores that index as its default device.
    dialog->Grid().DoubleClick(2, 2);  // device 3
    Flush();
    EXPECT_EQ(dialog->Session().DataSet().GetSParaDefaultDevice(), 2);
    EXPECT_EQ(dialog->Grid().Model().GetPicture(3, 2), CellPicture::RadioOn);
    EXPECT_EQ(dialog->Grid().Model().GetPicture(2, 2), CellPicture::RadioOff);
    // Double-clicking the default again clears it: the data set reports -1 and no radio is on.
    dialog->Grid().DoubleClick(2, 2);  // again: a user data set has none then
    Flush();
    EXPECT_EQ(dialog->Session().DataSet().GetSParaDefaultDevice(), -1);
    EXPECT_EQ(dialog->Grid().Model().GetPicture(3, 2), CellPicture::RadioOff);

    // Column 3 toggles write protection; a protected device cannot be deleted, and all three rows
    // stay.
    dialog->Grid().DoubleClick(0, 3);
    Flush();
    EXPECT_EQ(dialog->Grid().Model().GetPicture(1, 3), CellPicture::Checked);
    EXPECT_TRUE(dialog->Session().IsWriteProtected(0));
    SelectRow(1);
    Command(ID_DEVICE_DELETE);
    EXPECT_EQ(LastMessage(), kWriteProtected);
    EXPECT_EQ(Column(1).size(), 3u);

    // wxCheckBox::SetValue sends no event, so the test sends the wxEVT_CHECKBOX that a user's
    // click would produce.
    dialog->FlagBox(0)->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, IDC_CHECK_ACTIVE_AFTER_RESET);
    click.SetEventObject(dialog->FlagBox(0));
    dialog->FlagBox(0)->ProcessWindowEvent(click);
    EXPECT_EQ(dialog->Session().DataSet().GetSParaCorrDef(), CQuorra::sParaCorr_activeAfterReset);
    EXPECT_EQ(Status(), kModified);
}

TEST_F(SundrelWindow, ExportThenImport) {
    Load(WriteUserSet("user.cal", '3', '0'));
    const std::string xml = dir.Path() + "/devices \xC3\xA4.xml";  // a name outside ISO-8859-1 works too
    prompts.paths.push_back(wxString::FromUTF8(xml));
    Command(ID_FILE_EXPORT_XML);
    // u8path reads the bytes of the name as UTF-8, matching the FromUTF8 used for the chooser's
    // answer.
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::u8path(xml)));
    SelectRow(1);
    Command(ID_DEVICE_DELETE);
    ASSERT_EQ(Column(1).size(), 2u);
    prompts.paths.push_back(wxString::FromUTF8(xml));
    Command(ID_FILE_IMPORT_XML);
    EXPECT_EQ(Column(1), (std::vector<wxString>{"dev A", "dev B", "dev C"}));
    EXPECT_EQ(dialog->Session().GetVersion(), '3');
    EXPECT_TRUE(prompts.messages.empty()) << LastMessage();
}

TEST_F(SundrelWindow, SaveKeepsTheLoadedVersion) {
    Load(WriteUserSet("user.cal", '3', '1'));
    Command(ID_DEVICE_APPEND);
    const std::string out = dir.Path() + "/saved.cal";
    prompts.paths.push_back(wxString::FromUTF8(out));
    Command(ID_FILE_SAVE);
    EXPECT_EQ(dialog->GetTitle(), wxString::FromUTF8(out));
    CQuorra back;
    // UTF-8 support is enabled before the file is read back; LoadQorFromFile2 returns the stored
    // version and revision, and equal Visualize texts show that the saved contents match.
    back.EnableUtf8Support(true);
    EXPECT_EQ(CQuorraUtil::LoadQorFromFile2(back, out.c_str()), std::make_tuple('3', '1'));
    EXPECT_EQ(back.Visualize(), dialog->Session().DataSet().Visualize());
}

// File > Exit asks while changes are unsaved, also after a save that
// failed, and No keeps the window; after a save it ends at once, though the
// status line still says the data set was modified.
TEST_F(SundrelWindow, ExitAsksOnlyWhileChangesAreUnsaved) {
    Load(WriteUserSet("user.cal", '3', '1'));
    Command(ID_DEVICE_APPEND);
    // The folder does not exist, so this save fails and leaves one message, and the changes stay
    // unsaved.
    prompts.paths.push_back(wxString::FromUTF8(dir.Path() + "/no folder/saved.cal"));
    Command(ID_FILE_SAVE);
    ASSERT_EQ(prompts.messages.size(), 1u);
    prompts.answerYes = false;
    Command(ID_FILE_EXIT);
    EXPECT_EQ(prompts.questions, std::vector<wxString>{kDiscardQuestion});
    ASSERT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsBeingDeleted());
    EXPECT_EQ(Column(1).size(), 4u);
    // The options file is not written while the window stays open.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/Sundrel.cfg"));

    prompts.paths.push_back(wxString::FromUTF8(dir.Path() + "/saved.cal"));
    Command(ID_FILE_SAVE);
    EXPECT_EQ(Status(), kModified);
    Command(ID_FILE_EXIT);
    EXPECT_EQ(prompts.questions.size(), 1u);
    // TearDown must not destroy it again.
    dialog = nullptr;  // it destroys itself
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Sundrel.cfg"));
}

TEST_F(SundrelWindow, FailedLoadLeavesEverythingAsItWas) {
    Load(WriteUserSet("user.cal", '3', '1'));
    Command(ID_DEVICE_APPEND);
    // 400 bytes of 'z' are not a data set, and the file name holds non-ASCII characters in UTF-8.
    const std::string broken = dir.WriteFile("br\xC3\xB6ken.cal", std::string(400, 'z'));
    Load(broken);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, AppName());
    // The message begins with the file's path in quotes, followed by a colon.
    EXPECT_TRUE(prompts.messages[0].text.StartsWith("\"" + wxString::FromUTF8(broken) + "\": "));
    EXPECT_EQ(dialog->GetTitle(), "user.cal");
    EXPECT_EQ(Status(), kModified);
    EXPECT_EQ(Column(1).size(), 4u);
    EXPECT_EQ(dialog->Session().GetRevision(), '1');

    // A file that does not exist, given as a dropped file, produces a message captioned "Error"
    // and leaves the four rows.
    dialog->LoadDroppedFile(wxString::FromUTF8(dir.Path() + "/missing.cal"));
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].caption, "Error");
    EXPECT_EQ(Column(1).size(), 4u);
}

TEST_F(SundrelWindow, MissingIdentityIsAskedAfterLoad) {
    CQuorra set = FactorySet();
    set.SetSerialNumber("");
    const std::string path = dir.Path() + "/factory.cal";
    StoreSet(set, path, '3', '0');
    // The empty serial number makes the load ask for the identity: the callback checks which edits
    // are open, types a serial number and answers OK, so the dialog copies it back.
    prompts.onModal = [](wxDialog& dialog) {
        auto& ids = dynamic_cast<CSensorIdDialog&>(dialog);
        EXPECT_FALSE(ids.Edit(0)->IsEnabled());
        EXPECT_TRUE(ids.Edit(3)->IsEnabled());
        EXPECT_EQ(ids.Edit(4)->GetValue(), "");
        ids.Edit(3)->ChangeValue("4711");
        return wxID_OK;
    };
    Load(path);
    EXPECT_EQ(dialog->Session().DataSet().GetSerialNumber(), "4711");
    EXPECT_EQ(dialog->Session().DataSet().GetSensorName(), "PS-Z51");
}

TEST_F(SundrelWindow, OptionsDialogsAndExitWriteTheOptions) {
    prompts.onModal = [](wxDialog& dialog) {
        if (auto* remote = dynamic_cast<CRemoteDialog*>(&dialog)) {
            EXPECT_EQ(remote->TimeoutEdit()->GetValue(), "1000");
            // The emptied timeout falls back to 1000, which the options file then keeps.
            remote->TimeoutEdit()->ChangeValue("");
            remote->CalDataTimeoutEdit()->ChangeValue("2500");
        } else if (auto* user = dynamic_cast<CCalInfoDialog*>(&dialog)) {
            user->LabEdit()->ChangeValue(wxString::FromUTF8("Lab M\xC3\xBCnchen"));
        }
        return wxID_OK;
    };
    Command(ID_OPTIONS_REMOTE);
    Command(ID_OPTIONS_USER_DATA);
    Command(ID_SENSOR_ALWAYS_FACTORY);
    EXPECT_TRUE(dialog->Menus()->IsChecked(ID_SENSOR_ALWAYS_FACTORY));
    Command(ID_FILE_EXIT);
    dialog = nullptr;  // it destroys itself
    SundrelOptions read;
    ReadOptions(read, dir.Path() + "/Sundrel.cfg");
    EXPECT_EQ(read.timeout, 1000);
    EXPECT_EQ(read.calDataTimeout, 2500);
    EXPECT_EQ(read.calLab, "Lab M\xC3\xBCnchen");
    EXPECT_EQ(read.calEng, "user");
    EXPECT_TRUE(read.alwaysUseFactoryDataSet);
}

TEST_F(SundrelWindow, ShowCalDataShowsTheReport) {
    Load(WriteUserSet("user.cal", '3', '0'));
    wxString shown;
    prompts.onModal = [&](wxDialog& dialog) {
        shown = dynamic_cast<CVisualizeDialog&>(dialog).TextEdit()->GetValue();
        return wxID_CANCEL;
    };
    Command(ID_OPTIONS_SHOW_CAL_DATA);
    EXPECT_EQ(shown, wxString::FromUTF8(dialog->Session().DataSet().Visualize()));
    EXPECT_TRUE(shown.Contains("dev B"));
}

TEST_F(SundrelWindow, NumberDialogsFallBackOnEmptyEdits) {
    // These dialogs are used here without the prompts: OnReset restores 1000 and 60000, a typed
    // "0" is kept as 0, an empty cal. data timeout falls back to 60000, and an empty number of
    // points gives 0.
    CRemoteDialog remote(dialog);
    remote.SetTimeout(5);
    remote.SetCalDataTimeout(0);
    remote.InitDialog();
    remote.OnReset();
    EXPECT_EQ(remote.TimeoutEdit()->GetValue(), "1000");
    EXPECT_EQ(remote.CalDataTimeoutEdit()->GetValue(), "60000");
    remote.TimeoutEdit()->ChangeValue("0");
    remote.CalDataTimeoutEdit()->ChangeValue("");
    remote.TransferDataFromWindow();
    EXPECT_EQ(remote.GetTimeout(), 0);
    EXPECT_EQ(remote.GetCalDataTimeout(), 60000);

    CSetnumberDialog points(dialog);
    points.SetNumber(12);
    points.InitDialog();
    EXPECT_EQ(points.NumberEdit()->GetValue(), "12");
    points.NumberEdit()->ChangeValue("");
    points.TransferDataFromWindow();
    EXPECT_EQ(points.GetNumber(), 0);
}

}  // namespace
