// The measurement display drawn over its pictures: readings, the analog bar
// and the log on a simulated sensor in both layouts, the simulated source,
// the refresh-period dialog, the status windows, remote control through the
// socket and keys typed into a "StatusBar" window.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "CCommandSwitches.h"
#include "CUsbLayer.h"
#include "DrawLogic.h"
#include "MessageBox.h"
#include "SectionNumbers.h"
#include "ZulDisplayDlg.h"
#include "lumetra/DisplayPresentation.h"
#include "support/ChildProcess.h"
#include "support/WindowTest.h"
#include "simsensor/SimUsbBus.h"
#include "CIniFile.h"
#include "ui_test_support.h"

namespace {

// A console window that claims to exist and drops every message and timer request, so the tool
// runs with no real console behind it.
class ConsoleStub : public CMessageWindow {
public:
    bool IsWindow() const override { return true; }
    void PostMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
    void SetTimer(int, unsigned) override {}
    void KillTimer(int) override {}
};

using windowtest::PumpUntil;

std::string TempFolder() {
    // mkdtemp replaces the XXXXXX in the string's own buffer and creates the folder. On failure
    // the result is an empty string.
    std::string pattern = (std::filesystem::temp_directory_path() / "lumetra-gui-XXXXXX").string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// A display on one simulated sensor reading `watts`.
class Display {
public:
    // The order matters: the bus is installed as the backend before the tool is attached and its
    // window created, so the window opens on the simulated sensor. With simulate set, no sensor is
    // added and the tool's own simulated source is switched on instead, leaving watts unused.
    explicit Display(double watts, bool alternative = false, bool simulate = false,
                     const char* switches = "") {
        // Switches such as SMU reach the tool through the context, so they are parsed before
        // Attach.
        m_switches.Parse(switches);
        m_bus = std::make_shared<SimUsbBus>(std::make_shared<SteadySimClock>());
        if (!simulate) {
            m_sensor = m_bus->AddSensor();
            m_sensor->SetInputPower(watts);
        }
        SetUsbBackend(m_bus);
        m_folder = TempFolder();
        CToolContext context;
        context.console = &m_console;
        context.link = &m_link;
        context.switches = &m_switches;
        m_tool.Attach(context);
        m_tool.SetAlternativeLayout(alternative);
        // The remote-control socket is made in this folder. Remote().GetPath() gives its path
        // later, and the destructor removes the folder.
        m_tool.SetRemoteFolder(m_folder);
        m_tool.Simulation().SetActivate(simulate);
        // Tests assert created before calling Window(), which dereferences the tool's window.
        created = m_tool.CreateToolWindow(nullptr);
    }
    ~Display() {
        // The window is destroyed and pumped out while the bus is still the backend. Only then is
        // the backend cleared and the folder removed.
        m_tool.DestroyToolWindow();
        windowtest::Pump(50);
        SetUsbBackend(nullptr);
        std::filesystem::remove_all(m_folder);
    }
    CZulDisplayWindow& Window() { return *m_tool.GetWindow(); }
    CZulDisplayDlg& Tool() { return m_tool; }
    bool WaitForReading(const std::string& piece) {
        return PumpUntil([&] { return Window().GetValueText().find(piece) != std::string::npos; });
    }
    const std::string& Folder() const { return m_folder; }
    // Valid only when a sensor was added, that is when simulate was false.
    SimSensor& Sensor() { return *m_sensor; }
    bool created = false;

private:
    std::shared_ptr<SimUsbBus> m_bus;
    std::shared_ptr<SimSensor> m_sensor;
    ConsoleStub m_console;
    CCommandSwitches m_switches;
    CUsbLayer m_link;
    // Declared after the console stub, link and switches whose addresses it receives, so it is
    // destroyed before them.
    CZulDisplayDlg m_tool;
    std::string m_folder;
};

TEST(GuiLumetraPresentation, BothLayoutsShowValueUnitBarAndLog) {
    for (const bool alternative : {false, true}) {
        // 5e-3 W is 5 mW: the value 5.000, the unit mW and the sign +.
        Display display(5e-3, alternative);
        ASSERT_TRUE(display.created);
        CZulDisplayWindow& window = display.Window();
        ASSERT_TRUE(display.WaitForReading("5.000")) << window.GetValueText();
        EXPECT_EQ(window.Field(DisplayField::kUnit).GetText(), "mW");
        EXPECT_EQ(window.Field(DisplayField::kSign).GetText(), "+");
        // The bar must lie strictly inside its 0 to 100 range for a mid-scale reading.
        EXPECT_GT(window.GetBarPosition(), 0.0);
        EXPECT_LT(window.GetBarPosition(), 100.0);
        EXPECT_EQ(window.Field(DisplayField::kBarRight).GetText().back(), 'W');
        // The client area matches the layout picture's size exactly.
        EXPECT_EQ(window.GetClientSize(),
                  wxSize(GetDisplayLayout(alternative).width, GetDisplayLayout(alternative).height));
        EXPECT_FALSE(windowtest::SaveScreenshot(
                         window, alternative ? "lumetra_layout_parvix" : "lumetra_layout_standard")
                         .empty());

        // The log and invalid-calibration checks run on the standard layout only.
        if (alternative) continue;
        // The log: one line per shown reading.
        const std::string path = display.Folder() + "/run.log";
        ASSERT_TRUE(window.StartLog(path));
        // Switching to dBm gives a newly shown reading, which the log writes as its first line.
        window.GetEngine().WithSettings([](CZulMeasState& s) {
            s.SetUnit(CZulMeasState::kDbm);
            return 0;
        });
        ASSERT_TRUE(display.WaitForReading("dBm")) << window.GetValueText();
        window.StopLog();
        std::ifstream in(path);
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        // 5 mW is +6.990 dBm (10·log10 5 ≈ 6.9897), followed by a timestamp with milliseconds in
        // brackets.
        EXPECT_TRUE(
            std::regex_match(line, std::regex(R"(\+6\.990 dBm \(\d\d/\d\d/\d\d \d\d:\d\d:\d\d\.\d{3}\))")))
            << line;
        EXPECT_EQ(window.GetTitle(), "Lumetra");

        // A sensor without usable calibration answers NaN.
        SimReading invalid;
        invalid.invalidCal = true;
        // A reading flagged as having invalid calibration shows the text Invalid cal. instead of a
        // number.
        display.Sensor().SetReading(invalid);
        EXPECT_TRUE(display.WaitForReading("Invalid cal.")) << window.GetValueText();
    }
}

// A log that cannot be written stops, and the File menu and title are as
// after Stop Log: Start Log can be chosen again.
TEST(GuiLumetraPresentation, LogThatCannotBeWrittenLeavesTheMenuAsAfterStopLog) {
    // /dev/full can be opened, but every write to it fails for lack of space, so the log fails on
    // its first reading.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    uitest::RecordingMessageBox box;
    // Message boxes go to the recorder so their texts can be checked without a modal dialog. It is
    // unset only after the display's scope has ended.
    SetMessageBox(&box);
    {
        Display display(5e-3);
        ASSERT_TRUE(display.created);
        CZulDisplayWindow& window = display.Window();
        wxMenuBar* bar = window.GetMenuBar();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(display.WaitForReading("5.000"));
        // Opening succeeds, so the menu is in its logging state before any write fails.
        ASSERT_TRUE(window.StartLog("/dev/full"));
        EXPECT_FALSE(bar->IsEnabled(ZulDisplayId::kStartLog));
        EXPECT_TRUE(bar->IsEnabled(ZulDisplayId::kStopLog));
        // The next shown reading is written.
        window.GetEngine().WithSettings([](CZulMeasState& s) {
            s.SetUnit(CZulMeasState::kDbm);
            return 0;
        });
        ASSERT_TRUE(PumpUntil([&] { return box.Saw("Logging has stopped"); }));
        EXPECT_FALSE(window.IsLogging());
        EXPECT_TRUE(bar->IsEnabled(ZulDisplayId::kStartLog));
        EXPECT_FALSE(bar->IsEnabled(ZulDisplayId::kStopLog));
        EXPECT_EQ(window.GetTitle(), "Lumetra");
        // The failure is reported once, not again for the readings that follow.
        EXPECT_EQ(box.texts.size(), 1u);

        // Logging starts again.
        const std::string path = display.Folder() + "/again.log";
        ASSERT_TRUE(window.StartLog(path));
        EXPECT_FALSE(bar->IsEnabled(ZulDisplayId::kStartLog));
        window.GetEngine().WithSettings([](CZulMeasState& s) {
            // A change of unit forces a new shown reading into the second log.
            s.SetUnit(CZulMeasState::kWatt);
            return 0;
        });
        ASSERT_TRUE(display.WaitForReading("mW"));
        window.StopLog();
        // A non-empty file shows that logging works again after the failure.
        EXPECT_GT(std::filesystem::file_size(path), 0u);
    }
    SetMessageBox(nullptr);
}

// Every drawn field, button and edit of the window lies inside it and on
// no other; each lies wholly on a panel of the picture or off it, and the
// panels show whole and apart.
TEST(GuiLumetraPresentation, BothLayoutsKeepEveryPieceInsideTheWindowAndApart) {
    for (const bool alternative : {false, true}) {
        SCOPED_TRACE(alternative ? "Parvix" : "standard");
        Display display(5e-3, alternative);
        ASSERT_TRUE(display.created);
        CZulDisplayWindow& window = display.Window();
        ASSERT_TRUE(display.WaitForReading("5.000"));
        // Pieces are in client coordinates, so the client rectangle starts at the origin.
        const wxRect client(wxPoint(0, 0), window.GetClientSize());
        std::vector<std::pair<std::string, wxRect>> pieces;
        for (int i = 0; i < CZulDisplayDlg::kFieldCount; ++i) {
            const CRectI& r = window.Field(i).GetRect();
            pieces.emplace_back("field " + std::to_string(i), wxRect(r.left, r.top, r.Width(), r.Height()));
        }
        // The 11 drawn buttons, indices 0 to 10.
        for (int i = 0; i < 11; ++i)
            pieces.emplace_back("button " + std::to_string(i), window.Button(i).GetWindow()->GetRect());
        for (const int id : {ZulDisplayId::kFrequency, ZulDisplayId::kOffset, ZulDisplayId::kCount})
            pieces.emplace_back("edit " + std::to_string(id), window.FindWindow(id)->GetRect());
        // Each piece must lie inside the client area and miss every later piece, so each pair is
        // tested once.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const auto& [name, rect] = pieces[i];
            EXPECT_TRUE(client.Contains(rect)) << name;
            for (std::size_t j = i + 1; j < pieces.size(); ++j)
                EXPECT_FALSE(rect.Intersects(pieces[j].second)) << name << " / " << pieces[j].first;
        }
        const auto& panels = GetDisplayLayout(alternative).panels;
        for (std::size_t p = 0; p < panels.size(); ++p) {
            const wxRect panel(panels[p].x, panels[p].y, panels[p].width, panels[p].height);
            // Its border shows: it keeps off the window's edges.
            EXPECT_TRUE(wxRect(client).Deflate(1).Contains(panel)) << "panel " << p;
            for (std::size_t q = p + 1; q < panels.size(); ++q)
                EXPECT_FALSE(
                    panel.Intersects(wxRect(panels[q].x, panels[q].y, panels[q].width, panels[q].height)))
                    << "panels " << p << " / " << q;
            for (const auto& [name, rect] : pieces)
                EXPECT_TRUE(panel.Contains(rect) || !panel.Intersects(rect))
                    << "panel " << p << " / " << name;
        }
    }
}

TEST(GuiLumetraPresentation, SimulatedSourceAlternatesItsValues) {
    // simulate set: there is no sensor on the bus, and the tool's simulated source gives the
    // readings.
    Display display(0.0, false, true);
    ASSERT_TRUE(display.created);
    CZulDisplayWindow& window = display.Window();
    // Without a sensor the reset is never answered: only an action takes
    // the dialogue on to measuring.
    // the dialogue on to measuring. The delayed start resets it a second time.
    std::atomic<int> resets{0};
    window.GetEngine().SetStateObserver([&](int state) {
        if (state == CZulDisplayEngine::kWaitReset) ++resets;
    });
    ASSERT_TRUE(PumpUntil([&] { return resets.load() >= 2; }));
    // Zero() is the action that takes the engine from waiting for the reset on to measuring.
    window.GetEngine().Zero();
    // The simulated source must show both 2 W and 3 W in turn.
    ASSERT_TRUE(display.WaitForReading("2.000 W"))
        << window.GetValueText() << " state " << window.GetEngine().GetState() << " last "
        << window.GetEngine().GetLastValue();
    ASSERT_TRUE(display.WaitForReading("3.000 W")) << window.GetValueText();
    // Watts without a prefix keep the prefix's place.
    EXPECT_EQ(window.Field(DisplayField::kUnit).GetText(), " W");
    EXPECT_FALSE(windowtest::SaveScreenshot(window, "lumetra_watts").empty());
}

// A relative reading that shows as zero shows no sign of a deviation.
TEST(GuiLumetraPresentation, RelativeReadingThatShowsZeroIsPositive) {
    Display display(0.0, false, true);
    ASSERT_TRUE(display.created);
    CZulDisplayWindow& window = display.Window();
    CSimulateMeas& source = display.Tool().Simulation();
    // 2 W, then 1 ppm of it above and below.
    source.SetJitter(true);
    source.value1Text = "2.0";
    source.jitterText = "2e-6";
    source.ParseTexts();
    // Percent against a 2.0 W reference: 2e-6 W off is 1e-4 %, far below the two decimals shown,
    // so the value rounds to 0.00.
    window.GetEngine().WithSettings([](CZulMeasState& s) {
        s.SetUnit(CZulMeasState::kPercent);
        s.SetReference(2.0);
        return 0;
    });
    std::atomic<int> resets{0};
    window.GetEngine().SetStateObserver([&](int state) {
        if (state == CZulDisplayEngine::kWaitReset) ++resets;
    });
    ASSERT_TRUE(PumpUntil([&] { return resets.load() >= 2; }));
    window.GetEngine().Zero();
    ASSERT_TRUE(display.WaitForReading("%")) << window.GetValueText();
    // Four readings in turn are checked, whichever side of the reference each falls on. Each must
    // show 0.00 with a + sign.
    for (int reading = 0; reading < 4; ++reading) {
        const std::uint32_t count = window.GetEngine().GetReadingCount();
        ASSERT_TRUE(PumpUntil([&] { return window.GetEngine().GetReadingCount() > count; }));
        // The short pump lets the new reading be drawn into the fields before they are read.
        windowtest::Pump(20);
        // The value is padded on the left with spaces to nine characters.
        EXPECT_EQ(window.Field(DisplayField::kValue).GetText(), "     0.00");
        EXPECT_EQ(window.Field(DisplayField::kSign).GetText(), "+") << "reading " << reading;
    }
    EXPECT_FALSE(windowtest::SaveScreenshot(window, "lumetra_percent_zero").empty());
}

TEST(GuiLumetraPresentation, RefreshPeriodDialogKeepsItsLimits) {
    uitest::RecordingMessageBox box;
    SetMessageBox(&box);
    {
        CDisplayRefreshRate dialog(nullptr, 200);
        EXPECT_EQ(dialog.GetEntry(), "200");
        struct Case {
            const char* entry;
            bool accepted;
            const char* after;
        } cases[] = {
            {"39", false, "40"}, {"5001", false, "5000"}, {"40", true, "40"}, {"5000", true, "5000"}};
        for (const auto& c : cases) {
            dialog.SetEntry(c.entry);
            EXPECT_EQ(dialog.TakeEntry(), c.accepted) << c.entry;
            EXPECT_EQ(dialog.GetEntry(), c.after) << c.entry;
        }
        // The last accepted entry, 5000, is the rate.
        EXPECT_EQ(dialog.GetRate(), 5000);
    }
    SetMessageBox(nullptr);
    EXPECT_TRUE(box.Saw("Minimum: 40 ms"));
    EXPECT_TRUE(box.Saw("Maximum: 5000 ms"));
}

TEST(GuiLumetraPresentation, StatusWindowsListErrorsOnceAndTheSensorsAnswers) {
    Display display(1e-3);
    ASSERT_TRUE(display.created);
    CZulDisplayWindow& window = display.Window();
    ASSERT_TRUE(display.WaitForReading("1.000"));

    // Two errors are queued, and the queue is opened twice. It must still list them once each: two
    // entries and two lines.
    window.AddErrorQueueEntry(129);
    window.AddErrorQueueEntry(130);
    window.OpenErrorQueue();
    window.OpenErrorQueue();
    ASSERT_TRUE(PumpUntil([&] { return window.ErrorQueue().IsOpen(); }));
    windowtest::Pump(50);
    EXPECT_EQ(window.ErrorQueue().GetErrors().size(), 2u);
    const std::string errors = window.ErrorQueue().GetPaneText();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;

    // The pane fills with lines of the form key : value once the sensor answers.
    window.GetEngine().ReadSensorStatus();
    ASSERT_TRUE(PumpUntil([&] {
        const std::string pane = window.SensorStatus().GetPaneText();
        return pane.find(" : ") != std::string::npos && pane.find('\n') != std::string::npos;
    })) << window.SensorStatus().GetPaneText();
    for (const int id : {1042, 1020})
        EXPECT_NE(wxDynamicCast(window.SensorStatus().GetWindow()->FindWindow(id), wxButton), nullptr) << id;
    EXPECT_FALSE(
        windowtest::SaveScreenshot(*window.SensorStatus().GetWindow(), "lumetra_sensor_status").empty());
}

// Runs the sender program built in as LUMETRA_REMOTE_SENDER with args after its path. Returns its
// exit status, or -1 when it cannot start.
int RunSender(const std::vector<std::string>& args) {
    std::vector<std::string> argv{LUMETRA_REMOTE_SENDER};
    argv.insert(argv.end(), args.begin(), args.end());
    testprocess::ChildProcess sender;
    return sender.Start(argv) ? sender.Wait() : -1;
}

TEST(GuiLumetraPresentation, AnotherProgramSetsFrequencyRefreshAndResolution) {
    Display display(1e-3);
    ASSERT_TRUE(display.created);
    CZulDisplayWindow& window = display.Window();
    ASSERT_TRUE(display.WaitForReading("1.000"));
    const std::string path = window.Remote().GetPath();
    ASSERT_FALSE(path.empty());
    const std::string remote = std::to_string(WM_DISPLAY_REMOTE);
    // Three records follow the socket path, each a message number and two parameters. The
    // frequency text 50.0 must end up as 50e6 in the settings, and the parameters 1 and 2 as
    // resolution 3.
    ASSERT_EQ(RunSender({path, remote, "f:50.0", "0", remote, "250", "1", remote, "1", "2"}), 0);
    ASSERT_TRUE(PumpUntil([&] {
        return window.GetEngine().GetRefreshRate() == 250 &&
               window.GetEngine().WithSettings([](CZulMeasState& s) { return s.GetResolution(); }) == 3 &&
               window.GetEngine().WithSettings([](CZulMeasState& s) { return s.GetFrequency(); }) == 50e6;
    }));
    window.CloseTool();
    windowtest::Pump(50);
    // Closing the tool removes its socket file.
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Records whose frequency is no finite number are refused; an empty packet
// between records is passed over.
TEST(GuiLumetraPresentation, AnotherProgramsFrequencyThatIsNoNumberIsRefused) {
    uitest::RecordingMessageBox box;
    SetMessageBox(&box);
    {
        Display display(1e-3);
        ASSERT_TRUE(display.created);
        CZulDisplayWindow& window = display.Window();
        ASSERT_TRUE(display.WaitForReading("1.000"));
        const std::string remote = std::to_string(WM_DISPLAY_REMOTE);
        // Records with a NaN or infinite frequency come between empty packets. The final refresh
        // record of 250 marks the point when everything before it was handled.
        ASSERT_EQ(RunSender({window.Remote().GetPath(), remote, "f:nan", "0", "empty", remote, "f:inf", "0",
                             remote, "f:-inf", "0", "empty", remote, "250", "1"}),
                  0);
        // Records are handled in order: the last one shows the others were.
        ASSERT_TRUE(PumpUntil([&] { return window.GetEngine().GetRefreshRate() == 250; }));
        // The frequency keeps its value 50 in the engine, the edit and the settings (50e6), since
        // each non-finite one was refused.
        EXPECT_EQ(window.GetEngine().GetFrequencyText(), "50");
        wxTextCtrl* frequency = wxDynamicCast(window.FindWindow(ZulDisplayId::kFrequency), wxTextCtrl);
        ASSERT_NE(frequency, nullptr);
        EXPECT_EQ(frequency->GetValue(), "50");
        ASSERT_TRUE(display.WaitForReading("1.000"));
        EXPECT_EQ(window.GetEngine().WithSettings([](CZulMeasState& s) { return s.GetFrequency(); }), 50e6);
    }
    SetMessageBox(nullptr);
    // Refused records raise no message box.
    EXPECT_TRUE(box.texts.empty()) << box.texts.front();
}

// Under SMU the display has no menu, and Ctrl+F typed into it reaches the
// "StatusBar" window as Ctrl+F.
TEST(GuiLumetraPresentation, SmuForwardsCtrlLettersToTheStatusBarWindow) {
    // The window titled StatusBar is the target. Its panel takes keys and records every key-down
    // other than Ctrl itself, together with whether Ctrl was held.
    auto* statusBar = new wxFrame(nullptr, wxID_ANY, "StatusBar", wxDefaultPosition, wxSize(200, 100));
    auto* panel = new wxPanel(statusBar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    std::vector<std::pair<int, bool>> keys;
    panel->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_CONTROL) keys.emplace_back(e.GetKeyCode(), e.ControlDown());
    });
    statusBar->Show();
    {
        Display display(1e-3, false, false, "SMU");
        ASSERT_TRUE(display.created);
        CZulDisplayWindow& window = display.Window();
        EXPECT_EQ(window.GetMenuBar(), nullptr);
        window.Raise();
        // Focus goes to a drawn button so the typed key starts in the display.
        window.Button(1).GetWindow()->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == window.Button(1).GetWindow(); }, 10));
        wxUIActionSimulator typing;
        // Typed as a lower-case f with Ctrl, it must reach the panel as key code F with Ctrl down.
        typing.Char('f', wxMOD_CONTROL);
        ASSERT_TRUE(PumpUntil([&] { return !keys.empty(); }, 20));
    }
    // The frame outlives the display and is destroyed only after it. keys[0] exists because the
    // wait above saw at least one key.
    statusBar->Destroy();
    windowtest::Pump(20);
    EXPECT_EQ(keys[0], std::make_pair(static_cast<int>('F'), true));
}

