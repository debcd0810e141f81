// The sensor chooser as the link shows it: modal, over two simulated
// sensors. Its rows fit, OK takes the chosen sensor, Cancel and Escape
// change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/listbox.h>

#include "CSelectUsbDevice.h"
#include "CUsbLayer.h"
#include "support/WindowTest.h"
#include "simsensor/SimUsbBus.h"
#include "ui_test_support.h"

namespace {

// Each test starts with two simulated sensors, the second with serial "100002". The link has
// scanned both, and sensor 0 is the current one.
class ChooserTest : public uitest::SettingsFolder {
protected:
    void SetUp() override {
        SettingsFolder::SetUp();
        SimIdentity second;
        second.serial = "100002";
        bus->AddSensor();
        bus->AddSensor(second);
        // The bus is installed before the link is made and scans, so the scan finds both sensors.
        SetUsbBackend(bus);
        link = std::make_unique<CUsbLayer>();
        link->Scan(false);
        link->SetCurrentDeviceNumber(0);  // the sensor chosen before
    }
    void TearDown() override {
        // The link is dropped before its backend is unset, and events are pumped so the chooser's
        // windows are gone before the settings folder is torn down.
        link.reset();
        SetUsbBackend(nullptr);
        windowtest::Pump(30);
        SettingsFolder::TearDown();
    }
    // Shows the chooser modally; `act` runs once it is up and ends it (a
    // chooser that it leaves open is ended with wxID_ABORT).
    int Run(const std::function<void(CSelectUsbDevice&)>& act) {
        CSelectUsbDevice chooser(nullptr);
        chooser.SetLayer(link.get());
        // ShowModal blocks in its own event loop, so the actions are queued with CallAfter and run
        // inside that loop once the chooser is shown.
        chooser.CallAfter([&] {
            windowtest::PumpUntil([&] { return chooser.IsShown(); }, 10);
            act(chooser);
            EXPECT_TRUE(windowtest::EndsModal(chooser)) << "the chooser stayed open";
        });
        // The chooser's end code, compared by the tests with wxID_CANCEL or IDOK_BUTTON.
        return chooser.ShowModal();
    }

    // A shared pointer, so the same bus the fixture fills can be handed to SetUsbBackend.
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>();
    std::unique_ptr<CUsbLayer> link;
};

// Clicks a button the way the toolkit would. A missing button is a test failure and ends the modal
// loop with wxID_ABORT, so the test cannot hang.
void Press(wxDialog* dialog, int id) {
    wxWindow* button = dialog->FindWindow(id);
    if (!button) {
        ADD_FAILURE() << "no button " << id;
        dialog->EndModal(wxID_ABORT);
        return;
    }
    // The event names the button as its source and starts at the button's own handler, from where
    // a command event goes on up to the dialog.
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

TEST_F(ChooserTest, RowsFitTheList) {
    int widest = 0, listWidth = 0, rows = 0, margin = 0;
    wxRect dialog, screen;
    const int answer = Run([&](CSelectUsbDevice& chooser) {
        wxListBox* list = chooser.GetList();
        rows = static_cast<int>(list->GetCount());
        for (unsigned i = 0; i < list->GetCount(); ++i)
            widest = std::max(widest, list->GetTextExtent(list->GetString(i)).x);
        listWidth = list->GetClientSize().x;
        // A row's text starts a little way in from the list's edge.
        margin = 2 * list->GetCharWidth();
        dialog = chooser.GetScreenRect();
        screen =
            wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(&chooser)))).GetClientArea();
        chooser.Raise();
        windowtest::Pump(100);
        EXPECT_FALSE(windowtest::SaveScreenshot(chooser, "sensor_chooser").empty());
        Press(&chooser, wxID_CANCEL);
    });
    EXPECT_EQ(answer, wxID_CANCEL);
    EXPECT_EQ(rows, 2);
    // For example, a widest row of 300 pixels with a character width of 7 needs a list at least
    // 314 pixels wide.
    EXPECT_GE(listWidth, widest + margin) << "the rows are cut";
    EXPECT_LE(dialog.width, screen.width);
}

TEST_F(ChooserTest, SensorInUseComesChosenSoOkAloneKeepsIt) {
    // Sensors 1 and 0 must come up selected and be kept by OK alone; -1, with no sensor in use,
    // must show no selection and is ended with Cancel.
    for (const int inUse : {1, 0, -1}) {
        SCOPED_TRACE(inUse);
        link->SetCurrentDeviceNumber(inUse);
        std::vector<int> chosen;
        Run([&](CSelectUsbDevice& chooser) {
            wxArrayInt rows;
            chooser.GetList()->GetSelections(rows);
            chosen.assign(rows.begin(), rows.end());
            Press(&chooser, inUse == -1 ? static_cast<int>(wxID_CANCEL) : CSelectUsbDevice::IDOK_BUTTON);
        });
        EXPECT_EQ(chosen, inUse == -1 ? std::vector<int>{} : std::vector<int>{inUse});
        EXPECT_EQ(link->GetCurrentDeviceNumber(), inUse);
    }
}

TEST_F(ChooserTest, OkTakesTheChosenSensorCancelAndEscapeChangeNothing) {
    const struct {
        const char* how;
        int expectedAnswer;
        int expectedDevice;
        std::function<void(CSelectUsbDevice&)> end;
    } cases[] = {
        {"OK", CSelectUsbDevice::IDOK_BUTTON, 1,
         [](CSelectUsbDevice& c) { Press(&c, CSelectUsbDevice::IDOK_BUTTON); }},
        {"Cancel", wxID_CANCEL, 0, [](CSelectUsbDevice& c) { Press(&c, wxID_CANCEL); }},
        {"Escape", wxID_CANCEL, 0,
         [](CSelectUsbDevice& c) {
             // Escape arrives as a char-hook event on the dialog itself; the expected end code for
             // it is wxID_CANCEL.
             wxKeyEvent key(wxEVT_CHAR_HOOK);
             key.m_keyCode = WXK_ESCAPE;
             key.SetEventObject(&c);
             c.GetEventHandler()->ProcessEvent(key);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The OK case leaves sensor 1 current, so every case starts again from 0 with row 1
        // selected.
        link->SetCurrentDeviceNumber(0);
        const int answer = Run([&](CSelectUsbDevice& chooser) {
            chooser.GetList()->SetSelection(1);
            c.end(chooser);
        });
        EXPECT_EQ(answer, c.expectedAnswer);
        EXPECT_EQ(link->GetCurrentDeviceNumber(), c.expectedDevice);
    }
}

}  // namespace
