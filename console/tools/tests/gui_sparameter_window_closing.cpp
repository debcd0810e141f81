// When the S-parameter update window may close: at any time but while a
// data set is being written into the sensor, when it stays and says why.
// A backup read that is broken off leaves the sensor's data set as it was,
// and the next window writes the sensor as usual.
#include <functional>
#include <string>

#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "AppPaths.h"
#include "UpdateSundrelDlg.h"
#include "gui_calibration_support.h"
#include "gui_sparameter_support.h"

namespace {

using namespace guitransfer;
using transfertest::Bytes;

using guisparameter::Data;
using guisparameter::FillAttenuatorInputs;

void TypeEscape(wxWindow& window) {
    ASSERT_TRUE(windowtest::FocusTo(*window.FindWindow(SParameterId::kMnemonic)));
    wxUIActionSimulator().Char(WXK_ESCAPE);
}

bool ToolClosed(transfertest::FakeWindow& console) {
    for (const auto& m : console.Take())
        if (m.id == WM_TOOL_CLOSED) return true;
    return false;
}

TEST_F(SimulatedSensorFixture, SParameterWindowStaysOnlyWhileTheDataSetIsWritten) {
    AppPaths().Init((folder / "tessaly"), folder.path.string() + "/");
    const Bytes original = flash->calibrationData;
    const std::string backup = folder / "ZUL 6G Power Sensor_100001_20260101_120000.bak";
    transfertest::WriteBytes(backup, original);
    // A window over a sensor with these faults; nothing shown or told yet.
    const auto open = [&](CUpdateSundrelDlg& tool, const SimFaults& faults) {
        sensor->SetFaults(faults);
        boxes.shown.clear();
        console.Take();
        CUpdateSundrelWindow* window = OpenWindow(tool);
        if (!window) return window;
        FillAttenuatorInputs(*window);
        window->Move(40, 40);
        PumpUntil([&] { return window->IsShownOnScreen(); }, 20);
        return window;
    };
    using Close = std::function<void(CUpdateSundrelWindow&)>;
    const Close escape = [](CUpdateSundrelWindow& w) { TypeEscape(w); };
    const Close cancel = [](CUpdateSundrelWindow& w) { Click(&w, wxID_CANCEL); };
    const Close ok = [](CUpdateSundrelWindow& w) { Click(&w, wxID_OK); };
    const Close closeBox = [](CUpdateSundrelWindow& w) { w.Close(); };

    // While the backup is read, the window closes: the sensor keeps its data.
    for (const auto& [what, close] : {std::make_pair("Escape", escape), std::make_pair("Cancel", cancel),
                                      std::make_pair("OK", ok), std::make_pair("close box", closeBox)}) {
        SCOPED_TRACE(std::string(what) + " while the backup is read");
        SimFaults silent;
        silent.silence = true;  // the read waits for its blocks
        CUpdateSundrelDlg tool;
        CUpdateSundrelWindow* window = open(tool, silent);
        ASSERT_NE(window, nullptr);
        Click(window, SParameterId::kStart);
        ASSERT_EQ(window->GetUpdate().GetState(), CSParameterUpdate::kReadingBackup);
        close(*window);
        EXPECT_TRUE(PumpUntil([&] { return !tool.HasWindow(); }, 20)) << "the window stayed";
        EXPECT_TRUE(ToolClosed(console));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{});
        EXPECT_EQ(flash->calibrationData, original);
        tool.DestroyToolWindow();
        Pump();
    }

    // The next window writes the sensor as usual.
    {
        CUpdateSundrelDlg tool;
        CUpdateSundrelWindow* window = open(tool, SimFaults());
        ASSERT_NE(window, nullptr);
        Click(window, SParameterId::kStart);
        ASSERT_TRUE(PumpUntil([&] { return !boxes.shown.empty(); }));
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Operation successful !"});
        tool.DestroyToolWindow();
        Pump();
    }

    // While the data set is written, the window stays and says why.
    for (const auto& [what, close] : {std::make_pair("Escape", escape), std::make_pair("Cancel", cancel),
                                      std::make_pair("OK", ok), std::make_pair("close box", closeBox)}) {
        SCOPED_TRACE(std::string(what) + " while the data set is written");
        SimFaults unanswered;
        unanswered.dropResponses = true;  // the write waits for the sensor's result
        CUpdateSundrelDlg tool;
        CUpdateSundrelWindow* window = open(tool, unanswered);
        ASSERT_NE(window, nullptr);
        CSParameterUpdate& update = window->GetUpdate();
        ASSERT_TRUE(update.Restore(backup));
        ASSERT_TRUE(PumpUntil([&] { return update.IsWaitingForFinalResult(); }, 30));
        close(*window);
        ASSERT_TRUE(PumpUntil([&] { return !boxes.shown.empty(); }, 20)) << "no word why";
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{CUpdateSundrelWindow::kBusyClosingText});
        EXPECT_TRUE(tool.HasWindow());
        EXPECT_FALSE(ToolClosed(console));
        EXPECT_EQ(update.GetState(), CSParameterUpdate::kDownloading);
        tool.DestroyToolWindow();
        Pump();
    }
}

}  // namespace
