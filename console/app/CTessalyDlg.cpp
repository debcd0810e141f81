#include "CTessalyDlg.h"

#include <cstdio>
#include <stdexcept>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include "AppPaths.h"
#include "CAboutDlg.h"
#include "CIniFile.h"
#include "CSelectUsbDevice.h"
#include "CUserResize.h"
#include "ConsoleArt.h"
#include "ConsoleIds.h"
#include "DialogTemplate.h"
#include "FilePath.h"
#include "MessageBox.h"
#include "ProcessLauncher.h"
#include "ToolWindow.h"
#include "suite/FileIO.h"

wxRect& CTessalyDlg::DisplayRect() {
    static wxRect rect;
    return rect;
}

namespace {
CCommandSwitches Parsed(const std::string& commandLine) {
    CCommandSwitches switches;
    switches.Parse(commandLine);
    return switches;
}
}  // namespace

CTessalyDlg::CTessalyDlg(wxWindow* parent, const std::string& commandLine, CToolTable tools)
    : CTessalyDlg(parent, Parsed(commandLine), CMachineSettings::Load(), std::move(tools)) {}

CTessalyDlg::CTessalyDlg(wxWindow* parent, const CCommandSwitches& switches, const CMachineSettings& machine,
                         CToolTable tools)
    : CTessalyDlg(
          parent, switches, machine,
          DecideRunMode(switches, CToolPermissions(machine.GetConfig()), machine.GetServiceCode(), true),
          std::move(tools)) {}

CTessalyDlg::CTessalyDlg(wxWindow* parent, const CCommandSwitches& switches, const CMachineSettings& machine,
                         RunMode mode, CToolTable tools)
    : wxFrame(),
      m_table(std::move(tools)),
      m_switches(switches),
      m_machine(machine),
      m_run(MakeRunContext(mode, switches)),
      m_link(&m_messages),
      m_settingsFile(this) {
    // The tools' messages go to the program's box, which the application
    // chose by the run mode (boxes, or standard error). The end comes after
    // the handler at hand, as when a tool closes with its end flag.
    m_run.endProgram = [this](int status) { m_messages.PostMessage(WM_TOOL_CLOSED, 1, status); };
    DisplayRect() = wxRect();
    for (const CToolDescriptor& descriptor : m_table) m_tools.push_back(MakeTool(descriptor.tool));
    m_helpFilePath = AppPaths().GetDefaultHelpPath();
    m_interface = &m_link;
    m_settingsFile.SetFileName(AppPaths().GetTempFilePath());
    m_settingsFile.Load(nullptr, this);
    // Kept for the window, made in Open.
    (void)parent;
}

CTessalyDlg::~CTessalyDlg() {
    // Tool windows go before the tool objects that own them.
    DestroyChildren();
    m_messages.Detach();
    m_tools.clear();
    std::remove(AppPaths().GetTempFilePath().c_str());
}

std::size_t CTessalyDlg::Index(ConsoleTool which) const {
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].tool == which) return i;
    throw std::out_of_range("The console has no such tool.");
}

const CToolDescriptor& CTessalyDlg::Descriptor(ConsoleTool which) const { return m_table.at(Index(which)); }

std::unique_ptr<CConsoleTool> CTessalyDlg::MakeTool(ConsoleTool which) const {
    const CToolDescriptor& descriptor = Descriptor(which);
    if (descriptor.make)
        if (auto tool = descriptor.make()) return tool;
    return std::make_unique<CUnavailableTool>(descriptor.name);
}

CConsoleTool* CTessalyDlg::GetTool(ConsoleTool which) const {
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].tool == which) return m_tools[i].get();
    return nullptr;
}

// ------------------------------------------------------------ the window

// Tool windows carry the same Help menu and hand its items up here.
static_assert(ConsoleHelp::kContents == ID_HELP_CONTENTS && ConsoleHelp::kAbout == ID_APP_ABOUT,
              "the tools' Help items are the console's own");