TEST(GuiLumetraPresentation, StatusBarKeysReachTheStatusBarWindow) {
    auto* statusBar = new wxFrame(nullptr, wxID_ANY, "StatusBar", wxDefaultPosition, wxSize(200, 100));
    auto* panel = new wxPanel(statusBar, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    std::vector<std::pair<int, bool>> keys;
    panel->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
        if (e.GetKeyCode() != WXK_CONTROL) keys.emplace_back(e.GetKeyCode(), e.ControlDown());
    });
    statusBar->Show();
    windowtest::Pump(50);
    {
        Display display(1e-3);
        ASSERT_TRUE(display.created);
        CZulDisplayWindow& window = display.Window();
        window.Raise();
        windowtest::Pump(50);
        // The panel is given the focus so the keys the display forwards land on it.
        panel->SetFocus();
        window.HandleRemoteMessage(WM_STATUSBAR_KEY, 0, 0);      // Ctrl+F
        window.HandleRemoteMessage(WM_STATUSBAR_FKEY, 0x71, 0);  // Ctrl+F2
        ASSERT_TRUE(PumpUntil([&] { return keys.size() >= 2; }, 20)) << keys.size();
    }
    statusBar->Destroy();
    windowtest::Pump(20);
    EXPECT_EQ(keys[0], std::make_pair(static_cast<int>('F'), true));
    EXPECT_EQ(keys[1], std::make_pair(static_cast<int>(WXK_F2), true));
}

}  // namespace

