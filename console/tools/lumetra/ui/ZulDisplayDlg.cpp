/*
 * Runs the measurement display tool, which shows sensor readings in W, dBm, dB or percent.
 * CZulDisplayDlg holds what persists between windows: settings, colours, simulation and refresh
 * period. CZulDisplayWindow is built from that state and owns a CZulDisplayEngine, which talks
 * through a USB display link and calls back into the window; those callbacks only queue work with
 * CallAfter, so drawing stays in call order. All drawing goes into a composite bitmap, refilled
 * from a pre-drawn background, that the paint handler copies to the canvas. Shutdown stops the
 * remote server, log and engine before settings return to the tool.
 */
#include "ZulDisplayDlg.h"

#include <cctype>
#include <cmath>
#include <vector>
#include <cstdio>
#include <cstring>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "CIniFile.h"
#include "CCommandSwitches.h"
#include "CUsbLayer.h"
#include "MessageBox.h"
#include "WxMessageWindow.h"
#include "lumetra/DisplayLink.h"
#include "lumetra/DisplayPresentation.h"

// Draws the static picture that the fields and buttons are laid over.
wxBitmap MakeDisplayBackground(const DisplayLayout& layout);

namespace {
// The shown value before the first refresh: a reading nobody sends, so the
// first refresh always shows.
float InitialShownValue() {
    // memcpy gives a float with exactly these bits without casting through a pointer.
    const std::uint32_t bits = 0xAEDBE6FFu;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Compares raw bits, so a repeated NaN counts as unchanged while 0.0 and -0.0 count as different,
// unlike ==.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// COLORREF values, in the form the field colours store them.
constexpr COLORREF kGrey = 0x808080, kLabelGrey = 0x828284, kEditBackground = 0xEEE7DE;
// After this much time without input, the focus moves to the idle-focus control.
constexpr int kIdleFocusMs = 60000;
}  // namespace

// ---- the tool object ----

CZulDisplayDlg::CZulDisplayDlg() {
    // Every field starts at its default until Serialize loads saved colours.
    for (int i = 0; i < kFieldCount; ++i) colours[static_cast<std::size_t>(i)] = DefaultColour(i);
    m_simulation.ParseTexts();
}

CZulDisplayDlg::~CZulDisplayDlg() { DestroyToolWindow(); }

// Fields 0 to 2 and 9 get kGrey; 6 to 8, 11 and 12 get the label grey; 13 gets its own colour; all
// others get 0.
COLORREF CZulDisplayDlg::DefaultColour(int field) {
    switch (field) {
    case 0:
    case 1:
    case 2:
    case 9:
        return kGrey;
    case 6:
    case 7:
    case 8:
    case 11:
    case 12:
        return kLabelGrey;
    case 13:
        return 0x0000FF;
    default:
        return 0;
    }
}

void CZulDisplayDlg::Attach(const CToolContext& context) {
    CConsoleTool::Attach(context);
    // The layout is chosen from the machine when the tool is attached; without a machine the
    // previous choice stays.
    if (context.machine) m_alternativeLayout = CZulDisplayEngine::UsesAlternativeLayout(*context.machine);
}

void CZulDisplayDlg::DestroyToolWindow() {
    // The window stops its dialogue (and the link's threads) before it goes.
    if (CZulDisplayWindow* window = GetWindow()) window->DestroyQuietly();
}

// When storing, an open window's engine settings are first copied into m_settings, so the saved
// state is the live one.
void CZulDisplayDlg::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        if (CZulDisplayWindow* window = GetWindow())
            window->GetEngine().WithSettings([this](CZulMeasState& s) {
                m_settings = s;
                return 0;
            });
    m_settings.Serialize(ar);
    m_simulation.Serialize(ar);
    m_simulationLayout.Serialize(ar);
    char key[32];
    for (int i = 0; i < kFieldCount; ++i) {
        // Keys carry three digits, so field 7 is FontColor007.
        std::snprintf(key, sizeof key, "FontColor%03d", i);
        auto& colour = colours[static_cast<std::size_t>(i)];
        // The loaded value's defaults are those of the fields at construction;
        // field 13's default is the one the store has always used.
        const COLORREF fallback = i == 13 ? kGrey : DefaultColour(i);
        if (ar.IsStoring())
            IniWriteInt(kSection, key, static_cast<int>(colour));
        else
            colour = static_cast<COLORREF>(IniReadInt(kSection, key, static_cast<int>(fallback)));
    }
    // The error queue and status windows keep no settings: a section of
    // theirs would shift the numbers of every window stored after this one.
    if (ar.IsStoring()) {
        // The refresh period is stored last; the early return limits the version check below to
        // loading.
        IniWriteInt(kSection, "RefreshRate", refreshRate);
        return;
    }
    // 200 ms when no value is saved.
    refreshRate = IniReadInt(kSection, "RefreshRate", 200);
    // Colours saved by another settings version are not trusted.
    if (IniReadInt("Ardeno", "Version", kCurrentSettingsVersion) != kCurrentSettingsVersion)
        RestoreDefaultColours();
}

