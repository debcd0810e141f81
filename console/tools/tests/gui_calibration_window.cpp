// The calibration window on the virtual display: Read saves the sensor's
// calibration data into the file the combo names; closing tells the console.
#include <wx/combobox.h>

#include "ZulCalibration.h"
#include "gui_calibration_support.h"

namespace {

using namespace guitransfer;

TEST_F(SimulatedSensorFixture, CalibrationWindowReadsIntoTheNamedFile) {
    CZulCalibration tool;
    CToolContext context;
    context.console = &console;
    context.link = link.get();
    tool.Attach(context);
    ASSERT_TRUE(tool.CreateToolWindow(nullptr));
    CZulCalibrationWindow* window = tool.GetWindow();
    ASSERT_NE(window, nullptr);

    const std::string target = folder / "read.bin";
    static_cast<wxComboBox*>(window->FindWindow(CalibrationId::kReadFile))
        ->SetValue(wxString::FromUTF8(target));
    Click(window, CalibrationId::kRead);
    ASSERT_TRUE(PumpUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Operation successful !"});
    EXPECT_EQ(transfertest::ReadBytes(target), flash->calibrationData);

    Click(window, wxID_OK);
    ASSERT_TRUE(PumpUntil([&] { return !tool.HasWindow(); }));
    const auto closed = console.Take();
    ASSERT_FALSE(closed.empty());
    EXPECT_EQ(closed.back().id, WM_TOOL_CLOSED);
    EXPECT_EQ(tool.ReadFile(), target);
}

}  // namespace
