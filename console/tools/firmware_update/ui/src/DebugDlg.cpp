/*
 * Builds the USB debug window: a menu of USB functions and options, a read-only log pane, and OK
 * and Cancel. CDebugDlg keeps the pane font and placement across windows. Menu commands go through
 * RunCommand, which handles the pane's own options and passes the rest to a CDebugCommands object
 * that writes into the pane. The window registers its Messages seam as the link's log window, and
 * as its owner when the link has none, so link logs and device changes reach OnMessage. The
 * destructor undoes both registrations.
 */
#include "DebugDlg.h"

#include <wx/button.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "CUsbLayer.h"
#include "WxMessageWindow.h"
#include "update/DebugCommands.h"

namespace {
// Point size of the log pane's font.
constexpr int kPanePoints = 8;
constexpr COLORREF kBackground = 0xFFFFFF;
// Background and text colours given to the pane font when the tool is built.
constexpr COLORREF kTextColour = 0x808000;
// The toolkit takes menu ids below 0x7FFF: the commands travel shifted.
constexpr int kMenuIdShift = 32700;
// A command numbered 32800 would travel as menu id 100; the wxEVT_MENU handler adds 32700 back.
int MenuId(int command) { return command - kMenuIdShift; }

struct MenuItem {
    int id;
    const char* text;
};
// The USB menu lists its items in this table's order.
const MenuItem kUsbFunctions[] = {
    {DebugCommand::kScan, "&Scan"},
    {DebugCommand::kDriverInfo, "&Read Driver Info"},
    {DebugCommand::kDeviceDescriptor, "&Device Descriptor"},
    {DebugCommand::kConfigurationDescriptor, "&Configuration Descriptor"},
    {DebugCommand::kResetDevice, "Rese&t Device"},
    {DebugCommand::kPipeInfo, "&Pipe Infos"},
    {DebugCommand::kOpenDevice, "&Open Device"},
    {DebugCommand::kCloseDevice, "Close Device"},
    {DebugCommand::kResetAll, "Reset All Re&quest"},
    {DebugCommand::kDeviceClear, "Set Device Clear"},
    {DebugCommand::kDownloadStatus, "&Get Download Status DL OK"},
    {DebugCommand::kChecksumStatus, "G&et Download Status CS OK"},
    {DebugCommand::kEraseStatus, "Get &Manifestation Status Era."},
    {DebugCommand::kProgramStatus, "Get Manifestation Status Prg."},
    {DebugCommand::kManifestationStatus, "Get Manifestation Status Man."},
    {DebugCommand::kProgressStatus, "Get Manifestation Status Pro."},
    {DebugCommand::kTryStringDescriptor, "Try Undefined String Desc."},
    {DebugCommand::kHardwareVersion, "Get HW Version"},
    {DebugCommand::kStartBootLoader, "Start &Bootloader"},
    {DebugCommand::kStartApplication, "Start &Application"},
};
}  // namespace

// A plain seam with nothing added; the window attaches its handler to it.
class CDebugWindow::Messages : public CWxMessageWindow {};

CDebugDlg::CDebugDlg() : m_paneFont(kPanePoints, kBackground, kTextColour) {}

CDebugDlg::~CDebugDlg() = default;

void CDebugDlg::Serialize(CArchive& ar) {
    // Font, then placement; this is the stored order and must match settings already saved.
    m_paneFont.Serialize(ar);
    m_layout.Serialize(ar);
}