void CZulDisplayDlg::RestoreDefaultColours() {
    // The bar and its scale labels keep theirs.
    for (int i = 0; i <= 10; ++i) colours[static_cast<std::size_t>(i)] = DefaultColour(i);
}

// ---- timers may be set from the link's threads ----

class CZulDisplayWindow::Messages : public CWxMessageWindow {
public:
    // The parent is not used here; the window is attached later, in the constructor, through Wx().
    explicit Messages(wxWindow*) {}
    CWxMessageWindow& Wx() { return *this; }
};

// ---- the window ----

CZulDisplayWindow::CZulDisplayWindow(wxWindow* parent, CZulDisplayDlg& tool)
    : CToolWindow(parent, tool.GetContext(), CZulDisplayDlg::kTitle,
                  (wxDEFAULT_FRAME_STYLE & ~(wxRESIZE_BORDER | wxMAXIMIZE_BOX)) | wxFRAME_FLOAT_ON_PARENT,
                  wxWANTS_CHARS),
      m_tool(tool),
      m_layout(GetDisplayLayout(tool.UsesAlternativeLayout())),
      m_messages(std::make_unique<Messages>(this)),
      m_shownValue(InitialShownValue()),
      m_errorQueue(tool.ErrorQueue()),
      m_status(tool.SensorStatus()),
      // At most one hand-over waits in the event queue; the server keeps
      // the records until it runs.
      m_remote([this] { CallAfter([this] { HandleRemoteRecords(); }); },
               [this](const std::string& line) { m_link->Log(line + "\r\n"); }) {
    // Under the SMU switch no menu bar is made, and BindControls then skips all menu handlers.
    m_smu = tool.GetContext().switches && tool.GetContext().switches->IsSmu();
    m_link = std::make_unique<CUsbDisplayLink>(*tool.GetContext().link);
    m_keys.report = [this](const std::string& text) { m_link->Log(text + "\r\n"); };
    if (!m_smu) CreateMenus();
    // The canvas must exist before the fields, buttons and edits, which draw into its composite
    // bitmap or sit on it.
    CreateCanvas();
    CreateFields();
    CreateButtons();
    CreateEdits();
    CreateIdleFocus();
    // A left click anywhere in the window is input, as a key press is.
    for (wxWindow* child : m_canvas->GetChildren())
        child->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            m_idleMs = 0;
            e.Skip();
        });
    // The engine is made after the controls because it calls back into this window; settings,
    // simulation and refresh period are handed over before BindControls and OnCreate.
    m_engine = std::make_unique<CZulDisplayEngine>(*m_link, *m_messages, *this);
    m_engine->WithSettings([&tool](CZulMeasState& s) {
        s = tool.Settings();
        return 0;
    });
    m_engine->SetSimulation(&tool.Simulation());
    m_engine->SetRefreshRate(static_cast<unsigned>(tool.refreshRate));
    BindControls();
    // Clearing the error queue removes the menu's check; Shutdown empties this callback before
    // destroying the queue window.
    m_errorQueue.onCleared = [this] {
        if (GetMenuBar()) GetMenuBar()->Check(ZulDisplayId::kReadErrors, false);
    };
    // Engine messages and timers reach OnMessage only once this is attached; Shutdown detaches it
    // last.
    m_messages->Wx().Attach(this,
                            [this](unsigned m, std::uintptr_t w, std::intptr_t l) { OnMessage(m, w, l); });
    m_engine->OnCreate();
    m_engine->OnInitDialog();
    RedrawAll();
    if (tool.Simulation().GetOpenOnStartup()) OpenSimulation();
    std::string error;
    // A folder that cannot be served is only logged; the window opens anyway.
    if (!m_remote.Start(tool.GetRemoteFolder(), error)) m_link->Log(error + "\r\n");
}

CZulDisplayWindow::~CZulDisplayWindow() { Shutdown(); }

// Runs once, whether reached from the destructor, CloseTool or DestroyQuietly.
void CZulDisplayWindow::Shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    // The remote server stops first, so no new hand-over is queued while the engine shuts down.
    m_remote.Stop();
    StopLog();
    // Stops the link's reader: no callback of the dialogue runs after this.
    m_engine->OnDestroy();
    // Settings and refresh period are copied back only after the reader has stopped, so nothing
    // changes them afterwards.
    m_engine->WithSettings([this](CZulMeasState& s) {
        m_tool.Settings() = s;
        return 0;
    });
    m_tool.refreshRate = static_cast<int>(m_engine->GetRefreshRate());
    m_errorQueue.onCleared = nullptr;
    m_errorQueue.Destroy();
    m_status.Destroy();
    if (m_simulationWindow) m_simulationWindow->Destroy();
    for (auto& button : m_buttons) button.Release();
    m_messages->Wx().Detach();
}

