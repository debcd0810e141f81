// Sensor > Load and Save through the upload and download dialogs on a
// virtual display, against the simulated sensor: on the Ostrel path (no VISA
// library) and on the VISA path through our own VISA library; and the whole
// road on the sensor a program gets by default, with default options.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "CDevice.h"
#include "CSundrelDlg.h"
#include "SampleSets.h"
#include "SundrelIds.h"
#include "CDownloadDialog.h"
#include "CUploadDialog.h"
#include "quorra/QuorraUtil.h"
#include "simsensor/SimUsbBus.h"
#include "support/TempDir.h"
#include "usbio/UsbBackend.h"
#include "support/WindowTest.h"
#include "support/RecordingPrompts.h"

namespace {

using windowtest::Flush;
using windowtest::PumpUntil;

// Shows each dialog modelessly while the test's callback acts in it and picks the return value,
// then hides it; the device editor is shown the same way but left shown. Without a callback the
// answer is Cancel.
class TransferPrompts : public RecordingPrompts {
public:
    int RunModal(wxDialog& dialog) override {
        dialog.Show();  // the first showing initialises the dialog
        const int answer = onModal ? onModal(dialog) : wxID_CANCEL;
        dialog.Hide();
        return answer;
    }

    int RunDeviceEditor(CDevice& editor) override {
        editor.Show();
        return onEditor ? onEditor(editor) : wxID_CANCEL;
    }

