// The firmware update and USB debug windows keep their placement and their
// pane's font and colours in the settings file: a save with the window
// moved, grown and restyled, then a load into a fresh tool object, gives the
// next window the same look. Sections are numbered in the order the tools
// serialise them, so their names and order in the file are checked as well.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

#include "ArdenoDlg.h"
#include "CCommandSwitches.h"
#include "CIniFile.h"
#include "CUsbLayer.h"
#include "DebugDlg.h"
#include "SectionNumbers.h"
#include "simsensor/SimUsbBus.h"
#include "support/WindowTest.h"
#include "ui_test_support.h"

namespace {

namespace fs = std::filesystem;

using windowtest::Pump;

class QuietConsole : public CMessageWindow {
public:
    bool IsWindow() const override { return true; }
    void PostMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
    void SetTimer(int, unsigned) override {}
    void KillTimer(int) override {}
};

// Colours are compared as "#RRGGBB" text, so a failure prints readable values.
std::string Html(const wxColour& colour) { return colour.GetAsString(wxC2S_HTML_SYNTAX).utf8_string(); }

// One tool as these tests see it.
struct ToolCase {
    const char* name;
    // make builds a fresh tool, and font reaches the CWinFont that styles that tool's pane.
    std::function<std::unique_ptr<CConsoleTool>()> make;
    std::function<CWinFont&(CConsoleTool&)> font;
    int paneId;
    std::vector<std::string> sections;  // in the order of the file
    const char* resizeSection;
    const char* fontSection;
    int ownHeight;  // the pane's font height before any choice
    wxColour ownBackground, ownText;
};

// The firmware update tool writes its combo and hex view sections first. That is why its pane's
// layout and font sections are the ones numbered 00002.
std::vector<ToolCase> Cases() {
    return {
        {"firmware update",
         [] { return std::make_unique<CArdenoDlg>(); },
         [](CConsoleTool& t) -> CWinFont& { return static_cast<CArdenoDlg&>(t).PaneFont(); },
         ArdenoId::kStatePane,
         // The file combo (with its hex view's layout and font) comes first.
         {"UserCB00001", "BinaryView", "Resize00001", "Font00001", "Resize00002", "Font00002"},
         "Resize00002",
         "Font00002",
         -14,
         wxColour(0xFF, 0xFF, 0xE1),
         wxColour(0xFF, 0x00, 0x00)},
        {"debug window",
         [] { return std::make_unique<CDebugDlg>(); },
         [](CConsoleTool& t) -> CWinFont& { return static_cast<CDebugDlg&>(t).PaneFont(); },
         DebugId::kLogPane,
         {"Font00001", "Resize00001"},
         "Resize00001",
         "Font00001",
         -11,
         wxColour(0xFF, 0xFF, 0xFF),
         wxColour(0x00, 0x80, 0x80)},
    };
}

struct UpdateWindowSettings : uitest::SettingsFolder {
    QuietConsole console;
    CCommandSwitches switches;
    std::shared_ptr<SimUsbBus> bus = std::make_shared<SimUsbBus>();
    std::unique_ptr<CUsbLayer> link;
    wxFrame* frame = nullptr;

    void SetUp() override {
        SettingsFolder::SetUp();
        bus->AddSensor();
        SetUsbBackend(bus);
        link = std::make_unique<CUsbLayer>(&console);
        frame = new wxFrame(nullptr, wxID_ANY, "ZUL Control Console", wxPoint(10, 10), wxSize(200, 120));
        frame->Show();
    }
    void TearDown() override {
        frame->Destroy();
        Pump(100);
        link.reset();
        SetUsbBackend(nullptr);
        SettingsFolder::TearDown();
    }