namespace {

// Gives each test its own settings folder.
class LumetraDisplaySettings : public uitest::SettingsFolder {};

TEST_F(LumetraDisplaySettings, ColoursAndRefreshPeriodPersistWithTheirDefaults) {
    {
        // Loading from an empty settings folder gives the defaults, among them a refresh period of
        // 200.
        CZulDisplayDlg loaded;
        CArchive load(CArchive::kLoad);
        loaded.Serialize(load);
        EXPECT_EQ(loaded.colours[7], 8553092u);
        EXPECT_EQ(loaded.colours[0], 8421504u);
        EXPECT_EQ(loaded.colours[13], 8421504u);
        EXPECT_EQ(loaded.refreshRate, 200);
    }
    CZulDisplayDlg saved;
    saved.colours[0] = 0x123456;
    saved.colours[12] = 0x654321;
    saved.refreshRate = 750;
    CArchive store(CArchive::kStore);
    // Section numbers are reset before each Serialize, so storing and loading use the same
    // numbering.
    ResetSectionNumbers();
    saved.Serialize(store);
    // The stored settings are written out and read back, so the loads below see the file.
    SaveAndReopen();
    for (const int version : {2010, 2009}) {
        // With Version 2010 colour 0 comes back as stored. With 2009 it falls back to 0x808080,
        // while colour 12 and the period survive both.
        IniWriteInt("Ardeno", "Version", version);
        CZulDisplayDlg loaded;
        CArchive load(CArchive::kLoad);
        ResetSectionNumbers();
        loaded.Serialize(load);
        // Another settings version brings the default colours back, except
        // those of the bar and its labels.
        EXPECT_EQ(loaded.colours[0], version == 2010 ? 0x123456u : 0x808080u);
        EXPECT_EQ(loaded.colours[12], 0x654321u);
        EXPECT_EQ(loaded.refreshRate, 750);
    }
}

}  // namespace