void CZulDisplayWindow::CreateMenus() {
    using namespace ZulDisplayId;
    auto* file = new wxMenu;
    file->Append(kStartLog, "&Start Log ...");
    file->Append(kStopLog, "S&top Log");
    auto* colours = new wxMenu;
    colours->Append(kColourResult, "&Result");
    colours->Append(kColourUnit, "&Unit");
    colours->Append(kColourEdit, "&Edit");
    colours->Append(kColourButton, "&Button");
    colours->Append(kColourDefault, "&Default");
    auto* view = new wxMenu;
    view->Append(kRefreshRate, "&Display Refresh Rate ...");
    view->AppendSubMenu(colours, "&Colours");
    auto* resolution = new wxMenu;
    // The items run from finest to coarsest; BindControls turns item r into resolution 4 - r.
    resolution->AppendRadioItem(kResolution0001, "0.001 dB");
    resolution->AppendRadioItem(kResolution0001 + 1, "0.01 dB");
    resolution->AppendRadioItem(kResolution0001 + 2, "0.1 dB");
    resolution->AppendRadioItem(kResolution0001 + 3, "1 dB");
    auto* options = new wxMenu;
    options->Append(kReadStatus, "Read Sensor Status ...");
    options->AppendCheckItem(kReadErrors, "Read &Error Queue ...");
    options->Append(kSimulation, "&Simulation...");
    options->Append(kResetSensor, "Reset Sensor");
    options->Append(kSelectSensor, "Select Sensor");
    // Menu 109, its Help the console's.
    SetMenus({{file, "&File"}, {view, "&View"}, {resolution, "&Resolution"}, {options, "&Options"}}, true);
    // Stop Log stays disabled until a log is started.
    GetMenuBar()->Enable(kStopLog, false);
}

// The background is drawn once and kept in its own DC; the composite starts as a copy of it, and
// the fields restore their areas from the background before redrawing.
void CZulDisplayWindow::CreateCanvas() {
    const wxSize size(m_layout.width, m_layout.height);
    m_background = MakeDisplayBackground(m_layout);
    m_backgroundDC.SelectObject(m_background);
    m_composite = wxBitmap(size, 32);
    m_compositeDC.SelectObject(m_composite);
    m_compositeDC.Blit(0, 0, size.x, size.y, &m_backgroundDC, 0, 0);
    m_canvas = GetPanel();
    m_canvas->SetSize(size);
    m_canvas->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Paint only copies the composite, so every change must first be drawn into it and then
    // followed by Repaint.
    m_canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
        wxPaintDC dc(m_canvas);
        dc.Blit(0, 0, m_layout.width, m_layout.height, &m_compositeDC, 0, 0);
    });
    m_canvas->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
        m_idleMs = 0;
        e.Skip();
    });
    SetClientSize(size);
}

void CZulDisplayWindow::CreateFields() {
    const bool alternative = m_tool.UsesAlternativeLayout();
    // Field i takes layout spec i and tool colour i, so the three arrays share one numbering.
    for (std::size_t i = 0; i < m_fields.size(); ++i) {
        const DisplayFieldSpec& spec = m_layout.fields[i];
        CUserCDCText& field = m_fields[i];
        field.CWinFont::Init(nullptr, nullptr);
        // An empty face name keeps the font set up by Init.
        if (*spec.face) {
            field.SetFaceName(spec.face);
            field.CWinFont::SetPointSize(spec.points);
            field.SetWeight(spec.weight);
        }
        (void)alternative;
        field.SetFontColor(m_tool.colours[i]);
        // Alignment 2 is right and 1 is centred; any other value is left. Every field is also
        // centred vertically.
        const unsigned align = spec.align == 2 ? SS_RIGHT : (spec.align == 1 ? SS_CENTER : 0);
        field.Init(nullptr, &m_compositeDC, spec.control, nullptr, align | SS_CENTERIMAGE);
        // The layout gives x, y, width and height, while the field takes edges: x 10 with width 50
        // gives a right edge of 60.
        field.SetRect(
            {spec.rect.x, spec.rect.y, spec.rect.x + spec.rect.width, spec.rect.y + spec.rect.height});
        field.SetRefSize(m_layout.width, m_layout.height);
        field.SetBackgroundDC(&m_backgroundDC);
        field.SetCaption(spec.caption);
    }
}

