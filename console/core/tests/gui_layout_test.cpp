/*
 * Builds real wx windows for the console's own controls and checks what a user would see. It
 * covers the hex view's text and its layout on resize and from a stored placement, the history
 * combo's list order, and the sensor chooser's rows over a simulated USB bus, including a USB
 * stack that fails to start. It also checks font face mapping and scaling, the owner-drawn button
 * and menu flags, and what a text field draws into a bitmap. Each test makes its own windows on
 * the WindowTest fixture and destroys or closes them itself. Settings go to the fixture's settings
 * folder through IniWriteInt, and logged messages are checked with messages.Saw.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>

#include "CBinaryView.h"
#include "CSelectUsbDevice.h"
#include "CUsbLayer.h"
#include "CUserButton.h"
#include "CUserCDCText.h"
#include "CUserCombo.h"
#include "CUserMenu.h"
#include "CWinFont.h"
#include "DialogTemplate.h"
#include "SectionNumbers.h"
#include "support/WindowTest.h"
#include "simsensor/SimUsbBus.h"
#include "ui_test_support.h"
#include "usbio/UsbBackend.h"

namespace {

// Adds only a final event pump to the settings-folder fixture, so windows that a test Destroy()ed
// are really gone before the folder is torn down; wx deletes top-level windows only when events
// are next handled.
class WindowTest : public uitest::SettingsFolder {
protected:
    void TearDown() override {
        windowtest::Pump(30);
        SettingsFolder::TearDown();
    }
};

// The text control may turn CR LF into LF.
std::string EditText(CBinaryView& view) {
    // The edit field is looked up by its id under the view's dialog and cast to wxTextCtrl; the
    // cast holds only while that id names a text control.
    std::string text = static_cast<wxTextCtrl*>(view.GetWindow()->FindWindow(CBinaryView::IDC_EDIT))
                           ->GetValue()
                           .utf8_string();
    // With every '\r' removed, the expected strings stay the same whichever line ending the
    // control keeps.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Ten bytes at the default 16 per line: 0x00 and 0xFF show as '.' in the text column, and each of
// the six missing bytes shows as " ." in the hex column and '.' in the text column.
TEST_F(WindowTest, HexViewShowsTheDumpAndLaysItOutAgainForANewLineLength) {
    CBinaryView view;
    ASSERT_TRUE(view.Create(nullptr));
    view.SetTitle("Binary view");
    const unsigned char bytes[] = {'H', 'e', 'x', 0x00, 0xFF, 'v', 'i', 'e', 'w', '!'};
    view.Show(bytes, sizeof bytes);
    windowtest::Pump(50);
    EXPECT_EQ(view.GetWindow()->GetTitle(), "Binary view");
    EXPECT_EQ(EditText(view), "48 65 78 00 FF 76 69 65 77 21  .  .  .  .  .  .   |   Hex..view!......");

    auto* field = static_cast<wxTextCtrl*>(view.GetWindow()->FindWindow(CBinaryView::IDC_LINELENGTH));
    EXPECT_EQ(field->GetValue(), "16");
    // ChangeValue sends no text event, so the dump is laid out again only when the button click
    // below is processed.
    field->ChangeValue("8");
    wxCommandEvent click(wxEVT_BUTTON, CBinaryView::IDC_LINELENGTH_BUTTON);
    view.GetWindow()->ProcessWindowEvent(click);
    windowtest::Pump(50);
    // At 8 per line the first line ends with 'e' at byte 7, and "w!" plus six placeholders fill
    // the second line.
    EXPECT_EQ(EditText(view),
              "48 65 78 00 FF 76 69 65   |   Hex..vie\n"
              "77 21  .  .  .  .  .  .   |   w!......");
    view.GetWindow()->Move(700, 700);
    view.GetWindow()->Raise();
    view.GetWindow()->Refresh();
    windowtest::Pump(300);
    EXPECT_FALSE(windowtest::SaveScreenshot(*view.GetWindow(), "hexview").empty());
    view.Close();
    windowtest::Pump(50);
    EXPECT_FALSE(view.HasWindow());
}

TEST_F(WindowTest, ADialogDraggedBelowItsTemplateSnapsBackAndAnchorsFollowGrowth) {
    CBinaryView view;
    ASSERT_TRUE(view.Create(nullptr));
    windowtest::Pump(100);
    wxDialog* window = view.GetWindow();
    const wxSize templateSize = TemplateClientSize(window, 296, 129);
    EXPECT_EQ(window->GetClientSize(), templateSize);

    // Shrinking by 60 x 40 below the template's client size: after pumping, the size is back at
    // the template's.
    window->SetClientSize(templateSize - wxSize(60, 40));
    windowtest::Pump(150);
    EXPECT_EQ(window->GetClientSize(), templateSize);

    const wxRect ok = window->FindWindow(1)->GetRect();
    const wxRect cancel = window->FindWindow(2)->GetRect();
    const wxRect edit = window->FindWindow(CBinaryView::IDC_EDIT)->GetRect();
    // Growing by 40 x 10 moves OK (id 1) down only, moves Cancel (id 2) right and down, and grows
    // the edit field by the full amount.
    window->SetClientSize(templateSize + wxSize(40, 10));
    windowtest::Pump(150);
    EXPECT_EQ(window->FindWindow(1)->GetRect(), wxRect(ok.GetPosition() + wxPoint(0, 10), ok.GetSize()));
    EXPECT_EQ(window->FindWindow(2)->GetRect(),
              wxRect(cancel.GetPosition() + wxPoint(40, 10), cancel.GetSize()));
    EXPECT_EQ(window->FindWindow(CBinaryView::IDC_EDIT)->GetSize(), edit.GetSize() + wxSize(40, 10));
    view.Close();
}

TEST_F(WindowTest, StoredPlacementIsUsedUnlessItIsSmallerThanTheTemplate) {
    wxSize templateWindow;
    {
        // With nothing stored yet, this probe gives the window size that the template alone
        // yields.
        CBinaryView probe;
        probe.Create(nullptr);
        windowtest::Pump(50);
        templateWindow = probe.GetWindow()->GetSize();
        probe.Close();
    }
    const struct {
        wxRect stored;
        wxSize expected;
    } cases[] = {
        {wxRect(40, 50, 60, 50), templateWindow},
        {wxRect(40, 50, templateWindow.x + 100, templateWindow.y + 80), templateWindow + wxSize(100, 80)},
    };
    for (const auto& c : cases) {
        // The placement is stored as edges, so right is left plus width: for the first case 40,
        // 50, 100, 100. That case is smaller than the template and gives way to it; the second is
        // 100 x 80 larger and is kept.
        const std::string s = "Resize00001";
        IniWriteInt(s.c_str(), "PosLeft", c.stored.GetLeft());
        IniWriteInt(s.c_str(), "PosTop", c.stored.GetTop());
        IniWriteInt(s.c_str(), "PosRight", c.stored.GetLeft() + c.stored.GetWidth());
        IniWriteInt(s.c_str(), "PosBottom", c.stored.GetTop() + c.stored.GetHeight());
        CBinaryView view;
        CArchive load(CArchive::kLoad);
        ResetSectionNumbers();
        view.Serialize(load);
        view.Create(nullptr);
        windowtest::Pump(150);
        EXPECT_EQ(view.GetWindow()->GetSize(), c.expected);
        view.Close();
        windowtest::Pump(30);
    }
}

TEST_F(WindowTest, HistoryComboKeepsTheControlsListNewestFirst) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "combo");
    new wxComboBox(frame, 1500);
    frame->Show();
    std::string target = "first.cmd";
    CUserCombo combo;
    combo.SetDialog(frame);
    ASSERT_TRUE(combo.AttachCtrl(1500));
    combo.Init(&target, frame);
    combo.Update();
    // Two rows remain after adding "FIRST.CMD", so it replaced "first.cmd" as one entry regardless
    // of case and moved to the top, and the target takes the newest text.
    combo.Update("second.cmd");
    combo.Update("FIRST.CMD");
    wxComboBox* control = combo.GetCtrl();
    ASSERT_EQ(control->GetCount(), 2u);
    EXPECT_EQ(control->GetString(0), "FIRST.CMD");
    EXPECT_EQ(control->GetString(1), "second.cmd");
    EXPECT_EQ(target, "FIRST.CMD");

    int index = -1;
    // With no row selected, GetSelIndex fails and logs the message checked below.
    EXPECT_FALSE(combo.GetSelIndex(index));
    EXPECT_TRUE(messages.Saw("nothing selected !"));
    control->SetSelection(1);
    // TakeSelection copies the selected row, "second.cmd", into the target.
    combo.TakeSelection();
    EXPECT_EQ(target, "second.cmd");
    frame->Destroy();
}

TEST_F(WindowTest, ChooserListsTheSensorsAndTakesTheChosenOne) {
    auto bus = std::make_shared<SimUsbBus>();
    SimIdentity second;
    second.serial = "100002";
    bus->AddSensor();
    bus->AddSensor(second);
    SetUsbBackend(bus);
    {
        CUsbLayer link;
        link.Scan(false);
        CSelectUsbDevice chooser(nullptr);
        chooser.SetLayer(&link);
        const std::vector<std::string> rows = CSelectUsbDevice::DeviceRows(link);
        ASSERT_EQ(rows.size(), 2u);
        // Each row shows "Dev#" with the index, then the serial and the sensor's names; the two
        // rows differ only in index and serial.
        EXPECT_EQ(rows[0], "Dev#0 100001 ZUL 6G Power Sensor Velto&Marrune");
        EXPECT_EQ(rows[1], "Dev#1 100002 ZUL 6G Power Sensor Velto&Marrune");

        for (const std::string& row : rows) chooser.GetList()->Append(row);
        // OK with no row selected is answered by the logged message.
        chooser.OnOK();
        EXPECT_TRUE(messages.Saw("No item selected !"));
        chooser.GetList()->SetSelection(1);
        chooser.OnOK();
        EXPECT_EQ(link.GetCurrentDeviceNumber(), 1);
    }
    SetUsbBackend(nullptr);
    CUsbLayer none;
    // With no backend, a link that never scanned yields the single row "No device found !".
    EXPECT_EQ(CSelectUsbDevice::DeviceRows(none), (std::vector<std::string>{"No device found !"}));
    // Without a USB stack the chooser names the cause.
    SetUsbStackStarter([](UsbStatus& status) -> std::shared_ptr<IUsbBackend> {
        status = USBIO_ERR_ACCESS_DENIED;
        return nullptr;
    });
    SetUsbBackend(nullptr);
    none.Scan(false);
    // The starter stays installed until reset, so it is cleared before later tests scan.
    SetUsbStackStarter(nullptr);
    EXPECT_EQ(CSelectUsbDevice::DeviceRows(none),
              (std::vector<std::string>{"No device found !", "libusb could not be started: " +
                                                                 UsbStatusText(USBIO_ERR_ACCESS_DENIED)}));
    SetUsbBackend(nullptr);
}

}  // namespace

namespace {

TEST_F(WindowTest, TemplateFacesBecomeInstalledFonts) {
    // The set-up installs the metric-compatible faces.
    EXPECT_EQ(InstalledFaceFor("Courier New"), "Liberation Mono");
    EXPECT_EQ(InstalledFaceFor("Arial"), "Liberation Sans");
    EXPECT_EQ(InstalledFaceFor("MS Sans Serif"), "Liberation Sans");

    auto* frame = new wxFrame(nullptr, wxID_ANY, "font");
    auto* edit = new wxTextCtrl(frame, 2001);
    CWinFont font;
    font.Init(nullptr, nullptr);
    font.SetWindow(edit, frame);
    font.SetPointSize(10);
    ASSERT_TRUE(font.UpdateFont());
    // A height of -14 is 10 points as 1000 / 72 = 13.9 rounded up. Scaling from 200 x 100 to 300 x
    // 150 is a factor of 1.5, which gives -21.
    EXPECT_EQ(font.GetLogFont().lfHeight, -14);
    EXPECT_EQ(edit->GetFont().GetFaceName(), "Liberation Mono");
    // After Init with null arguments the font brings red text on a pale yellow background, and
    // UpdateFont applies both to the window.
    EXPECT_EQ(edit->GetForegroundColour(), wxColour(255, 0, 0));
    EXPECT_EQ(edit->GetBackgroundColour(), wxColour(255, 255, 225));
    font.SetRefSize(200, 100);
    font.ScaleFont(300, 150);
    EXPECT_EQ(font.GetLogFont().lfHeight, -21);
    frame->Destroy();
}

}  // namespace

namespace {

TEST_F(WindowTest, OwnerDrawnButtonTakesTheTemplateButtonsPlaceAndState) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "buttons");
    auto* panel = new wxPanel(frame);
    auto* original = new wxButton(panel, 1300, "Z%%ero", wxPoint(10, 10), wxSize(64, 35));
    const wxRect rect = original->GetRect();
    frame->Show();
    windowtest::Pump(50);
    int clicks = 0;
    frame->Bind(
        wxEVT_BUTTON, [&](wxCommandEvent&) { ++clicks; }, 1300);

    CUserButton button;
    // Init puts its own window in place of the wxButton with id 1300: the same id, the same rect
    // and the caption taken from it.
    ASSERT_TRUE(button.Init(panel, nullptr, 1300, nullptr));
    wxWindow* window = frame->FindWindow(1300);
    ASSERT_EQ(window, button.GetWindow());
    EXPECT_EQ(window->GetRect(), rect);
    EXPECT_EQ(button.Caption().GetCaption(), "Z%%ero");
    // CaptionText turns the doubled "%%" of the stored caption into a single "%".
    EXPECT_EQ(CaptionText(button.Caption().GetCaption()), "Z%ero");

    button.SetLatched(true);
    window->Update();
    windowtest::Pump(50);
    // Latched sets bit 0 to kButtonDown; disabled gives exactly kButtonDisabled, with no other
    // bits set.
    EXPECT_EQ(button.GetState() & 1, kButtonDown);
    window->Disable();
    window->Refresh();
    window->Update();
    windowtest::Pump(50);
    EXPECT_EQ(button.GetState(), kButtonDisabled);

    window->Enable();
    // Space on the focused button counts as one click: one wxEVT_BUTTON with id 1300 reaches the
    // frame's handler.
    wxKeyEvent space(wxEVT_KEY_DOWN);
    space.m_keyCode = WXK_SPACE;
    window->GetEventHandler()->ProcessEvent(space);
    EXPECT_EQ(clicks, 1);
    button.Release();
    frame->Destroy();
}

}  // namespace

namespace {

TEST_F(WindowTest, MenuRadioGroupAndCheckMarksFollowTheirFlags) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "menu");
    // Menu commands numbered from 0x8000 on are held under their toolkit
    // ids; small ids stay as they are.
    const unsigned w = 32801, dBm = 32802, dB = 32803;
    // By the values here, commands 32801, 32802 and 32803 are held as items 20033, 20034 and
    // 20035, while 404 keeps its id.
    auto* units = new wxMenu;
    units->AppendCheckItem(20033, "W");
    units->AppendCheckItem(20034, "dBm");
    units->AppendCheckItem(20035, "dB");
    units->AppendCheckItem(404, "Log");
    auto* bar = new wxMenuBar;
    bar->Append(units, "Units");
    frame->SetMenuBar(bar);

    CUserMenu menu;
    ASSERT_TRUE(menu.AttachToDialog(frame));
    for (unsigned id : {w, dBm, dB}) menu.AddRadioItem(id);
    menu.CheckRadioItem(w);
    EXPECT_TRUE(bar->IsChecked(20033));
    // Checking one radio item clears the others in its group.
    menu.CheckRadioItem(dB);
    EXPECT_FALSE(bar->IsChecked(20033));
    EXPECT_FALSE(bar->IsChecked(20034));
    EXPECT_TRUE(bar->IsChecked(20035));

    bool logging = true;
    menu.AddCheckItem(404, &logging);
    menu.UpdateCheckItems();
    EXPECT_TRUE(bar->IsChecked(404));
    // SetAllFlags writes the bound bool at once; the menu's check mark follows only on the next
    // UpdateCheckItems.
    menu.SetAllFlags(false);
    EXPECT_FALSE(logging);
    menu.UpdateCheckItems();
    EXPECT_FALSE(bar->IsChecked(404));

    CUserMenu none;
    auto* bare = new wxFrame(nullptr, wxID_ANY, "no menu");
    // A frame with no menu bar cannot be attached to.
    EXPECT_FALSE(none.AttachToDialog(bare));
    bare->Destroy();
    frame->Destroy();
}

}  // namespace

namespace {

bool IsWhite(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) == 255 && image.GetGreen(x, y) == 255 && image.GetBlue(x, y) == 255;
}

// What a drawing call left in a white 200 x 60 picture.
template <typename Draw>
wxImage DrawnPicture(Draw draw) {
    // The field is drawn in black in the rect 10..110 x 10..40 of a white 200 x 60 bitmap. The DC
    // is closed before the conversion, so the image holds every drawn pixel.
    wxBitmap bitmap(200, 60);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        CUserCDCText field;
        field.Init(nullptr, nullptr);
        field.SetFontColor(0);
        field.SetRect({10, 10, 110, 40});
        field.SetDC(&dc);
        draw(field);
    }
    return bitmap.ConvertToImage();
}

TEST_F(WindowTest, DrawnTextAndLevelBarStayInsideTheirField) {
    // Every non-white pixel must lie inside the field, and at least one must be inked.
    const wxImage text = DrawnPicture([](CUserCDCText& f) { f.SetText("D%%"); });
    int inked = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool inside = x >= 10 && x < 110 && y >= 10 && y < 40;
            if (!IsWhite(text, x, y)) {
                EXPECT_TRUE(inside) << x << "," << y;
                ++inked;
            }
        }
    EXPECT_GT(inked, 0);

    // Field 10..110 x 10..40: line from 15 to 105 at y 25, ticks 3 pixels down.
    const wxImage bar = DrawnPicture([](CUserCDCText& f) { f.DrawBar(50, 10, 3); });
    // 60 is the middle of the line from 15 to 105.
    EXPECT_FALSE(IsWhite(bar, 60, 25));
    EXPECT_FALSE(IsWhite(bar, 15, 27));
    EXPECT_FALSE(IsWhite(bar, 105, 27));
    EXPECT_FALSE(IsWhite(bar, 60, 20));  // inside the marker
    EXPECT_TRUE(IsWhite(bar, 30, 27));   // between ticks
    EXPECT_TRUE(IsWhite(bar, 60, 35));

    // With 0 as the second argument, nothing is drawn along the line's row.
    const wxImage none = DrawnPicture([](CUserCDCText& f) { f.DrawBar(50, 0, 3); });
    for (int x = 0; x < 200; ++x) EXPECT_TRUE(IsWhite(none, x, 25));
}

TEST_F(WindowTest, DrawnTextSelectsItsFontIntoTheTargetAndGivesTheOldOneBack) {
    wxBitmap bitmap(50, 20);
    wxMemoryDC dc(bitmap);
    // A 30-pixel-high font that the field's own font cannot equal, so a later equality shows whose
    // font the DC holds.
    const wxFont before(wxFontInfo(wxSize(0, 30)));
    dc.SetFont(before);
    CUserCDCText field;
    field.Init(nullptr, nullptr);  // Courier New, 10 points
    field.UpdateFont();
    field.SetDC(&dc);
    // SetDC selects the field's font into the DC straight away.
    EXPECT_TRUE(dc.GetFont() == field.GetFont());
    const wxFont tenPoints = dc.GetFont();

    // 20 points: 2000 / 72 = 27.8, a height of -28; the target gets it.
    field.SetPointSize(20);
    EXPECT_EQ(field.GetLogFont().lfHeight, -28);
    // Changing the point size re-selects the new font into the DC that is already set.
    EXPECT_TRUE(dc.GetFont() == field.GetFont());
    EXPECT_FALSE(dc.GetFont() == tenPoints);
    EXPECT_FALSE(dc.GetFont() == before);

    field.SetFontColor(RGB(0, 0, 255));
    // SelectFont also sets the DC's text colour; RestoreFont gives back the font the DC had before
    // SetDC.
    field.SelectFont();
    EXPECT_EQ(dc.GetTextForeground(), wxColour(0, 0, 255));
    field.RestoreFont();
    EXPECT_TRUE(dc.GetFont() == before);
}

}  // namespace