void CTessalyDlg::CreateControls() {
    // Fixed in size by its size hints, which shrinking changes.
    Create(nullptr, IDD_TESSALY_DIALOG, kTemplateCaption, wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_FRAME_STYLE & ~wxMAXIMIZE_BOX);
    auto* file = new wxMenu;
    file->Append(WxMenuId(ID_FILE_SAVE_SETTINGS), "&Save Settings");
    auto* menu = new wxMenuBar;
    menu->Append(file, "&File");
    menu->Append(MakeConsoleHelpMenu(), "&Help");
    SetMenuBar(menu);

    auto* panel = new wxPanel(this, wxID_ANY);
    panel->SetFont(TemplateFont("Arial", 8));
    auto place = [panel](wxWindow* w, int x, int y, int cx, int cy) {
        PlaceInDialogUnits(panel, w, x, y, cx, cy);
    };
    for (const CToolDescriptor& tool : m_table)
        if (tool.button != 0)
            place(new wxButton(panel, tool.button, tool.buttonText), 7, 7 + 18 * tool.buttonRow, 100, 14);
    auto* ok = new wxButton(panel, IDC_OK, "&OK");
    place(ok, 117, 7, 50, 14);
    ok->SetDefault();
    place(new wxButton(panel, IDC_CANCEL, "Cancel"), 117, 25, 50, 14);
    m_status = new wxStaticText(panel, IDC_STATUS, "", wxDefaultPosition, wxDefaultSize,
                                wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_status->SetForegroundColour(*wxRED);
    place(m_status, 7, 80, 160, 9);
    SetClientSize(TemplateClientSize(panel, 174, 94));
    SetSizeHints(GetSize(), GetSize());

    for (const CToolDescriptor& tool : m_table)
        if (tool.button != 0) {
            const auto open = tool.open;
            Bind(
                wxEVT_BUTTON, [this, open](wxCommandEvent&) { (this->*open)(); }, tool.button);
        }
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDC_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(IDCANCEL); }, IDC_CANCEL);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { SaveSettings(); }, WxMenuId(ID_FILE_SAVE_SETTINGS));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnHelpContents(); }, WxMenuId(ID_HELP_CONTENTS));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnAbout(); }, WxMenuId(ID_APP_ABOUT));
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnHelp(); }, wxID_HELP);
    Bind(wxEVT_CLOSE_WINDOW, &CTessalyDlg::OnClose, this);
    wxAcceleratorEntry keys[] = {wxAcceleratorEntry(wxACCEL_NORMAL, WXK_F1, wxID_HELP)};
    SetAcceleratorTable(wxAcceleratorTable(1, keys));
    Bind(wxEVT_CHAR_HOOK, &CTessalyDlg::OnCharHook, this);
    m_messages.Attach(this, [this](unsigned m, std::uintptr_t w, std::intptr_t l) { OnMessage(m, w, l); });
}

bool CTessalyDlg::Open() {
    if (GetHandle()) return true;
    CreateControls();
    OnInitDialog();
    return true;
}

int CTessalyDlg::ShowModal() {
    Open();
    if (!m_ended) {
        wxGUIEventLoop loop;
        m_loop = &loop;
        loop.Run();
        m_loop = nullptr;
    }
    Hide();
    return m_returnCode;
}

void CTessalyDlg::EndModal(int code) {
    m_returnCode = code;
    m_ended = true;
    if (m_loop && m_loop->IsRunning()) m_loop->Exit(code);
}

void CTessalyDlg::OnCharHook(wxKeyEvent& event) {
    if (m_menuKeys.LeaveToMenu(event)) return;
    // The keys that a tool window leaves come up here too, as it is the
    // console's child; only the console's own are its Cancel.
    auto* typedIn = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (event.GetKeyCode() == WXK_ESCAPE && typedIn && wxGetTopLevelParent(typedIn) == this) {
        EndModal(IDCANCEL);
        return;
    }
    event.Skip();
}

void CTessalyDlg::OnClose(wxCloseEvent& event) {
    // The close box ends the console without saving.
    event.Veto();
    EndModal(IDCANCEL);
}

void CTessalyDlg::OnInitDialog() {
    SetIcons(wxIconBundle(MakeConsoleIcon(32)));
    SetBusy(false);
    m_permissions = CToolPermissions(m_machine.GetConfig());
    for (const CToolDescriptor& tool : m_table)
        if (tool.button != 0)
            if (wxWindow* button = FindWindow(tool.button)) button->Show(m_permissions.Allows(tool.tool));
    SetTitle(kTitle);
    m_link.SetOwnerWindow(&m_messages);
    m_link.SetChooser(&CTessalyDlg::DeviceChooserCallback, this);
    // A tool opened by a switch comes up alone: the console shows itself
    // when that tool closes.
    const ConsoleTool startup = ChooseStartupTool(m_switches, m_permissions, m_machine.GetServiceCode());
    m_consoleHidden = startup != ConsoleTool::None;
    if (!m_consoleHidden) ShowConsole();
    if (m_switches.IsDebug()) OpenDebugWindow();
    const std::string unknown = UnknownSwitchMessage(m_switches);
    if (!unknown.empty()) ShowMessage(unknown, "Error", MbButtons::Ok, MbIcon::Stop);
    if (startup != ConsoleTool::None) (this->*Descriptor(startup).open)();
    // The tool could not be made: the console is all there is.
    if (m_consoleHidden && !IsAnyToolOpen()) ShowConsole();
}