    std::function<int(wxDialog&)> onModal;
    std::function<int(CDevice&)> onEditor;
};

// Fails the test at once on a disabled button, which a user could not press; otherwise the button
// event goes through the button's own handler chain, as a real click's would.
void Click(wxButton* button) {
    ASSERT_TRUE(button->IsEnabled()) << button->GetLabel();
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// A picture of the window, once it has been painted.
void Screenshot(wxWindow& window, const std::string& name) {
    bool painted = false;
    const auto onPaint = [&](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    window.Bind(wxEVT_PAINT, onPaint);
    if (!window.IsShown()) window.Show();  // a dialog's every showing initialises it
    window.Raise();
    window.Refresh();
    const bool shown = PumpUntil([&] { return painted; });
    // The handler captures the local painted flag, so it is unbound before the assertion can end
    // the function and leave it bound.
    window.Unbind(wxEVT_PAINT, onPaint);
    ASSERT_TRUE(shown);
    // The children (the list's rows, the status text) paint after the frame.
    for (wxWindow* child : window.GetChildren()) child->Refresh();
    // Update paints pending areas at once, so the picture holds the window and its children fully
    // drawn.
    window.Update();
    for (wxWindow* child : window.GetChildren()) child->Update();
    Flush();
    EXPECT_FALSE(windowtest::SaveScreenshot(window, name).empty());
}

// Serialises a data set with the given version and revision characters into the bytes that the
// tests place in, and read from, the sensor's flash.
std::vector<std::uint8_t> Bytes(CQuorra& set, char version, char revision) {
    std::string buffer;
    CQuorraUtil::StoreQorToBuffer2(set, buffer, version, revision);
    return std::vector<std::uint8_t>(buffer.begin(), buffer.end());
}

// Paired by index: the info item kDateKeys[i] and the calibration date of kKinds[i] get the same
// text in PlugSensor, so the factory data set's dates match the sensor's until a test changes one.
const char* const kDateKeys[5] = {"cal. misc.", "cal. abs.", "cal. refl.", "cal. temp.", "cal. lin."};
const CMeasurement* const kKinds[5] = {&CMeasurement::Misc, &CMeasurement::Abso, &CMeasurement::Refl,
                                       &CMeasurement::Temp, &CMeasurement::Lin};

class SensorTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        // ZUL_TEST_VISA_LIBRARY names the built VISA library; the program's ZUL_VISA_LIBRARY gets
        // it only on the VISA path, and otherwise gets a path that does not exist, which leaves
        // the program on the Ostrel path.
        const char* visa = std::getenv("ZUL_TEST_VISA_LIBRARY");
        setenv("ZUL_VISA_LIBRARY", UseVisa() && visa ? visa : "/nonexistent/libvisa.so", 1);
        PlugSensor();
        // The bus is installed before the main window is built, and is handed to the VISA library
        // too when that path is in use.
        SetUsbBackend(bus);
        if (UseVisa() && visa) ShareBusWithVisa(visa, bus);

        main = new CSundrelDlg(nullptr, dir.Path() + "/Sundrel.cfg");
        main->SetPrompts(prompts);
        main->SetFocusProbe([] { return true; });
        // DefaultSimulatedSensor leaves the options as read from the empty directory, which are
        // the values a new user has.
        if (!DefaultOptions()) {
            main->Session().Options().timeout = 2000;
            main->Session().Options().calDataTimeout = 10000;
        }
        main->Show();
        Flush();
    }
    // One sensor on the bus, with data sets of its own.
    virtual void PlugSensor() {
        bus = std::make_shared<SimUsbBus>();
        SimIdentity id;
        id.product = "ZUL-Z51";
        id.serial = "100017";
        for (int i = 0; i < 5; ++i) id.infoItems[kDateKeys[i]] = "2024-01-0" + std::to_string(i + 1);
        // The user data set is stored as version 3, revision 0, and the factory one as version 3,
        // revision 1; both carry the product name that the sensor reports.
        sensor = bus->AddSensor(id);
        CQuorra user = UserSetWithDevices();
        user.SetSensorName("ZUL-Z51");
        sensor->Flash()->userCalibrationData = Bytes(user, '3', '0');
        CQuorra factory = FactorySet();
        factory.SetSensorName("ZUL-Z51");
        for (int i = 0; i < 5; ++i) factory.SetCalDate(kKinds[i], "2024-01-0" + std::to_string(i + 1));
        sensor->Flash()->calibrationData = Bytes(factory, '3', '1');
    }
    // The options file's defaults, as a new user has them.
    virtual bool DefaultOptions() const { return false; }
    void TearDown() override {
        // The window is destroyed and flushed before the bus is taken away from the VISA library
        // and from the program.
        if (main) main->Destroy();
        Flush();
        if (m_visaBackend) m_visaBackend(nullptr);
        SetUsbBackend(nullptr);
    }
    virtual bool UseVisa() const { return false; }

    // Our VISA library carries its own USB layer: it is given the test's bus.
    void ShareBusWithVisa(const char* library, std::shared_ptr<IUsbBackend> backend) {
        // RTLD_NOW resolves every symbol on opening, so a library that cannot be linked fails here
        // with dlerror's text.
        void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        // zulVisaSetUsbBackend takes a pointer to a shared_ptr; TearDown calls it again with null.
        m_visaBackend = reinterpret_cast<void (*)(const std::shared_ptr<IUsbBackend>*)>(
            dlsym(handle, "zulVisaSetUsbBackend"));
        ASSERT_NE(m_visaBackend, nullptr);
        m_visaBackend(&backend);
    }
    void (*m_visaBackend)(const std::shared_ptr<IUsbBackend>*) = nullptr;

    // Sensor > Load: picks the one listed sensor and uploads.
    void LoadFromSensor(const std::string& screenshot = std::string()) {
        // The lambda refers to screenshot by reference; Command runs the dialog to its end before
        // LoadFromSensor returns.
        prompts.onModal = [&](wxDialog& d) {
            auto& dialog = dynamic_cast<CUploadDialog&>(d);
            EXPECT_EQ(dialog.List()->GetItemCount(), 1);
            // Column 3 names the way the sensor was reached.
            EXPECT_EQ(dialog.List()->GetItemText(0, 3), UseVisa() ? "VISA" : "Ostrel.dll");
            EXPECT_FALSE(dialog.UploadButton()->IsEnabled());
            // Upload stays disabled until a row is chosen; the row is selected and OnListClick is
            // called directly so the dialog takes note of the selection.
            dialog.List()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            dialog.OnListClick();
            if (!screenshot.empty()) Screenshot(dialog, screenshot);
            Click(dialog.UploadButton());
            // The upload is over once the worker has stopped and Rebuild is enabled again.
            EXPECT_TRUE(
                PumpUntil([&] { return !dialog.WorkerRunning() && dialog.RebuildButton()->IsEnabled(); }));
            EXPECT_TRUE(dialog.OkButton()->IsEnabled());
            EXPECT_EQ(dialog.GetStatusText(), "Upload finished. Click OK to load the calibration data set.");
            EXPECT_FALSE(dialog.GetCalData().empty());
            if (!screenshot.empty()) Screenshot(dialog, "done_" + screenshot);
            return dialog.OkButton()->IsEnabled() ? wxID_OK : wxID_CANCEL;
        };
        Command(ID_SENSOR_LOAD);
    }
    // Sensor > Save: downloads into the compatible sensor; true when the dialog ended.
    bool SaveToSensor(const std::string& screenshot = std::string()) {
        bool ended = false;
        // The answer is the dialog's own return code, and ended records whether the dialog ended
        // itself, which is what SaveToSensor returns.
        prompts.onModal = [&](wxDialog& d) {
            auto& dialog = dynamic_cast<CDownloadDialog&>(d);
            if (!screenshot.empty()) Screenshot(dialog, screenshot);
            EXPECT_TRUE(dialog.CompatibleFound()) << dialog.StatusEdit()->GetValue();
            EXPECT_TRUE(dialog.StatusEdit()->GetValue().StartsWith("Compatible sensor found:"));
            Click(dialog.DownloadButton());
            EXPECT_TRUE(PumpUntil([&] { return !dialog.WorkerRunning(); }));
            Flush();
            ended = dialog.Ended();
            return dialog.GetReturnCode();
        };
        Command(ID_SENSOR_SAVE);
        return ended;
    }
    // Device > Edit of the selected device; `edit` acts in the shown editor.
    void EditDevice(long row, const std::function<void(CDevice&)>& edit) {
        main->Grid().SetRow(row);
        main->Grid().SetCol(1);
        // The editor's OK button is pressed after edit has run, and the editor's return code
        // becomes its answer.
        prompts.onEditor = [&](CDevice& editor) {
            edit(editor);
            Click(editor.OkButton());
            Flush();
            return editor.GetReturnCode();
        };
        Command(ID_DEVICE_EDIT);
    }
    void Command(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        main->ProcessWindowEvent(event);
        Flush();
    }
    // Reads the sensor's flash: the user data set when user is true, otherwise the factory one.
    std::vector<std::uint8_t> Stored(bool user) const {
        return user ? sensor->Flash()->userCalibrationData : sensor->Flash()->calibrationData;
    }

    TempDir dir;
    TransferPrompts prompts;
    std::shared_ptr<SimUsbBus> bus;
    std::shared_ptr<SimSensor> sensor;
    CSundrelDlg* main = nullptr;
};

// The sensor a program gets from ZUL_SIMULATED_SENSOR, new, and Sundrel
// with its default options; the parameter: the VISA path, else Ostrel.
class DefaultSimulatedSensor : public SensorTransfer, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        // The VISA case is skipped before the base SetUp runs, so no environment variable or bus
        // is set for it.
        if (GetParam() && !std::getenv("ZUL_TEST_VISA_LIBRARY"))
            GTEST_SKIP() << "our VISA library is not built";
        SensorTransfer::SetUp();
    }
    void PlugSensor() override {
        // The variable names a fresh directory and is unset at once, so other tests do not see it;
        // at(0) takes the first sensor that the bus got from it.
        setenv("ZUL_SIMULATED_SENSOR", (dir.Path() + "/sensor").c_str(), 1);
        bus = CreateSimulatedBusFromEnvironment();
        unsetenv("ZUL_SIMULATED_SENSOR");
        ASSERT_NE(bus, nullptr);
        sensor = bus->Sensors().at(0);
    }
    bool DefaultOptions() const override { return true; }
    bool UseVisa() const override { return GetParam(); }
    std::string Shot(const std::string& name) const { return name + (UseVisa() ? "_visa" : ""); }
    // Serialises the loaded data set with its own version and revision, so that two states can be
    // compared byte for byte.
    std::string DataSetBytes() {
        std::string bytes;
        CQuorraUtil::StoreQorToBuffer2(main->Session().DataSet(), bytes, main->Session().GetVersion(),
                                       main->Session().GetRevision());
        return bytes;
    }
};