void CZulDisplayWindow::CreateButtons() {
    // Bound in the order Apply, Exit, W, ..., Manual, analog bar On.
    static const int kOrder[] = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8, 10};
    std::vector<wxAcceleratorEntry> accelerators;
    for (const int i : kOrder) {
        const DisplayButtonSpec& spec = m_layout.buttons[static_cast<std::size_t>(i)];
        // Control 1 gets the window's exit id, so Exit is handled through BindControls like the
        // other buttons.
        const int id = spec.control == 1 ? ZulDisplayId::kExit : spec.control;
        new wxButton(m_canvas, id, "", wxPoint(spec.rect.x, spec.rect.y),
                     wxSize(spec.rect.width, spec.rect.height));
        CUserButton& button = m_buttons[static_cast<std::size_t>(i)];
        button.SetBitmapSet(spec.bitmapSet);
        button.Caption().SetHeight(-12);
        button.Init(m_canvas, &m_compositeDC, id, nullptr);
        // The caption is drawn without its mnemonic mark; Alt and the
        // letter press the button. The percent button shows delta percent.
        std::string caption = spec.caption;
        const auto mark = caption.find('&');
        // Only a mark followed by a character makes an accelerator, so "&Apply" yields Alt+A and
        // the caption "Apply".
        if (mark != std::string::npos && mark + 1 < caption.size()) {
            accelerators.emplace_back(wxACCEL_ALT,
                                      std::toupper(static_cast<unsigned char>(caption[mark + 1])), id);
            caption.erase(mark, 1);
        }
        button.Caption().SetCaption(spec.control == ZulDisplayId::kPercent ? std::string("\xCE\x94%%")
                                                                           : caption);
        button.Caption().UpdateFont();
        // Buttons of bitmap set 1 show no pushed look.
        if (spec.bitmapSet == 1) button.SetNoPush(true);
        // Releasing Enter on a button records the Enter kind and drops the pushed look; the event
        // still goes on to other handlers.
        button.GetWindow()->Bind(wxEVT_KEY_UP, [this, &button](wxKeyEvent& e) {
            if (e.GetKeyCode() == WXK_RETURN || e.GetKeyCode() == WXK_NUMPAD_ENTER) {
                m_lastEnterType = 2;
                button.ShowPressed(false);
            }
            e.Skip();
        });
    }
    // Button 10 is the bar switch; its latch follows m_barOn from the start.
    m_buttons[10].SetLatched(m_barOn);
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(accelerators.size()), accelerators.data()));
}

void CZulDisplayWindow::CreateEdits() {
    auto make = [this](int id, const DisplayRect& r) {
        return new wxTextCtrl(m_canvas, id, "", wxPoint(r.x, r.y), wxSize(r.width, r.height));
    };
    m_frequency = make(ZulDisplayId::kFrequency, m_layout.frequency);
    m_offset = make(ZulDisplayId::kOffset, m_layout.offset);
    m_count = make(ZulDisplayId::kCount, m_layout.count);
    m_editFont.CWinFont::Init(nullptr, nullptr);
    m_editFont.SetFontColor(0);
    m_editFont.SetBckColor(kEditBackground);
    m_editFont.UpdateFont();
    ApplyEditFont();
}

void CZulDisplayWindow::CreateIdleFocus() {
    // A layout whose idle-focus id is 0 has no resting control, and CountIdleTime then only resets
    // the counter.
    if (m_layout.idleFocus == 0) return;
    // One pixel of the picture that can hold the focus; Tab passes it by.
    class Rest : public wxControl {
    public:
        Rest(wxWindow* parent, int id)
            : wxControl(parent, id, wxPoint(0, 0), wxSize(1, 1), wxBORDER_NONE | wxWANTS_CHARS) {}
        bool AcceptsFocus() const override { return true; }
        bool AcceptsFocusFromKeyboard() const override { return false; }
    };
    auto* rest = new Rest(m_canvas, m_layout.idleFocus);
    rest->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Copies the composite's top-left pixel, which is where the control sits, so it matches the
    // picture beneath it.
    rest->Bind(wxEVT_PAINT, [this, rest](wxPaintEvent&) {
        wxPaintDC dc(rest);
        dc.Blit(0, 0, 1, 1, &m_compositeDC, 0, 0);
    });
}

// Called once per reading, so idle time grows by the refresh period: at 200 ms the 301st reading
// passes 60000 ms and moves the focus.
void CZulDisplayWindow::CountIdleTime() {
    m_idleMs += static_cast<int>(m_engine->GetRefreshRate());
    if (m_idleMs <= kIdleFocusMs) return;
    m_idleMs = 0;
    if (m_layout.idleFocus == 0) return;
    if (wxWindow* rest = FindWindow(m_layout.idleFocus)) rest->SetFocus();
}

void CZulDisplayWindow::ApplyEditFont() {
    for (wxTextCtrl* edit : {m_frequency, m_offset, m_count}) {
        edit->SetFont(m_editFont.GetFont());
        edit->SetForegroundColour(ToColour(m_editFont.GetFontColor()));
        edit->SetBackgroundColour(ToColour(m_editFont.GetBckColor()));
        edit->Refresh();
    }
}