// ------------------------------------------------------------ settings

void CTessalyDlg::Serialize(CArchive& ar) {
    if (ar.IsLoading()) {
        m_settingsVersion = IniReadInt("Ardeno", "Version", kSettingsVersion);
        m_helpFilePath = IniReadString("Ardeno", "HelpFilePath", AppPaths().GetDefaultHelpPath());
        AppPaths().LoadBackupPath();
    } else {
        IniWriteInt("Ardeno", "Version", kSettingsVersion);
        IniWriteString("Ardeno", "HelpFilePath", m_helpFilePath);
        AppPaths().StoreBackupPath();
    }
    for (const auto& tool : m_tools) tool->Serialize(ar);
}

bool CTessalyDlg::SaveSettings() {
    SetBusy(true);
    if (IsShown()) Update();
    // An unattended update's program warns once, on its way out.
    const bool saved = m_settingsFile.Save(!m_run.IsUnattended());
    SetBusy(false);
    return saved;
}

void CTessalyDlg::SetBusy(bool busy) {
    std::vector<int> buttons = {IDC_OK, IDC_CANCEL};
    for (const CToolDescriptor& tool : m_table)
        if (tool.button != 0) buttons.push_back(tool.button);
    for (int id : buttons)
        if (wxWindow* button = FindWindow(id)) button->Enable(!busy);
    if (m_status) {
        m_status->SetLabel(busy ? kBusyText : "");
        if (busy && IsShown()) m_status->Update();
    }
}

void CTessalyDlg::OnOK() {
    SaveSettings();
    EndModal(IDOK);
}

// ------------------------------------------------------------ tools

CToolContext CTessalyDlg::MakeContext(bool autoClose) {
    CToolContext context;
    context.console = &m_messages;
    context.link = &m_link;
    context.switches = &m_switches;
    context.machine = &m_machine;
    context.autoClose = autoClose;
    context.help = [this] { OnHelp(); };
    context.run = m_run;
    // A tool's Help menu is the console's: its items are answered here.
    context.helpCommand = [this](int command) {
        wxCommandEvent event(wxEVT_MENU, WxMenuId(command));
        event.SetEventObject(this);
        ProcessWindowEvent(event);
    };
    return context;
}

void CTessalyDlg::CloseOtherTools() {
    // The display and the debug window stay.
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].tool != ConsoleTool::Display && m_table[i].tool != ConsoleTool::Debug)
            m_tools[i]->DestroyToolWindow();
}

bool CTessalyDlg::IsAnyToolOpen() const {
    // A window that is closing goes at the next idle time; it no longer counts.
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].tool != ConsoleTool::Debug)
            if (wxWindow* window = m_tools[i]->GetToolWindow())
                if (!window->IsBeingDeleted() && !wxTheApp->IsScheduledForDestruction(window)) return true;
    return false;
}

void CTessalyDlg::HideConsole() {
    // Out of the way while a tool is open; where it was and how large it was
    // is kept for its return.
    if (IsShown()) {
        m_consoleRect = FramedRect(*this);
        Hide();
    }
    m_consoleHidden = true;
}

void CTessalyDlg::ShowConsole() {
    const bool placed = m_consoleRect.GetWidth() != 0;
    if (placed)
        Move(m_consoleRect.GetPosition());
    else
        CentreOnScreen();  // as a dialog opens, also after a tool that a switch opened
    Show();
    Raise();
    // The keyboard comes back with it (the closed tool had it): without a
    // control to take the keys, Escape and the shortcuts would not work.
    CallAfter([this] {
        if (wxWindow* ok = FindWindow(IDC_OK)) ok->SetFocus();
    });
    if (!placed) m_consoleRect = GetRect();
    m_consoleHidden = false;
}

bool CTessalyDlg::ShowTool(CConsoleTool& tool, bool hideConsole) {
    if (!tool.HasWindow() && !tool.CreateToolWindow(this)) return false;
    if (hideConsole) HideConsole();
    if (wxWindow* window = tool.GetToolWindow()) {
        window->Raise();
        window->SetFocus();
    }
    return true;
}

void CTessalyDlg::OpenDisplay() {
    CloseOtherTools();
    std::unique_ptr<CConsoleTool>& display = m_tools.at(Index(ConsoleTool::Display));
    display = MakeTool(ConsoleTool::Display);
    // The new object takes its settings from the memory store again.
    m_settingsFile.Load(nullptr, this);
    display->Attach(MakeContext(m_switches.IsAutoClose()));
    const bool hadWindow = display->HasWindow();
    if (!ShowTool(*display, true) || hadWindow) return;
    wxWindow* window = display->GetToolWindow();
    if (!window) return;
    wxRect& remembered = DisplayRect();
    if (remembered.GetY() + remembered.GetHeight() != 0) window->Move(remembered.GetPosition());
    remembered = window->GetRect();
}