class SensorTransferVisa : public SensorTransfer {
protected:
    bool UseVisa() const override { return true; }
};

// Load the user data set, edit it, store it back (no date check), load again.
void UserDataSetRoundTrip(SensorTransfer& t, CSundrelDlg& main, TransferPrompts& prompts,
                          const std::string& tag, const std::function<void()>& load,
                          const std::function<bool()>& save) {
    load();
    // The streamed text is built only when the check fails, that is, when there is a message to
    // index.
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages[0].text;
    EXPECT_EQ(main.GetTitle(), "Upload from ZUL-Z51 Ser.# 100017");
    // The user data set has no channels, unlike the factory one, and holds three devices.
    ASSERT_EQ(main.Session().DataSet().GetChannelNumber(), 0);
    ASSERT_EQ(main.Session().DataSet().GetSParaDeviceNumber(), 3);
    main.Session().DataSet().SetSPDMnemonic(1, "edited " + tag);
    // The name is changed in the data set directly rather than through the window, and the change
    // is marked by hand.
    main.Session().MarkModified(true);

    EXPECT_TRUE(save());
    EXPECT_TRUE(prompts.Said("Download successful."))
        << (prompts.messages.empty() ? "" : prompts.messages[0].text);
    EXPECT_TRUE(prompts.questions.empty());

    // Changing the name again without saving shows that the second load replaces the data set in
    // memory with the one stored in the sensor.
    main.Session().DataSet().SetSPDMnemonic(1, "changed after the save");
    prompts.messages.clear();
    load();
    EXPECT_EQ(main.Session().DataSet().GetSPDMnemonic(1), "edited " + tag);
    EXPECT_EQ(main.Session().DataSet().GetSParaDeviceNumber(), 3);
    (void)t;
}