void CZulDisplayWindow::BindControls() {
    using namespace ZulDisplayId;
    // A click, or Alt and the caption's letter (an accelerator's command).
    auto on = [this](int id, auto action) {
        Bind(
            wxEVT_BUTTON, [action](wxCommandEvent&) { action(); }, id);
        // The menu event also carries the accelerators; it is ignored while the matching button is
        // disabled, as a click on that button would be.
        Bind(
            wxEVT_MENU,
            [this, id, action](wxCommandEvent&) {
                for (auto& button : m_buttons)
                    if (button.GetWindow() && button.GetWindow()->GetId() == id &&
                        !button.GetWindow()->IsEnabled())
                        return;
                action();
            },
            id);
    };
    on(kExit, [this] { CloseTool(); });
    on(kWatt, [this] { SetUnit(CZulMeasState::kWatt); });
    on(kDbm, [this] { SetUnit(CZulMeasState::kDbm); });
    on(kDb, [this] { SetUnit(CZulMeasState::kDb); });
    on(kPercent, [this] { SetUnit(CZulMeasState::kPercent); });
    on(kRef, [this] {
        m_engine->WithSettings([](CZulMeasState& s) {
            s.SetReference(0);
            return 0;
        });
    });
    on(kZero, [this] { m_engine->Zero(); });
    on(kApply, [this] { m_engine->Apply(); });
    on(kOffsetOn, [this] { m_engine->ToggleOffsetCorrection(); });
    on(kManual, [this] { m_engine->ToggleManualAveraging(); });
    // Turning the bar off clears it at once; turning it on leaves the drawing to the next shown
    // value.
    on(kBarOn, [this] {
        m_barOn = !m_barOn;
        m_buttons[10].SetLatched(m_barOn);
        if (!m_barOn) ClearBar();
    });
    // Typed text only: ChangeValue from the dialogue sends no event.
    m_frequency->Bind(
        wxEVT_TEXT, [this](wxCommandEvent& e) { m_engine->OnFrequencyEdited(e.GetString().utf8_string()); });
    m_offset->Bind(wxEVT_TEXT,
                   [this](wxCommandEvent& e) { m_engine->OnOffsetEdited(e.GetString().utf8_string()); });
    m_count->Bind(wxEVT_TEXT,
                  [this](wxCommandEvent& e) { m_engine->OnCountEdited(e.GetString().utf8_string()); });
    // Closing through the frame acts the same as Exit.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseTool(); });

    // The handlers below are menu-only, and under SMU there is no menu bar to bind them to.
    if (!GetMenuBar()) return;
    auto menu = [this](int id, auto action) {
        Bind(
            wxEVT_MENU, [action](wxCommandEvent&) { action(); }, id);
    };
    menu(kStartLog, [this] {
        if (IsLogging()) return;
        wxFileDialog dialog(this, "Save Log To", "", "*.log", "Log Files (*.log)|*.log|All Files (*.*)|*.*",
                            wxFD_SAVE);
        if (dialog.ShowModal() == wxID_OK) StartLog(dialog.GetPath().utf8_string());
    });
    menu(kStopLog, [this] { StopLog(); });
    menu(kRefreshRate, [this] {
        CDisplayRefreshRate dialog(this, static_cast<int>(m_engine->GetRefreshRate()));
        // The dialog returns OK only with an accepted rate.
        if (dialog.ShowModal() == wxID_OK) SetRefreshRate(dialog.GetRate());
    });
    menu(kColourResult, [this] { ChooseColour(DisplayField::kValue); });
    menu(kColourUnit, [this] { ChooseColour(DisplayField::kUnit); });
    menu(kColourEdit, [this] {
        if (m_editFont.ChooseFontColor()) ApplyEditFont();
    });
    menu(kColourButton, [this] {
        // Button 1's caption runs the chooser; the chosen colour is then copied to every button,
        // button 1 included.
        if (!m_buttons[1].Caption().ChooseFontColor()) return;
        for (auto& button : m_buttons) {
            button.Caption().SetFontColor(m_buttons[1].Caption().GetFontColor());
            button.Redraw();
        }
    });
    // Only fields 0 to 10 are reset, as in RestoreDefaultColours; edit and button texts go back to
    // colour 0.
    menu(kColourDefault, [this] {
        for (int i = 0; i < 11; ++i)
            m_tool.colours[static_cast<std::size_t>(i)] = CZulDisplayDlg::DefaultColour(i);
        m_editFont.SetFontColor(0);
        ApplyEditFont();
        for (auto& button : m_buttons) {
            button.Caption().SetFontColor(0);
            button.Redraw();
        }
        ApplyColours();
    });
    // Item r selects resolution 4 - r, so 0.001 dB is 4 and 1 dB is 1; CheckResolution maps back
    // the same way.
    for (int r = 0; r < 4; ++r) menu(kResolution0001 + r, [this, r] { m_engine->SetResolution(4 - r); });
    menu(kReadStatus, [this] { m_engine->ReadSensorStatus(); });
    menu(kReadErrors, [this] {
        m_engine->ReadErrorQueue();
        // A command, not a switch: the toolkit's toggle is undone, the mark
        // tells whether errors were collected.
        GetMenuBar()->Check(kReadErrors, !m_errorQueue.GetErrors().empty());
    });
    menu(kSimulation, [this] { OpenSimulation(); });
    menu(kResetSensor, [this] { m_engine->ResetSensor(); });
    menu(kSelectSensor, [this] { m_engine->SelectSensor(); });
}

// The chosen colour is kept in the tool so that later windows and Serialize see it.
void CZulDisplayWindow::ChooseColour(int field) {
    CUserCDCText& target = m_fields[static_cast<std::size_t>(field)];
    if (!target.ChooseFontColor()) return;
    m_tool.colours[static_cast<std::size_t>(field)] = target.GetFontColor();
    // The sign wears the value's colours.
    if (field == DisplayField::kValue) m_tool.colours[DisplayField::kSign] = target.GetFontColor();
    ApplyColours();
}