namespace {

TEST(GuiLumetraKeyboard, EnterPressesAFocusedDrawnButtonOncePerKeyPress) {
    Display display(1e-3);
    ASSERT_TRUE(display.created);
    CZulDisplayWindow& window = display.Window();
    int barClicks = 0, wattClicks = 0;
    // Clicks are counted by id. Skip lets the window's own handlers still run.
    window.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent& e) {
            ++barClicks;
            e.Skip();
        },
        ZulDisplayId::kBarOn);
    window.Bind(
        wxEVT_BUTTON,
        [&](wxCommandEvent& e) {
            ++wattClicks;
            e.Skip();
        },
        ZulDisplayId::kWatt);
    window.Raise();
    windowtest::Pump(50);
    wxUIActionSimulator keys;
    int keyUps = 0;
    // Key-ups on button 10 are counted so the test knows the held key has been fully handled
    // before the focus moves.
    window.Button(10).GetWindow()->Bind(wxEVT_KEY_UP, [&](wxKeyEvent& e) {
        ++keyUps;
        e.Skip();
    });
    window.Button(10).GetWindow()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == window.Button(10).GetWindow(); }, 10));
    // A held key: two key-downs, one key-up.
    keys.KeyDown(WXK_RETURN);
    keys.KeyDown(WXK_RETURN);
    keys.KeyUp(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return keyUps == 1; }, 10));
    window.Button(1).GetWindow()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == window.Button(1).GetWindow(); }, 10));
    // Enter on button 1 must click the watt button once.
    keys.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([&] { return wattClicks == 1; }, 10));
    EXPECT_EQ(barClicks, 1);
    EXPECT_FALSE(window.Button(10).IsLatched());
}

}  // namespace