    // A settings pass as the console runs it for its tools.
    static void Pass(CConsoleTool& tool, CArchive::Mode mode) {
        // Section numbers are reset before each pass, so every pass numbers its sections from the
        // start, which the expected names assume.
        CArchive archive(mode);
        ResetSectionNumbers();
        tool.Serialize(archive);
    }
    // The tool is attached before it loads, as the console does before a settings pass.
    std::unique_ptr<CConsoleTool> LoadedTool(const ToolCase& c) {
        auto tool = c.make();
        tool->Attach({&console, link.get(), &switches, false});
        Pass(*tool, CArchive::kLoad);
        return tool;
    }
    wxTopLevelWindow* Open(CConsoleTool& tool) {
        EXPECT_TRUE(tool.CreateToolWindow(frame));
        Pump(100);
        return static_cast<wxTopLevelWindow*>(tool.GetToolWindow());
    }
    static void Close(CConsoleTool& tool) {
        tool.DestroyToolWindow();
        Pump(100);
    }
    std::vector<std::string> SectionsOfFile() const {
        CIniSections sections;
        EXPECT_TRUE(sections.Read(iniPath.string()));
        std::vector<std::string> names;
        // Names are collected in the order they appear in the file.
        for (std::size_t i = 0; i < sections.GetSize(); ++i) names.push_back(sections[i].name);
        return names;
    }
};

// With nothing stored, loading must leave each pane with its tool's own font height, face and
// colours.
TEST_F(UpdateWindowSettings, NothingStoredGivesTheToolsOwnPaneLook) {
    for (const ToolCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto tool = LoadedTool(c);
        wxTopLevelWindow* window = Open(*tool);
        ASSERT_NE(window, nullptr);
        const CWinFont& font = c.font(*tool);
        wxWindow* pane = window->FindWindow(c.paneId);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(font.GetLogFont().lfHeight, c.ownHeight);
        EXPECT_EQ(font.GetLogFont().lfFaceName, "Courier New");
        // The pane must carry the very font the CWinFont object built.
        EXPECT_TRUE(pane->GetFont() == font.GetFont());
        EXPECT_EQ(Html(pane->GetBackgroundColour()), Html(c.ownBackground));
        EXPECT_EQ(Html(pane->GetForegroundColour()), Html(c.ownText));
        Close(*tool);
    }
    EXPECT_EQ(messages.texts, std::vector<std::string>{});
}

TEST_F(UpdateWindowSettings, SaveThenLoadRestoresPlacementAndPaneFont) {
    for (const ToolCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // Both the store and the file are removed, so each case starts with nothing stored.
        // Otherwise the firmware case's sections would still be in the file for the debug case.
        DeleteIniStore();
        fs::remove(iniPath);

        auto first = LoadedTool(c);
        wxTopLevelWindow* window = Open(*first);
        ASSERT_NE(window, nullptr);
        const wxSize made = window->GetSize();
        // The window is moved to 70,50 and grown by 80 by 60. Only the size is asserted, because
        // the position is read back from wherever the window actually ended up.
        window->SetSize(70, 50, made.x + 80, made.y + 60);
        Pump(200);
        const wxRect placed = window->GetRect();
        ASSERT_EQ(placed.GetSize(), wxSize(made.x + 80, made.y + 60));
        // What the font and colour dialogs would leave behind.
        CWinFont& font = c.font(*first);
        // This sets the point size, text colour and background, then UpdateFont rebuilds the font
        // from them before the store.
        font.SetPointSize(14);
        font.SetFontColor(RGB(0x10, 0x20, 0x30));
        font.SetBckColor(RGB(1, 2, 3));
        font.UpdateFont();
        Pass(*first, CArchive::kStore);
        Close(*first);
        ASSERT_TRUE(DeleteIniStore());  // writes the file; the next store reads it again

        // The exact list also checks the order in which the sections were written.
        EXPECT_EQ(SectionsOfFile(), c.sections);
        const struct {
            const char* section;
            const char* key;
            int value;
        } stored[] = {
            {c.resizeSection, "PosLeft", placed.GetLeft()},
            {c.resizeSection, "PosTop", placed.GetTop()},
            {c.resizeSection, "PosRight", placed.GetLeft() + placed.GetWidth()},
            {c.resizeSection, "PosBottom", placed.GetTop() + placed.GetHeight()},
            {c.resizeSection, "Length", 44},
            {c.fontSection, "Height", -19},  // 14 points: -(1400 / 72) rounded
            {c.fontSection, "SizeY", -19},
            {c.fontSection, "BckColor", 0x030201},
            {c.fontSection, "FontColor", 0x302010},
        };
        // PosRight and PosBottom are the edges: a left of 70 with a width of 280 is stored as 350.
        // RGB(1,2,3) is stored as 0x030201, red in the lowest byte. A missing key reads back as
        // -12345 and fails.
        for (const auto& s : stored)
            EXPECT_EQ(IniReadInt(s.section, s.key, -12345), s.value) << s.section << " " << s.key;
        EXPECT_EQ(IniReadString(c.fontSection, "FaceName", ""), "Courier New");

        auto second = LoadedTool(c);
        wxTopLevelWindow* again = Open(*second);
        ASSERT_NE(again, nullptr);
        // The whole rectangle must match, not just its size.
        EXPECT_EQ(again->GetRect(), placed);
        wxWindow* pane = again->FindWindow(c.paneId);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(c.font(*second).GetLogFont().lfHeight, -19);
        EXPECT_TRUE(pane->GetFont() == c.font(*second).GetFont());
        // "#010203" is the RGB(1,2,3) background that was stored.
        EXPECT_EQ(Html(pane->GetBackgroundColour()), "#010203");
        EXPECT_EQ(Html(pane->GetForegroundColour()), "#102030");
        Close(*second);
    }
    // Neither case may show a message box.
    EXPECT_EQ(messages.texts, std::vector<std::string>{});
}

}  // namespace