void CTessalyDlg::OpenExclusiveTool(CConsoleTool& tool) {
    CloseOtherTools();
    tool.Attach(MakeContext(m_switches.IsAutoClose()));
    ShowTool(tool, true);
}

void CTessalyDlg::OpenTerminal() { OpenExclusiveTool(Tool(ConsoleTool::Terminal)); }

void CTessalyDlg::OpenFirmwareUpdate() { OpenExclusiveTool(Tool(ConsoleTool::FirmwareUpdate)); }

void CTessalyDlg::OpenSParameterUpdate() { OpenExclusiveTool(Tool(ConsoleTool::SParameterUpdate)); }

void CTessalyDlg::OpenCalibration() {
    CConsoleTool& calibration = Tool(ConsoleTool::Calibration);
    calibration.Attach(MakeContext(m_switches.IsAutoClose()));
    CloseOtherTools();
    ShowTool(calibration, true);
}

void CTessalyDlg::OpenDebugWindow() {
    CConsoleTool& debug = Tool(ConsoleTool::Debug);
    if (debug.HasWindow()) return;
    debug.Attach(MakeContext(false));
    ShowTool(debug, false);
}

void CTessalyDlg::OnToolClosed(std::uintptr_t wParam, std::intptr_t lParam) {
    // A tool that ends the program leaves the console hidden; the debug
    // window or the display may still be open beside it.
    if (wParam == 0 && m_consoleHidden && !IsAnyToolOpen()) ShowConsole();
    SaveSettings();
    if (wParam != 0) {
        m_endedByTool = true;
        EndModal(static_cast<int>(lParam));
    }
}

void CTessalyDlg::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    switch (message) {
    case WM_TOOL_CLOSED:
        OnToolClosed(wParam, lParam);
        break;
    case WM_DEVICECHANGE:
        if (m_chooser)
            m_chooser->OnDeviceChange(static_cast<unsigned>(wParam), static_cast<std::uintptr_t>(lParam));
        else
            m_link.OnDeviceChange(static_cast<unsigned>(wParam), static_cast<std::uintptr_t>(lParam), -1);
        break;
    case WM_USB_LOG:
    case WM_USB_ERROR:
        // No pane of the console shows the link's texts.
        m_link.TakeMessageText(lParam);
        break;
    default:
        break;
    }
}

void CTessalyDlg::DeviceChooserCallback(CUsbLayer* link, void* data) {
    auto* console = static_cast<CTessalyDlg*>(data);
    CSelectUsbDevice chooser(nullptr);
    chooser.SetLayer(link);
    if (console) BindHelpKey(chooser, [console] { console->OnHelp(); });
    if (console) console->m_chooser = &chooser;
    chooser.ShowModal();
    if (console) console->m_chooser = nullptr;
}

// ------------------------------------------------------------ help

void CTessalyDlg::OnHelpContents() {
    // Only looked at, never opened: a FIFO in its place must not block the console.
    if (!suite::CheckRegularFile(m_helpFilePath.c_str())) {
        const MbResult answer = ShowMessage("'" + m_helpFilePath + "' not found !\nBrowse for it ?",
                                            "Error occurred", MbButtons::YesNo, MbIcon::Question);
        if (answer != MbResult::Yes) return;
        CUserFile file;
        file.SetParentWindow(this);
        file.SetFileName(m_helpFilePath);
        if (!file.SelectFile("HLP Files (*.hlp)|*.hlp", nullptr, false, nullptr)) return;
        m_helpFilePath = file.GetFileName();
    }
    const std::string notOpened = "The help file '" + m_helpFilePath + "' could not be opened.";
    const std::vector<std::string> viewer = BuildViewerCommand(m_helpFilePath);
    // The viewer may start and still give up (no application for the file).
    const auto gaveUp = [notOpened, program = viewer.front()](int status) {
        ShowMessage(notOpened + "\n" + program + " ended with status " + std::to_string(status) + ".",
                    "Error", MbButtons::Ok, MbIcon::Stop);
    };
    if (LaunchProcess(viewer, gaveUp) <= 0) ShowMessage(notOpened, "Error", MbButtons::Ok, MbIcon::Stop);
}

void CTessalyDlg::OnAbout() {
    CAboutDlg about(this);
    about.ShowModal();
}

void CTessalyDlg::OnHelp() {
    if (m_switches.IsSmu()) {
        wxQueueEvent(this, new wxCommandEvent(wxEVT_MENU, WxMenuId(ID_APP_ABOUT)));
        return;
    }
    OnHelpContents();
}