namespace {

// Without a window manager the keys go to the window under the pointer.
void PointAt(wxWindow& window) {
    const wxRect rect = window.GetScreenRect();
    // The pointer goes to the window's centre.
    wxUIActionSimulator().MouseMove(rect.GetLeft() + rect.GetWidth() / 2,
                                    rect.GetTop() + rect.GetHeight() / 2);
    window.Raise();
}

TEST(GuiLumetraKeyboard, EnterShowsTheButtonPressedUntilTheKeyGoesUp) {
    Display display(1e-3);
    ASSERT_TRUE(display.created);
    CZulDisplayWindow& window = display.Window();
    PointAt(window);
    windowtest::Pump(50);
    CUserButton& watt = window.Button(1);
    watt.GetWindow()->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == watt.GetWindow(); }, 10));
    // The button must draw its focused, released state before Enter goes down.
    ASSERT_TRUE(PumpUntil([&] { return watt.GetState() == kButtonUpFocus; }, 10)) << watt.GetState();
    wxUIActionSimulator keys;
    keys.KeyDown(WXK_RETURN);
    // While Enter is held the button draws as pressed, which the screenshot records.
    EXPECT_TRUE(PumpUntil([&] { return watt.GetState() == kButtonDownFocus; }, 10)) << watt.GetState();
    EXPECT_FALSE(windowtest::SaveScreenshot(window, "lumetra_enter_pressed").empty());
    keys.KeyUp(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return watt.GetState() == kButtonUpFocus; }, 10)) << watt.GetState();
}