TEST_F(SensorTransfer, OstrelUserDataSetLoadEditStoreReload) {
    UserDataSetRoundTrip(
        *this, *main, prompts, "ostrel", [&] { LoadFromSensor("sundrel_upload_dialog"); },
        [&] { return SaveToSensor(); });
    EXPECT_NE(Stored(true), std::vector<std::uint8_t>());
}

// A data set loaded from a sensor and changed is unsaved until the sensor
// confirmed its store: Exit asks before, and ends at once after.
TEST_F(SensorTransfer, StoredIntoTheSensorTheChangesAreSaved) {
    LoadFromSensor();
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages[0].text;
    main->Grid().SetRow(1);
    // Moving device 1 down changes the data set, so Exit asks, and No keeps the window.
    Command(ID_DEVICE_MOVE_DOWN);
    prompts.answerYes = false;
    Command(ID_FILE_EXIT);
    ASSERT_EQ(prompts.questions.size(), 1u);
    ASSERT_TRUE(main->IsShown() && !main->IsBeingDeleted());

    EXPECT_TRUE(SaveToSensor());
    ASSERT_TRUE(prompts.Said("Download successful."));
    // Once the sensor has confirmed the store, Exit asks nothing more, and the number of questions
    // stays at one.
    Command(ID_FILE_EXIT);
    EXPECT_EQ(prompts.questions.size(), 1u);
    main = nullptr;  // it destroys itself
}

TEST_F(SensorTransfer, OstrelFactoryDataSetDateCheckNoThenYes) {
    main->Session().Options().alwaysUseFactoryDataSet = true;
    LoadFromSensor();
    ASSERT_EQ(main->Session().DataSet().GetChannelNumber(), 2);
    CQuorra& set = main->Session().DataSet();
    set.SetSPDMnemonic(0, "factory edit");
    // The changed temperature date differs from the sensor's, so storing asks first.
    set.SetCalDate(&CMeasurement::Temp, "2025-06-30");
    const auto before = Stored(false);

    prompts.answerYes = false;
    // Answering No still ends the dialog, so SaveToSensor returns true, but the factory bytes in
    // flash stay unchanged and no success is reported.
    EXPECT_TRUE(SaveToSensor("sundrel_download_dialog"));
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_EQ(prompts.questions[0],
              "Different calibration dates detected! Proceed?\n\nTemperature:\n\tDate in cal. data set: "
              "2025-06-30\n\tDate in sensor: 2024-01-04\n");
    EXPECT_EQ(Stored(false), before);
    EXPECT_FALSE(prompts.Said("Download successful."));

    prompts.answerYes = true;
    EXPECT_TRUE(SaveToSensor());
    EXPECT_EQ(prompts.questions.size(), 2u);
    EXPECT_TRUE(prompts.Said("Download successful."));
    // Yes stores the set, and loading again shows both the edited name and the changed date.
    EXPECT_NE(Stored(false), before);

    LoadFromSensor();
    EXPECT_EQ(main->Session().DataSet().GetSPDMnemonic(0), "factory edit");
    EXPECT_EQ(main->Session().DataSet().GetCalDate(&CMeasurement::Temp), "2025-06-30");
}

TEST_F(SensorTransfer, SaveOfAUserSetWithTheFactoryOptionIsRefused) {
    LoadFromSensor();
    // The option is set after a user data set was loaded, so Save refuses with a consistency
    // message before any dialog opens.
    main->Session().Options().alwaysUseFactoryDataSet = true;
    bool opened = false;
    prompts.onModal = [&](wxDialog&) {
        opened = true;
        return wxID_CANCEL;
    };
    Command(ID_SENSOR_SAVE);
    EXPECT_FALSE(opened);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.StartsWith("Consistency check failed:"));
}