CDebugWindow::CDebugWindow(wxWindow* parent, CDebugDlg& tool)
    : CToolWindow(parent, tool.GetContext(), CDebugDlg::kTitle,
                  wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_tool(tool),
      m_context(tool.GetContext()),
      m_messages(std::make_unique<Messages>()) {
    CreateControls();
    // The seam is attached before the commands and the link registrations, so messages they
    // trigger find a handler.
    m_messages->Attach(this, [this](unsigned m, std::uintptr_t w, std::intptr_t l) { OnMessage(m, w, l); });
    m_commands = std::make_unique<CDebugCommands>(*m_context.link, m_messages.get(),
                                                  [this](const std::string& t) { AppendToPane(t); });
    CUsbLayer& link = *m_context.link;
    // The window takes ownership only when the link has no owner; m_ownsLink records that it must
    // hand ownership back.
    if (!link.HasOwnerWindow()) {
        link.SetOwnerWindow(m_messages.get());
        m_ownsLink = true;
    }
    // The log window is set every time, owner or not.
    link.SetLogWindow(m_messages.get());
}

CDebugWindow::~CDebugWindow() {
    CUsbLayer& link = *m_context.link;
    // Logging stops first, so no log message is posted to a seam that is about to detach.
    link.SetLogWindow(nullptr);
    // Ownership goes to the console window, not to any owner the link had before.
    if (m_ownsLink) link.SetOwnerWindow(m_context.console);
    m_messages->Detach();
}

void CDebugWindow::CreateControls() {
    auto* usb = new wxMenu;
    // Every item's id is shifted into the toolkit's range.
    for (const MenuItem& item : kUsbFunctions) usb->Append(MenuId(item.id), item.text);
    auto* options = new wxMenu;
    options->Append(MenuId(DebugCommand::kClearWindow), "&Clear Window");
    options->Append(MenuId(DebugCommand::kFont), "&Font");
    options->Append(MenuId(DebugCommand::kBackgroundColor), "&Backgr.Color");
    // Menu 108 has no Help; F1 is the console's all the same.
    SetMenus({{usb, "&USB functions"}, {options, "&Options"}}, false);

    wxPanel* panel = GetPanel();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* pane = new wxTextCtrl(panel, DebugId::kLogPane, "", wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxHSCROLL);
    top->Add(pane, 1, wxALL | wxEXPAND, 6);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(panel, wxID_OK, "O&K"), 0, wxALL, 4);
    buttons->Add(new wxButton(panel, wxID_CANCEL, "&Cancel"), 0, wxALL, 4);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    panel->SetSizer(top);
    // This default size applies only until RestorePlacement applies a saved one.
    SetSize(560, 420);
    RestorePlacement(m_tool.Layout());
    m_tool.PaneFont().SetWindow(pane, this);
    m_tool.PaneFont().UpdateFont();

    // One handler, bound with no id, serves every menu item and restores the shift before
    // dispatch.
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { RunCommand(e.GetId() + kMenuIdShift); });
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CANCEL);
}

void CDebugWindow::RunCommand(int id) {
    auto* pane = static_cast<wxTextCtrl*>(FindWindow(DebugId::kLogPane));
    switch (id) {
    case DebugCommand::kClearWindow:
        pane->Clear();
        return;
    case DebugCommand::kFont:
        m_tool.PaneFont().ChooseFont();
        return;
    case DebugCommand::kBackgroundColor:
        m_tool.PaneFont().ChooseBckColor();
        return;
    case DebugCommand::kOpenDevice:
        // Set before Execute. Even if another window owned the link when this one was built, the
        // destructor will hand ownership to the console.
        m_ownsLink = true;  // opening makes this window the link's owner
        m_commands->Execute(id);
        return;
    default:
        // Every other command, including the USB functions, is run by CDebugCommands, whose output
        // reaches the pane through AppendToPane.
        m_commands->Execute(id);
        return;
    }
}

void CDebugWindow::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    CUsbLayer& link = *m_context.link;
    if (message == WM_USB_LOG) {
        // For WM_USB_LOG, lParam identifies the text held by the link, and TakeMessageText returns
        // it.
        AppendToPane(link.TakeMessageText(lParam));
    } else if (message == WM_DEVICECHANGE) {
        // Device changes are passed to the link; all other messages are ignored.
        link.OnDeviceChange(static_cast<unsigned>(wParam), static_cast<std::uintptr_t>(lParam), -1);
    }
}

void CDebugWindow::AppendToPane(const std::string& text) {
    std::string lines = text;
    // The same '\r' stripping as the update window: "a\r\nb" becomes "a\nb".
    for (std::size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at))
        lines.erase(at, 1);
    auto* pane = static_cast<wxTextCtrl*>(FindWindow(DebugId::kLogPane));
    pane->AppendText(wxString::FromUTF8(lines));
    // Scrolls to the end so the newest log line stays visible.
    pane->ShowPosition(pane->GetLastPosition());
}

std::string CDebugWindow::GetLogText() const {
    // Reads the control directly, so call it on the GUI thread.
    return static_cast<wxTextCtrl*>(FindWindow(DebugId::kLogPane))->GetValue().utf8_string();
}