// The refresh tick counts the time without input; the test ticks the
// engine's refresh timer itself, at the longest period.
class IdleDisplay {
public:
    explicit IdleDisplay(bool alternative) : display(1e-3, alternative) {}
    CZulDisplayWindow& Window() { return display.Window(); }
    void Tick(int times) {
        // Calls the engine's timer handler directly, so ticks count whatever the real time.
        for (int i = 0; i < times; ++i) Window().GetEngine().OnTimer(CZulDisplayEngine::kRefreshTimer);
        windowtest::Pump(20);
    }
    Display display;
};

TEST(GuiLumetraKeyboard, AMinuteWithoutInputMovesTheFocusToItsRestingPlace) {
    IdleDisplay idle(true);
    ASSERT_TRUE(idle.display.created);
    CZulDisplayWindow& window = idle.Window();
    ASSERT_TRUE(idle.display.WaitForReading("1.000"));
    window.SetRefreshRate(kMaxRefreshMs);  // 12 ticks make a minute
    PointAt(window);
    wxWindow* frequency = window.FindWindow(ZulDisplayId::kFrequency);
    // The resting control exists only in the alternative layout, which this test uses.
    wxWindow* rest = window.FindWindow(kIdleFocusControl);
    ASSERT_NE(rest, nullptr);
    int keyDowns = 0, clicks = 0;
    frequency->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& e) {
        ++keyDowns;
        e.Skip();
    });
    frequency->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& e) {
        ++clicks;
        e.Skip();
    });
    auto focusFrequency = [&] {
        frequency->SetFocus();
        return PumpUntil([&] { return wxWindow::FindFocus() == frequency; }, 10);
    };
    ASSERT_TRUE(focusFrequency());
    // One tick of the real timer may come between: 11 ticks stay at or
    // below the minute, 13 are above it.
    idle.Tick(11);
    EXPECT_EQ(wxWindow::FindFocus(), frequency);
    idle.Tick(2);
    EXPECT_EQ(wxWindow::FindFocus(), rest);
    EXPECT_FALSE(windowtest::SaveScreenshot(window, "lumetra_idle_focus").empty());

    // A key press, and a left click into the edit, start the minute again.
    wxUIActionSimulator input;
    ASSERT_TRUE(focusFrequency());
    idle.Tick(11);
    // Input here restarts the count. Without the restart, 11 + 11 = 22 ticks would pass the 12 of
    // a minute.
    input.Char(WXK_END);
    ASSERT_TRUE(PumpUntil([&] { return keyDowns > 0; }, 10));
    idle.Tick(11);
    EXPECT_EQ(wxWindow::FindFocus(), frequency) << "a key press is input";
    const wxRect edit = frequency->GetScreenRect();
    input.MouseMove(edit.GetLeft() + edit.GetWidth() / 2, edit.GetTop() + edit.GetHeight() / 2);
    // A real click at the edit's centre, after the pointer has moved there.
    input.MouseClick();
    ASSERT_TRUE(PumpUntil([&] { return clicks > 0; }, 10));
    idle.Tick(11);
    EXPECT_EQ(wxWindow::FindFocus(), frequency) << "a click is input";
    // Two ticks after the 11 pass the minute, so the focus goes to the resting control.
    idle.Tick(2);
    EXPECT_EQ(wxWindow::FindFocus(), rest);
}