// Recolouring needs a full redraw, because the fields draw their text into the composite.
void CZulDisplayWindow::ApplyColours() {
    for (std::size_t i = 0; i < m_fields.size(); ++i) m_fields[i].SetFontColor(m_tool.colours[i]);
    RedrawAll();
}

void CZulDisplayWindow::SetUnit(int unit) {
    m_engine->WithSettings([unit](CZulMeasState& s) {
        s.SetUnit(unit);
        return 0;
    });
}

// Starts from a clean copy of the background; fields 3 to 8 redraw themselves and the text fields
// reprint their current text, so nothing drawn earlier remains.
void CZulDisplayWindow::RedrawAll() {
    m_compositeDC.Blit(0, 0, m_layout.width, m_layout.height, &m_backgroundDC, 0, 0);
    for (int i = 3; i <= 8; ++i) m_fields[static_cast<std::size_t>(i)].Redraw();
    for (int i : {DisplayField::kUnit, DisplayField::kValue, DisplayField::kSign, DisplayField::kMessage,
                  DisplayField::kSensor, DisplayField::kBarLeft, DisplayField::kBarRight}) {
        CUserCDCText& field = m_fields[static_cast<std::size_t>(i)];
        field.Printf("%s", field.GetText().c_str());
    }
    for (auto& button : m_buttons) button.Redraw();
    Repaint();
}

void CZulDisplayWindow::Repaint() {
    if (m_canvas) m_canvas->Refresh(false);
}

// ---- values ----

void CZulDisplayWindow::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    // Messages that arrive after Shutdown are dropped.
    if (m_shutDown) return;
    switch (message) {
    case WM_TIMER:
        m_engine->OnTimer(static_cast<int>(wParam));
        // The simulated source shows each of its values.
        if (wParam == CZulDisplayEngine::kSimulationTimer && m_engine->IsSimulationOn()) {
            // ShowReading ignores readings while simulating, so a simulated value reaches the
            // display only through this path.
            const float value = m_engine->GetLastValue();
            Queue([this, value] { OnShowValue(value); });
        }
        break;
    case WM_DEVICECHANGE:
        m_engine->OnDeviceChange(static_cast<unsigned>(wParam), static_cast<std::uintptr_t>(lParam));
        break;
    default:
        break;
    }
}

// Counts idle time for every reading, shown or not; any drawing goes through Queue to OnShowValue.
void CZulDisplayWindow::ShowReading(float watts) {
    CountIdleTime();
    if (m_engine->IsSimulationOn()) return;
    // Storing the NaN makes the next valid reading differ, so it is shown.
    if (std::isnan(watts)) {
        ShowMessage("Invalid cal.");
        m_shownValue = watts;
        return;
    }
    if (IsLogging()) {
        const auto now = std::chrono::steady_clock::now();
        // While logging, the title alternates at most once a second.
        if (now - m_lastTitle >= std::chrono::seconds(1)) {
            m_lastTitle = now;
            m_titleToggle = !m_titleToggle;
            SetTitle(wxString::FromUTF8(LoggingTitle(m_titleToggle, m_log.GetFileName())));
        }
    }
    // Only a changed reading, or a unit text not yet shown, is queued; the same watts after a
    // change of unit still redraws.
    if (!SameBits(watts, m_shownValue) || m_unitText != m_shownUnitText) {
        m_shownValue = watts;
        m_shownUnitText = m_unitText;
        Queue([this, watts] { OnShowValue(watts); });
    }
}

void CZulDisplayWindow::OnShowValue(float value) {
    // A queued value that arrives after shutdown, while paused or outside the measuring state is
    // dropped.
    if (m_shutDown || m_engine->IsPaused() || m_engine->GetState() != CZulDisplayEngine::kMeasuring) return;
    std::string unit;
    int unitIndex = 0, exponent = 0;
    // Value, unit, exponent and sign are read in one WithSettings call so that they agree; the
    // lambda's return value becomes the sign.
    const char sign = m_engine->WithSettings([&](CZulMeasState& s) {
        s.FormatValue(m_valueText, value);
        s.GetUnitText(unit);
        unitIndex = s.GetUnit();
        exponent = s.GetExponent();
        return s.GetSignChar();
    });
    // The unit is reprinted only when it changes or when its field was cleared, as ShowMessage
    // does.
    if (unit != m_unitText || m_fields[DisplayField::kUnit].GetText().empty()) {
        m_unitText = unit;
        m_fields[DisplayField::kUnit].Printf("%s", unit.c_str());
    }
    m_fields[DisplayField::kValue].Printf("%s", m_valueText.c_str());
    m_fields[DisplayField::kSign].Printf("%c", sign);
    if (IsLogging()) {
        std::string error;
        const std::string line = CMeasurementLog::FormatLine(sign, m_valueText, unitIndex, exponent, unit,
                                                             std::chrono::system_clock::now());
        // A failed write closes the log; title and menus are reset before the error box opens.
        if (!m_log.Write(line, error)) {
            // The log has closed itself: the window shows it as after Stop Log.
            ShowLogStopped();
            ::ShowMessage(error, "Error", MbButtons::Ok, MbIcon::Stop);
        }
    }
    if (m_barOn)
        DrawBar(value);
    else
        ClearBar();
    Repaint();
}

