// The calibration window on the virtual display: Read saves the sensor's
// calibration data into the file the combo names; closing tells the console;
// no second transfer can be started while one runs.
#include <wx/combobox.h>

#include <cstring>

#include "ZulCalibration.h"
#include "gui_calibration_support.h"

namespace {

using namespace guitransfer;

// The combo is pointed at a path in the fixture's temporary folder before Read is clicked. The
// file must then hold exactly the simulated flash's calibration bytes. After OK the tool still
// reports that path as its read file.
TEST_F(SimulatedSensorFixture, CalibrationWindowReadsIntoTheNamedFile) {
    CZulCalibration tool;
    CZulCalibrationWindow* window = OpenWindow(tool);
    ASSERT_NE(window, nullptr);

    const std::string target = folder / "read.bin";
    static_cast<wxComboBox*>(window->FindWindow(CalibrationId::kReadFile))
        ->SetValue(wxString::FromUTF8(target));
    Click(window, CalibrationId::kRead);
    // The recorded box is the only sign that the read has finished. PumpUntil gives up after a
    // bounded wait, and the assertion then stops the test instead of comparing a file that may be
    // half written.
    ASSERT_TRUE(PumpUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Operation successful !"});
    EXPECT_EQ(transfertest::ReadBytes(target), flash->calibrationData);

    Click(window, wxID_OK);
    ASSERT_TRUE(PumpUntil([&] { return !tool.HasWindow(); }));
    // Take hands back every message posted so far, and other posts may come before it, so only the
    // last one is checked.
    const auto closed = console.Take();
    ASSERT_FALSE(closed.empty());
    EXPECT_EQ(closed.back().id, WM_TOOL_CLOSED);
    EXPECT_EQ(tool.ReadFile(), target);
}

TEST_F(SimulatedSensorFixture, CalibrationWindowStartsNoTransferWhileOneRuns) {
    CZulCalibration tool;
    CZulCalibrationWindow* window = OpenWindow(tool);
    ASSERT_NE(window, nullptr);
    // These are the three buttons that can start a transfer; all must be off while one runs and on
    // again afterwards.
    const int starters[] = {CalibrationId::kRead, CalibrationId::kWrite, CalibrationId::kDescriptorRead};
    auto enabled = [&](int id) { return window->FindWindow(id)->IsEnabled(); };

    // A data set of 100000 bytes: the write takes 25 pieces, one per 100 ms.
    transfertest::Bytes data = transfertest::Pattern(100000);
    // The data begins with a 14-byte marker, and its length goes into bytes 16 to 19, lowest byte
    // first. For 100000, which is 0x000186A0, those bytes are A0 86 01 00.
    std::memcpy(data.data(), "V&M_CALIB_DATA", 14);
    for (int i = 0; i < 4; ++i)
        data[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(data.size() >> (8 * i));
    const std::string source = folder / "write.bin";
    transfertest::WriteBytes(source, data);
    static_cast<wxComboBox*>(window->FindWindow(CalibrationId::kWriteFile))
        ->SetValue(wxString::FromUTF8(source));
    Click(window, CalibrationId::kWrite);
    // The buttons are checked right after the click, before any pumping, so they must already be
    // disabled when the transfer starts.
    for (int id : starters) EXPECT_FALSE(enabled(id)) << id;
    // A gauge above zero shows the write is underway before the screenshot is taken; IsSending
    // then confirms it has not yet finished.
    ASSERT_TRUE(PumpUntil([&] { return window->GetGaugeValue() > 0; }));
    EXPECT_FALSE(Screenshot(window, "calibration_window_writing").empty());
    ASSERT_TRUE(window->GetTransfer().IsSending());
    ASSERT_TRUE(PumpUntil([&] { return !boxes.shown.empty(); }));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Operation successful !"});
    for (int id : starters) EXPECT_TRUE(enabled(id)) << id;
    EXPECT_EQ(flash->calibrationData, data);
    EXPECT_FALSE(Screenshot(window, "calibration_window_written").empty());
    // The window is destroyed and its pending events are pumped while the link still exists,
    // before TearDown resets it.
    tool.DestroyToolWindow();
    Pump();
}

}  // namespace