TEST(GuiLumetraKeyboard, StandardLayoutKeepsTheFocusWhereItWas) {
    IdleDisplay idle(false);
    ASSERT_TRUE(idle.display.created);
    CZulDisplayWindow& window = idle.Window();
    ASSERT_TRUE(idle.display.WaitForReading("1.000"));
    // The standard layout has no resting control, so 30 ticks, two and a half minutes, leave the
    // focus where it was.
    EXPECT_EQ(window.FindWindow(kIdleFocusControl), nullptr);
    window.SetRefreshRate(kMaxRefreshMs);
    window.Raise();
    wxWindow* frequency = window.FindWindow(ZulDisplayId::kFrequency);
    frequency->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == frequency; }, 10));
    idle.Tick(30);
    EXPECT_EQ(wxWindow::FindFocus(), frequency);
}

// Through the menu bar by keys, as the user chooses it (Alt+O is the
// analog bar's On): F10, over to Options, down to the item, Enter.
void ChooseReadErrorQueue(CZulDisplayWindow& window) {
    PointAt(window);
    windowtest::Pump(50);
    wxUIActionSimulator keys;
    keys.Char(WXK_F10);
    windowtest::Pump(200);
    // Three Rights move from the first menu to Options and two Downs reach the item. The pumps let
    // each menu step settle.
    for (const int key : {WXK_RIGHT, WXK_RIGHT, WXK_RIGHT, WXK_DOWN, WXK_DOWN}) {
        keys.Char(key);
        windowtest::Pump(100);
    }
    keys.Char(WXK_RETURN);
}