// The scale comes from the current settings; m_barPosition keeps the position, and ClearBar sets
// it to -1 for no bar.
void CZulDisplayWindow::DrawBar(double raw) {
    const AnalogBarScale bar =
        m_engine->WithSettings([raw](CZulMeasState& s) { return ComputeAnalogBar(s, raw); });
    m_barPosition = bar.position;
    m_fields[DisplayField::kBarLeft].Printf("%s", bar.left.c_str());
    m_fields[DisplayField::kBarRight].Printf("%s", bar.right.c_str());
    m_fields[DisplayField::kBar].DrawBar(bar.position, bar.count, bar.decades);
}

void CZulDisplayWindow::ClearBar() {
    m_barPosition = -1.0;
    for (int i : {DisplayField::kBar, DisplayField::kBarLeft, DisplayField::kBarRight})
        m_fields[static_cast<std::size_t>(i)].Clear();
    Repaint();
}

// Clearing both unit texts makes the next value reprint its unit.
void CZulDisplayWindow::ShowMessage(const std::string& text) {
    m_fields[DisplayField::kValue].Printf("%s", text.c_str());
    m_fields[DisplayField::kSign].Clear();
    m_fields[DisplayField::kUnit].Clear();
    m_unitText.clear();
    m_shownUnitText.clear();
    Repaint();
}

// Joins sign, value and unit: "-", "12.3" and "dBm" give "-12.3 dBm"; an empty unit adds nothing.
std::string CZulDisplayWindow::GetValueText() const {
    std::string text = m_fields[DisplayField::kSign].GetText() + m_fields[DisplayField::kValue].GetText();
    const std::string& unit = m_fields[DisplayField::kUnit].GetText();
    // " W" brings its own blank.
    if (!unit.empty()) text += unit.front() == ' ' ? unit : " " + unit;
    return text;
}

// ---- log ----

bool CZulDisplayWindow::StartLog(const std::string& path) {
    // Starting twice keeps the open log and reports success.
    if (IsLogging()) return true;
    std::string error;
    if (!m_log.Open(path, error)) {
        ::ShowMessage(error, "Error", MbButtons::Ok, MbIcon::Stop);
        return false;
    }
    // The menus exist only outside SMU; without them the log still runs.
    if (wxMenuBar* bar = GetMenuBar()) {
        bar->Enable(ZulDisplayId::kStopLog, true);
        bar->Enable(ZulDisplayId::kStartLog, false);
    }
    return true;
}

void CZulDisplayWindow::StopLog() {
    if (!IsLogging()) return;
    m_log.Close();
    ShowLogStopped();
}

// Shared by Stop Log and by a failed write.
void CZulDisplayWindow::ShowLogStopped() {
    SetTitle(CZulDisplayDlg::kTitle);
    if (wxMenuBar* bar = GetMenuBar()) {
        bar->Enable(ZulDisplayId::kStartLog, true);
        bar->Enable(ZulDisplayId::kStopLog, false);
    }
}

// The engine, the saved setting and the timer all take the same period.
void CZulDisplayWindow::SetRefreshRate(int milliseconds) {
    m_engine->SetRefreshRate(static_cast<unsigned>(milliseconds));
    m_tool.refreshRate = milliseconds;
    m_messages->SetTimer(CZulDisplayEngine::kRefreshTimer, static_cast<unsigned>(milliseconds));
}

// ---- side windows ----

void CZulDisplayWindow::OpenSimulation() {
    // A second open replaces the window, and the new one starts from the current simulation
    // settings.
    if (m_simulationWindow) m_simulationWindow->Destroy();
    auto* window = new CSimulateMeasWindow(
        this, m_tool.Simulation(), m_tool.SimulationLayout(),
        [this](bool on) {
            // Only deactivation does anything here: it reinitialises the link with this window's
            // message sink.
            if (!on) m_link->Initialize(m_messages.get(), true);
        },
        [this] { m_engine->Start(); });
    m_simulationWindow = window;
    window->Show();
}

CSimulateMeasWindow* CZulDisplayWindow::GetSimulationWindow() const {
    return static_cast<CSimulateMeasWindow*>(m_simulationWindow.get());
}

// ---- the dialogue's view ----

void CZulDisplayWindow::CloseTool() {
    // Reports the tool as closed; DestroyQuietly does the same without the report, and the shared
    // flag lets only the first of them run.
    if (m_closed) return;
    m_closed = true;
    Shutdown();
    m_tool.PostToolClosed(m_tool.GetContext().autoClose, 0);
    Destroy();
}