TEST_F(SensorTransfer, DialogStaysWhileItsWorkerRuns) {
    LoadFromSensor();
    // The silent sensor never answers, and the short cal. data timeout lets the worker give up
    // soon.
    main->Session().Options().calDataTimeout = 1500;
    SimFaults faults;
    faults.silence = true;
    sensor->SetFaults(faults);
    prompts.onModal = [&](wxDialog& d) {
        auto& dialog = dynamic_cast<CDownloadDialog&>(d);
        Click(dialog.DownloadButton());
        EXPECT_TRUE(dialog.WorkerRunning());
        // While the worker runs, Cancel is disabled and Close returns false because the close is
        // refused; the dialog stays shown and has not ended.
        EXPECT_FALSE(dialog.CancelButton()->IsEnabled());
        EXPECT_FALSE(dialog.Close());  // refused while the worker runs
        EXPECT_TRUE(dialog.IsShown());
        EXPECT_FALSE(dialog.Ended());
        EXPECT_TRUE(PumpUntil([&] { return !dialog.WorkerRunning(); }));
        // After the worker stops, Cancel is enabled again but the dialog has not ended on its own,
        // so the test cancels it.
        EXPECT_TRUE(dialog.CancelButton()->IsEnabled());
        EXPECT_FALSE(dialog.Ended());
        return wxID_CANCEL;
    };
    Command(ID_SENSOR_SAVE);
    ASSERT_FALSE(prompts.messages.empty());
    // The timeout is reported after the dialog has returned.
    EXPECT_EQ(prompts.messages[0].text, "The sensor did not answer in time.");
}

TEST_F(SensorTransferVisa, VisaUserDataSetLoadEditStoreReload) {
    if (!std::getenv("ZUL_TEST_VISA_LIBRARY")) GTEST_SKIP() << "our VISA library is not built";
    UserDataSetRoundTrip(
        *this, *main, prompts, "visa", [&] { LoadFromSensor("sundrel_upload_dialog_visa"); },
        [&] { return SaveToSensor(); });
}

TEST_F(SensorTransferVisa, VisaFactoryDataSetDateCheckNoThenYes) {
    if (!std::getenv("ZUL_TEST_VISA_LIBRARY")) GTEST_SKIP() << "our VISA library is not built";
    main->Session().Options().alwaysUseFactoryDataSet = true;
    LoadFromSensor();
    ASSERT_EQ(main->Session().DataSet().GetChannelNumber(), 2);
    // A changed Misc date shows up in the question under "Miscellaneous:".
    main->Session().DataSet().SetCalDate(&CMeasurement::Misc, "2025-06-30");
    main->Session().DataSet().SetSPDMnemonic(0, "factory visa");
    const auto before = Stored(false);
    prompts.answerYes = false;
    EXPECT_TRUE(SaveToSensor());
    ASSERT_EQ(prompts.questions.size(), 1u);
    EXPECT_TRUE(prompts.questions[0].Contains("Miscellaneous:"));
    EXPECT_EQ(Stored(false), before);
    prompts.answerYes = true;
    EXPECT_TRUE(SaveToSensor("sundrel_download_dialog_visa"));
    EXPECT_TRUE(prompts.Said("Download successful."));
    LoadFromSensor();
    EXPECT_EQ(main->Session().DataSet().GetSPDMnemonic(0), "factory visa");
}