TEST(GuiLumetraMenu, ReadErrorQueueIsACommandItsMarkTellsOfCollectedErrors) {
    Display display(1e-3);
    ASSERT_TRUE(display.created);
    CZulDisplayWindow& window = display.Window();
    ASSERT_TRUE(display.WaitForReading("1.000"));
    std::atomic<int> triggers{0};
    window.GetEngine().SetStateObserver([&](int state) {
        if (state == CZulDisplayEngine::kTrigger) ++triggers;
    });
    wxMenuBar* bar = window.GetMenuBar();
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        // The queue window is destroyed first, so each pass must open it again through the menu.
        window.ErrorQueue().Destroy();
        triggers = 0;
        ChooseReadErrorQueue(window);
        ASSERT_TRUE(PumpUntil([&] { return window.ErrorQueue().IsOpen(); }, 20));
        EXPECT_GE(triggers.load(), 1) << "opening the error queue restarts the trigger loop";
        // With no errors collected, the item's check mark stays off even after it is chosen.
        EXPECT_FALSE(bar->IsChecked(ZulDisplayId::kReadErrors));
    }
    // Once an error is collected the mark turns on and stays on through later openings.
    window.AddErrorQueueEntry(129);
    ASSERT_TRUE(PumpUntil([&] { return bar->IsChecked(ZulDisplayId::kReadErrors); }, 10));
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        window.ErrorQueue().Destroy();
        ChooseReadErrorQueue(window);
        ASSERT_TRUE(PumpUntil([&] { return window.ErrorQueue().IsOpen(); }, 20));
        EXPECT_TRUE(bar->IsChecked(ZulDisplayId::kReadErrors));
    }
    // The one error is listed once, however often the queue was opened.
    EXPECT_EQ(window.ErrorQueue().GetErrors().size(), 1u);
}

}  // namespace

namespace {

class LumetraSimulationPlace : public uitest::SettingsFolder {};

TEST_F(LumetraSimulationPlace, SimulationWindowOpensWhereItWasLeft) {
    const wxPoint place(137, 151);
    {
        Display display(0.0, false, true);
        ASSERT_TRUE(display.created);
        display.Window().OpenSimulation();
        CSimulateMeasWindow* simulation = display.Window().GetSimulationWindow();
        ASSERT_NE(simulation, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return simulation->IsShown(); }, 10));
        // The window is moved to a fixed place, and once the move has settled the tool is stored
        // with it.
        simulation->Move(place);
        ASSERT_TRUE(PumpUntil([&] { return simulation->GetPosition() == place; }, 10))
            << simulation->GetPosition().x << "," << simulation->GetPosition().y;
        windowtest::Pump(50);
        CArchive store(CArchive::kStore);
        ResetSectionNumbers();
        display.Tool().Serialize(store);
    }
    SaveAndReopen();
    CZulDisplayDlg loaded;
    CArchive load(CArchive::kLoad);
    ResetSectionNumbers();
    loaded.Serialize(load);
    // A fresh simulation window built from the loaded settings must open at the stored place.
    auto* simulation =
        new CSimulateMeasWindow(nullptr, loaded.Simulation(), loaded.SimulationLayout(), {}, {});
    simulation->Show();
    EXPECT_TRUE(PumpUntil([&] { return simulation->GetPosition() == place; }, 10))
        << simulation->GetPosition().x << "," << simulation->GetPosition().y;
    EXPECT_FALSE(windowtest::SaveScreenshot(*simulation, "lumetra_simulation_window").empty());
    simulation->Destroy();
    windowtest::Pump(20);
}

}  // namespace