void CZulDisplayWindow::DestroyQuietly() {
    if (m_closed) return;
    m_closed = true;
    Shutdown();
    Destroy();
}

// Takes every record the server holds, so a single queued call handles all arrivals since the last
// one.
void CZulDisplayWindow::HandleRemoteRecords() {
    for (const DisplayRemoteRecord& r : m_remote.TakeRecords())
        HandleRemoteMessage(r.message, r.wParam, r.lParam);
}

template <typename F>
void CZulDisplayWindow::Queue(F&& action) {
    // Always through the event queue, so that the reader thread's calls and
    // the GUI thread's own keep their order.
    CallAfter(std::forward<F>(action));
}

void CZulDisplayWindow::ShowValueText(const std::string& text) {
    Queue([this, text] {
        ShowMessage(text);
        // The next reading replaces the text, even an unchanged one.
        m_shownValue = InitialShownValue();
    });
}

void CZulDisplayWindow::ShowSensorName(const std::string& text) {
    Queue([this, text] {
        // An unchanged name causes no redraw; an empty name also drops the unit.
        if (text == m_fields[DisplayField::kSensor].GetText()) return;
        m_fields[DisplayField::kSensor].Printf("%s", text.c_str());
        if (text.empty()) {
            m_fields[DisplayField::kUnit].Clear();
            m_unitText.clear();
        }
        Repaint();
    });
}

void CZulDisplayWindow::ClearMessageField() {
    // Nothing is repainted when the field is already empty.
    Queue([this] {
        if (m_fields[DisplayField::kMessage].GetText().empty()) return;
        m_fields[DisplayField::kMessage].Clear();
        Repaint();
    });
}

// ChangeValue sends no text event, so these updates do not loop back into the engine's edit
// handlers.
void CZulDisplayWindow::SetFrequencyText(const std::string& text) {
    Queue([this, text] { m_frequency->ChangeValue(wxString::FromUTF8(text)); });
}
void CZulDisplayWindow::SetCountText(const std::string& text) {
    Queue([this, text] { m_count->ChangeValue(wxString::FromUTF8(text)); });
}
void CZulDisplayWindow::SetOffsetText(const std::string& text) {
    Queue([this, text] { m_offset->ChangeValue(wxString::FromUTF8(text)); });
}

// Button 9 is Apply; it is redrawn because its picture lives in the composite.
void CZulDisplayWindow::EnableApply(bool enable) {
    Queue([this, enable] {
        if (wxWindow* apply = m_buttons[9].GetWindow()) apply->Enable(enable);
        m_buttons[9].Redraw();
    });
}

void CZulDisplayWindow::SetBusyCursor(bool busy) {
    Queue([this, busy] { SetCursor(busy ? *wxHOURGLASS_CURSOR : wxNullCursor); });
}

// Button 8 is Manual and button 7 the offset switch; each edit is enabled together with its latch.
void CZulDisplayWindow::ShowManualAveraging(bool manual) {
    Queue([this, manual] {
        m_count->Enable(manual);
        m_buttons[8].SetLatched(manual);
    });
}

void CZulDisplayWindow::ShowOffsetCorrection(bool on) {
    Queue([this, on] {
        m_offset->Enable(on);
        m_buttons[7].SetLatched(on);
    });
}

// Resolution 4 checks the first item and 1 the last; values outside 1 to 4 check nothing.
void CZulDisplayWindow::CheckResolution(int resolution) {
    Queue([this, resolution] {
        if (GetMenuBar() && resolution >= 1 && resolution <= 4)
            GetMenuBar()->Check(ZulDisplayId::kResolution0001 + 4 - resolution, true);
    });
}

void CZulDisplayWindow::EnableSelectSensor(bool enable) {
    Queue([this, enable] {
        if (GetMenuBar()) GetMenuBar()->Enable(ZulDisplayId::kSelectSensor, enable);
    });
}

// Each new error marks the menu item, and the queue's Clear unmarks it.
void CZulDisplayWindow::AddErrorQueueEntry(std::uint8_t error) {
    Queue([this, error] {
        if (GetMenuBar()) GetMenuBar()->Check(ZulDisplayId::kReadErrors, true);
        m_errorQueue.AddError(error);
    });
}

void CZulDisplayWindow::AppendStatusText(const std::string& text) {
    Queue([this, text] { m_status.Printf(text); });
}

void CZulDisplayWindow::OpenErrorQueue() {
    Queue([this] { m_errorQueue.Open(this, "Error queue"); });
}

// The window opens before the queries are sent, so answers appended through AppendStatusText have
// a pane to land in.
void CZulDisplayWindow::OpenSensorStatus() {
    Queue([this] {
        m_status.Open(this, "Sensor status");
        m_engine->SendQueries(SensorStatusQueries());
    });
}

// ::ShowMessage is the global message box, not this window's ShowMessage.
void CZulDisplayWindow::ShowError(const std::string& text) {
    Queue([text] { ::ShowMessage(text, "Error", MbButtons::Ok, MbIcon::Stop); });
}