// Sensor > Load, a cell edited in the device editor, Sensor > Save, and Load
// again gives the edited data set, with nothing asked or reported on the way.
TEST_P(DefaultSimulatedSensor, LoadEditACellSaveAndLoadAgain) {
    // The identity is read from the simulated sensor itself, since that sensor was made from the
    // environment.
    const SimIdentity id = sensor->Identity();
    LoadFromSensor();
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages[0].text;
    EXPECT_EQ(main->GetTitle(), wxString::FromUTF8("Upload from " + id.product + " Ser.# " + id.serial));
    ASSERT_TRUE(main->Session().IsUserDataSet());
    ASSERT_GE(main->Session().DataSet().GetSParaDeviceNumber(), 1);
    EditDevice(1, [&](CDevice& editor) {
        CEditFlexGrid& grid = editor.Grid();
        // DoubleClick counts points from 0, so this is point 1, shown in text row 2; row 1 of the
        // main grid is device 0, whose value is checked after the editor closes.
        grid.DoubleClick(1, 5);  // S21-Re of the second point
        ASSERT_TRUE(grid.CellEdit().IsShown());
        grid.CellEdit().ChangeValue("0.875");
        grid.KeyDown(kKeyEnter, 0);
        EXPECT_EQ(grid.GetTextMatrix(2, 5), "0.875");
    });
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages[0].text;
    EXPECT_DOUBLE_EQ(std::get<0>(main->Session().DataSet().GetSParaValue(0, 1, &SParaType::S21)), 0.875);
    Screenshot(*main, Shot("sundrel_default_sensor_main"));
    const std::string saved = DataSetBytes();

    EXPECT_TRUE(SaveToSensor());
    EXPECT_TRUE(prompts.Said("Download successful."))
        << (prompts.messages.empty() ? "" : prompts.messages[0].text);
    // prompts.questions[0] is streamed only on failure, that is, when a question exists.
    EXPECT_TRUE(prompts.questions.empty()) << prompts.questions[0];

    main->Session().DataSet().SetSPDMnemonic(0, "changed after the save");
    prompts.messages.clear();
    LoadFromSensor();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages[0].text;
    // The reloaded data set must serialise to the same bytes as before the save, even though its
    // name was changed in between.
    EXPECT_TRUE(DataSetBytes() == saved) << "the data set loaded again differs from the one saved";
}

// With "Always Use Factory Data Set" ticked the factory data set goes the
// same road; its calibration dates are the sensor's, so nothing is asked.
TEST_P(DefaultSimulatedSensor, TheFactoryDataSetIsSavedWithoutADateQuestion) {
    Command(ID_SENSOR_ALWAYS_FACTORY);
    LoadFromSensor();
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages[0].text;
    ASSERT_GT(main->Session().DataSet().GetChannelNumber(), 0);
    // Row 2 of the main grid is device 1, whose name is then read back at index 1.
    EditDevice(2, [&](CDevice& editor) {  // the first device is write-protected
        editor.MnemonicEdit()->ChangeValue("factory edit");
        editor.LowerLimitEdit()->ChangeValue("1e-9");
        editor.UpperLimitEdit()->ChangeValue("0.1");
    });
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages[0].text;
    EXPECT_EQ(main->Session().DataSet().GetSPDMnemonic(1), "factory edit");
    const std::string saved = DataSetBytes();
    EXPECT_TRUE(SaveToSensor(Shot("sundrel_default_sensor_download")));
    EXPECT_TRUE(prompts.questions.empty()) << prompts.questions[0];
    EXPECT_TRUE(prompts.Said("Download successful."));
    LoadFromSensor();
    EXPECT_TRUE(DataSetBytes() == saved) << "the data set loaded again differs from the one saved";
}

// Every column of the sensor list is as wide as its title and its values,
// and all of them are in view at the dialog's default size.
TEST_P(DefaultSimulatedSensor, TheSensorListShowsEveryTitleAndValueWhole) {
    bool shown = false;
    prompts.onModal = [&](wxDialog& d) {
        auto& dialog = dynamic_cast<CUploadDialog&>(d);
        wxListCtrl* list = dialog.List();
        EXPECT_EQ(list->GetItemCount(), 1);
        int total = 0;
        // Each column must fit both its title and the first row's value with 8 pixels to spare,
        // and all the widths together must fit the list's client width.
        for (int c = 0; c < list->GetColumnCount(); ++c) {
            wxListItem column;
            column.SetMask(wxLIST_MASK_TEXT);
            list->GetColumn(c, column);
            const int width = list->GetColumnWidth(c);
            for (const wxString& text : {column.GetText(), list->GetItemText(0, c)})
                EXPECT_LE(list->GetTextExtent(text).x + 8, width) << text;
            total += width;
        }
        EXPECT_LE(total, list->GetClientSize().x);
        Screenshot(dialog, Shot("sundrel_default_sensor_list"));
        shown = true;
        return wxID_CANCEL;
    };
    Command(ID_SENSOR_LOAD);
    EXPECT_TRUE(shown);
}

// The false parameter runs as "Ostrel" and true as "Visa", and these names label the test cases.
INSTANTIATE_TEST_SUITE_P(OstrelAndVisa, DefaultSimulatedSensor, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Visa" : "Ostrel");
                         });

}  // namespace
