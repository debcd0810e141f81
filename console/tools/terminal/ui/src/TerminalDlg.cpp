/*
 * Builds the terminal's wx window and ties it to CTerminal. CTerminalDlg lives as long as the
 * console keeps the tool and owns the logic, fonts, file combo and side windows. CTerminalWindow
 * is made on each opening: it creates the menu and controls, binds events, and hands the logic a
 * message seam (Messages) through which timers, USB data and device changes come back to
 * CTerminal. OutputPane lets the output model write into the read-only text control, and the
 * window implements the view callbacks the logic calls. Closing goes through CloseTool and
 * Shutdown, which let go of the side windows, the logic and the seam before the toolkit destroys
 * the window.
 */
#include "TerminalDlg.h"

#include <sstream>

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/thread.h>

#include "CFormat.h"
#include "CIniFile.h"
#include "CUsbLayer.h"
#include "MenuIds.h"
#include "MessageBox.h"
#include "SectionNumbers.h"
#include "WxMessageWindow.h"

namespace {

constexpr const char* kCommandFileFilter = "Command Files (*.txt)|*.txt|All Files (*.*)|*.*";
constexpr int kEditorWidth = 400;
constexpr int kEditorHeight = 600;
constexpr int kOutputPoints = 10;
// The typed lines read as easily as the replies.
constexpr int kInputPoints = kOutputPoints;
constexpr COLORREF kOutputBackground = 0xFFF4DF;
constexpr COLORREF kOutputText = 0xFF0000;
// Error texts are cut to this length before a message box shows them.
constexpr std::size_t kFileErrorLength = 255;

// The model's lines end in CR LF; the text controls take LF.
std::string ToControlText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) shown += text[i];
    return shown;
}

// Each LF gets a CR before it. Example: "a\nb" becomes "a\r\nb".
std::string FromControlText(const std::string& text) {
    std::string model;
    model.reserve(text.size());
    for (char c : text) {
        if (c == '\n') model += '\r';
        model += c;
    }
    return model;
}

// Replies are bytes: text that is no UTF-8 is shown as ISO-8859-1.
wxString ToWx(const std::string& text) {
    wxString converted = wxString::FromUTF8(text);
    if (converted.empty() && !text.empty()) converted = wxString(text.c_str(), wxConvISO8859_1, text.size());
    return converted;
}

}  // namespace

// ---- the tool object ----

CTerminalDlg::CTerminalDlg()
    : m_inputFont(kInputPoints),
      m_outputFont(kOutputPoints, kOutputBackground, kOutputText),
      m_loopWindow(m_terminal.Loop()),
      m_postfilterWindow(m_terminal.Postfilter()),
      m_responseTimeWindow(m_terminal.ResponseTime()) {}

// Shutdown sets the window's m_shutDown, so the window's own destructor, running later, doesn't
// reach this object again.
CTerminalDlg::~CTerminalDlg() {
    // The toolkit destroys the window later; by then this object is gone.
    if (CTerminalWindow* window = GetWindow()) window->Shutdown();
}

// The context's link serves as both the interface and the USB layer.
void CTerminalDlg::Attach(const CToolContext& context) {
    CConsoleTool::Attach(context);
    SetInterface(context.link);
    m_terminal.SetMainDlg(context.console);
}

void CTerminalDlg::SetInterface(CUsbLayer* link) {
    m_context.link = link;
    m_terminal.SetInterface(link, link);
}

// Reading expects the order that writing used. SetTarget points the combo at the logic's command
// file name before the combo serializes, so a loaded name lands there.
void CTerminalDlg::Serialize(CArchive& ar) {
    m_terminal.SerializeOptions(ar.IsStoring());
    m_inputFont.Serialize(ar);
    m_outputFont.Serialize(ar);
    m_layout.Serialize(ar);
    m_fileCombo.SetTarget(&m_terminal.CommandFileName(), nullptr);
    m_fileCombo.Serialize(ar);
    m_postfilterWindow.Serialize(ar);
    m_responseTimeWindow.Serialize(ar);
    m_loopWindow.Serialize(ar);
}

// ---- the window's message seam ----

class CTerminalWindow::Messages : public CWxMessageWindow {
public:
    // The window argument is unused; the window constructor binds the seam through Attach.
    explicit Messages(wxWindow*) {}
    CWxMessageWindow& Wx() { return *this; }
};

// The output pane's control as the pane's text sees it.
class CTerminalWindow::OutputPane : public CLogPane {
public:
    // A weak reference: once the toolkit destroys the control, each call does nothing or returns
    // 0.
    explicit OutputPane(wxTextCtrl* control) : m_control(control) {}
    bool HasWindow() const override { return m_control.get() != nullptr; }
    void SetText(const std::string& text) override {
        if (m_control) m_control->ChangeValue(ToWx(ToControlText(text)));
    }
    bool AppendText(const std::string& text) override {
        if (m_control) m_control->AppendText(ToWx(ToControlText(text)));
        return true;
    }
    void ClearAll() override {
        if (m_control) m_control->Clear();
    }
    int GetLineCount() const override { return m_control ? m_control->GetNumberOfLines() : 0; }
    // The count is ignored; the view always moves to the last position.
    void ScrollLines(int) override {
        if (m_control) m_control->ShowPosition(m_control->GetLastPosition());
    }
    int GetSelectionStart() const override {
        long from = 0, to = 0;
        if (m_control) m_control->GetSelection(&from, &to);
        return static_cast<int>(from);
    }
    // Maps a character index to its line through PositionToXY; gives 0 without a control.
    int LineFromChar(int index) const override {
        long x = 0, y = 0;
        if (m_control) m_control->PositionToXY(index, &x, &y);
        return static_cast<int>(y);
    }
    int LineIndex(int line) const override {
        return m_control ? static_cast<int>(m_control->XYToPosition(0, line)) : 0;
    }

private:
    wxWeakRef<wxTextCtrl> m_control;
};

// ---- the window ----

CTerminalWindow::CTerminalWindow(wxWindow* parent, CTerminalDlg& tool)
    : CToolWindow(parent, tool.GetContext(), "", wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_tool(tool),
      m_messages(std::make_unique<Messages>(this)) {
    // Menu and controls come first, because BindEvents and the calls below look controls up by id.
    CreateMenu();
    CreateControls();
    BindEvents();
    // Timers, USB data and device changes reach OnMessage through this seam. It is attached before
    // Open, which starts timers on it.
    m_messages->Wx().Attach(this,
                            [this](unsigned m, std::uintptr_t w, std::intptr_t l) { OnMessage(m, w, l); });

    CTerminal& logic = Logic();
    // The pane is attached before Open, so a clearing in Open reaches the control.
    logic.Output().SetEdit(m_outputPane.get());
    const std::string title = logic.Open(*m_messages, *this);
    SetTitle(wxString::FromUTF8(title));
    // The IEEE Read button is hidden when the link's transport is named "USB".
    if (logic.GetInterface() && std::string(logic.GetInterface()->GetTransportName()) == "USB")
        FindWindow(TerminalId::kIeeeRead)->Hide();
    UpdateMenuChecks();
    // LoopChanged sets the loop labels and send buttons; ShowOutput shows the text the model kept
    // while no window was open.
    LoopChanged();
    ShowOutput();
    SetInitialFocus(FindWindow(TerminalId::kInput));
    Layout();

    // Each side window set to open on start opens now.
    if (logic.ResponseTime().openOnStart) OpenResponseTimeWindow();
    if (logic.Postfilter().openOnStart) OpenPostfilterWindow();
    if (logic.Loop().openOnStart) OpenLoopWindow();
}

CTerminalWindow::~CTerminalWindow() { Shutdown(); }

// Runs once, whether from CloseTool, the tool's destructor or this window's destructor. The side
// windows go first; the logic then closes and kills its timers through the message seam, which is
// detached last.
void CTerminalWindow::Shutdown() {
    if (m_shutDown) return;
    m_shutDown = true;
    m_tool.ResponseTimeWindow().Destroy();
    m_tool.PostfilterWindow().Destroy();
    m_tool.LoopWindow().Destroy();
    Logic().Close();
    Logic().Output().SetEdit(nullptr);
    m_messages->Wx().Detach();
}

void CTerminalWindow::CreateMenu() {
    auto* windows = new wxMenu;
    windows->Append(WxMenuId(TerminalId::kPostfilterWindow), "&Post Filter ...");
    windows->Append(WxMenuId(TerminalId::kResponseTimeWindow), "Response &Time ...");
    windows->Append(WxMenuId(TerminalId::kLoopWindow), "&Loop ...");
    auto* options = new wxMenu;
    options->AppendCheckItem(WxMenuId(TerminalId::kProtocolMode), "&Protocol Mode");
    options->AppendCheckItem(WxMenuId(TerminalId::kHexMode), "&Hex Mode");
    options->AppendCheckItem(WxMenuId(TerminalId::kAutoDelete), "Auto &Delete");
    options->AppendCheckItem(WxMenuId(TerminalId::kAutoScroll), "Auto &Scroll");
    options->AppendCheckItem(WxMenuId(TerminalId::kLfAtEot), "&LF at EOT");
    options->AppendCheckItem(WxMenuId(TerminalId::kDeleteOnStart), "D&elete on Start");
    options->AppendCheckItem(WxMenuId(TerminalId::kSendAsHex), "Send as He&x");
    options->AppendSeparator();
    options->Append(WxMenuId(TerminalId::kAdvanced), "&Advanced...");
    SetMenus({{windows, "&Windows"}, {options, "&Options"}}, true);
}

void CTerminalWindow::CreateControls() {
    using namespace TerminalId;
    wxPanel* panel = GetPanel();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto button = [panel](int id, const char* label) { return new wxButton(panel, id, label); };
    auto small = [panel](int id, const char* label) {
        return new wxButton(panel, id, label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    };

    auto* input = new wxStaticBoxSizer(wxVERTICAL, panel, "Input");
    input->Add(new wxTextCtrl(panel, kInput, "", wxDefaultPosition, wxSize(520, 90), wxTE_MULTILINE), 1,
               wxALL | wxEXPAND, 4);
    auto* inputRow = new wxBoxSizer(wxHORIZONTAL);
    inputRow->Add(button(kSend, "&Send"), 0, wxALL, 2);
    inputRow->Add(button(kLoopInput, CTerminal::kInputLoopLabel), 0, wxALL, 2);
    inputRow->Add(button(kClearInput, "Clea&r"), 0, wxALL, 2);
    inputRow->AddStretchSpacer();
    inputRow->Add(small(kInputFont, "Font"), 0, wxALL, 2);
    inputRow->Add(small(kInputColor, "Color"), 0, wxALL, 2);
    input->Add(inputRow, 0, wxEXPAND);
    top->Add(input, 1, wxALL | wxEXPAND, 6);

    auto* file = new wxStaticBoxSizer(wxVERTICAL, panel, "Command File");
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(new wxComboBox(panel, kCommandFile, ""), 1, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    fileRow->Add(small(kBrowse, "..."), 0, wxALL, 2);
    file->Add(fileRow, 0, wxEXPAND);
    auto* fileButtons = new wxBoxSizer(wxHORIZONTAL);
    fileButtons->Add(button(kSendFile, "S&end"), 0, wxALL, 2);
    fileButtons->Add(button(kLoopFile, "L&oop "), 0, wxALL, 2);
    fileButtons->Add(button(kHistory, "&History"), 0, wxALL, 2);
    fileButtons->Add(button(kEdit, "E&dit"), 0, wxALL, 2);
    file->Add(fileButtons, 0, wxEXPAND);
    top->Add(file, 0, wxLEFT | wxRIGHT | wxEXPAND, 6);

    auto* output = new wxStaticBoxSizer(wxVERTICAL, panel, "Output");
    auto* pane = new wxTextCtrl(panel, kOutput, "", wxDefaultPosition, wxSize(520, 240),
                                wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP);
    output->Add(pane, 1, wxALL | wxEXPAND, 4);
    auto* outputRow = new wxBoxSizer(wxHORIZONTAL);
    outputRow->Add(button(kClearOutput, "Cle&ar"), 0, wxALL, 2);
    outputRow->Add(button(kCopy, "Cop&y"), 0, wxALL, 2);
    outputRow->Add(button(kIeeeRead, "IEEE Read"), 0, wxALL, 2);
    outputRow->AddStretchSpacer();
    outputRow->Add(new wxTextCtrl(panel, kCaret, "", wxDefaultPosition, wxSize(110, -1), wxTE_READONLY), 0,
                   wxALL | wxALIGN_CENTER_VERTICAL, 2);
    outputRow->Add(small(kOutputFont, "Font"), 0, wxALL, 2);
    outputRow->Add(small(kOutputColor, "Color"), 0, wxALL, 2);
    output->Add(outputRow, 0, wxEXPAND);
    top->Add(output, 2, wxALL | wxEXPAND, 6);

    auto* okRow = new wxBoxSizer(wxHORIZONTAL);
    okRow->AddStretchSpacer();
    okRow->Add(button(kOk, "O&K"), 0, wxALL, 2);
    top->Add(okRow, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 6);
    SetPanelSizer(top);
    SetOkButton(kOk);
    AddFileField(kCommandFile, [this] { TakeTypedCommandFile(); });

    // The adapter is made here, so the constructor can hand it to the logic before Open.
    m_outputPane = std::make_unique<OutputPane>(pane);

    // Placement first (never below the size made here), then the fonts.
    RestorePlacement(m_tool.Layout());
    m_tool.InputFont().SetWindow(FindWindow(kInput), this);
    m_tool.InputFont().UpdateFont();
    m_tool.OutputFont().SetWindow(pane, this);
    m_tool.OutputFont().UpdateFont();

    CUserComboFile& combo = m_tool.FileCombo();
    combo.SetDialog(this);
    combo.AttachCtrl(kCommandFile);
    // The combo edits the logic's command file name in place.
    combo.Init(&Logic().CommandFileName(), this);
    // ChangeValue raises no text event, so the model's CR LF text is not written back.
    static_cast<wxTextCtrl*>(FindWindow(kInput))
        ->ChangeValue(ToWx(ToControlText(Logic().Options().inputText)));
}

void CTerminalWindow::BindEvents() {
    using namespace TerminalId;
    // Binds a button id to an action that takes no event.
    auto onButton = [this](int id, auto action) {
        Bind(
            wxEVT_BUTTON, [action](wxCommandEvent&) { action(); }, id);
    };
    CTerminal& logic = Logic();
    onButton(kSend, [&logic] { logic.SendLines(); });
    // After the toggle, the loop window opens if a loop has just started and none is shown.
    onButton(kLoopInput, [this] {
        Logic().OnLoopButton(CTerminal::kLoopInput);
        if (Logic().Loop().running && !m_tool.LoopWindow().HasWindow()) OpenLoopWindow();
        LoopChanged();
    });
    onButton(kLoopFile, [this] {
        Logic().OnLoopButton(CTerminal::kLoopFile);
        if (Logic().Loop().running && !m_tool.LoopWindow().HasWindow()) OpenLoopWindow();
        LoopChanged();
    });
    onButton(kSendFile, [&logic] { logic.SendCommandFileOnce(); });
    // ChangeValue raises no text event, so the model is cleared directly.
    onButton(kClearInput, [this] {
        Logic().Options().inputText.clear();
        static_cast<wxTextCtrl*>(FindWindow(TerminalId::kInput))->ChangeValue("");
        FindWindow(TerminalId::kInput)->SetFocus();
    });
    onButton(kClearOutput, [this] {
        Logic().ClearOutput();
        FindWindow(TerminalId::kInput)->SetFocus();
    });
    onButton(kCopy, [this] { CopyOutput(); });
    // Asks the link to poll for a reply.
    onButton(kIeeeRead, [&logic] {
        if (logic.GetInterface()) logic.GetInterface()->PollReceive();
    });
    onButton(kHistory, [this] { EditHistory(); });
    onButton(kEdit, [this] {
        // The pane says why no editor opens, now or when the started one
        // gives up; a window closed by then leaves it to a message box.
        const wxWeakRef<CTerminalWindow> window(this);
        m_tool.FileCombo().Edit(kEditorWidth, kEditorHeight, [window](const std::string& reason) {
            if (window)
                window->ReportEditorFailure(reason);
            else
                ShowMessage(reason, "Tessaly", MbButtons::Ok, MbIcon::Stop);
        });
    });
    onButton(kBrowse, [this] { Browse(); });
    onButton(kInputFont, [this] { m_tool.InputFont().ChooseFont(); });
    onButton(kInputColor, [this] { m_tool.InputFont().ChooseBckColor(); });
    onButton(kOutputFont, [this] { m_tool.OutputFont().ChooseFont(); });
    onButton(kOutputColor, [this] { m_tool.OutputFont().ChooseBckColor(); });
    onButton(kOk, [this] { CloseTool(); });
    onButton(wxID_CANCEL, [this] { CloseTool(); });

    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent& event) {
            // Each edit updates the model, with CR LF line ends.
            Logic().Options().inputText = FromControlText(event.GetString().utf8_string());
        },
        kInput);
    Bind(
        wxEVT_TEXT,
        [this](wxCommandEvent& event) { Logic().CommandFileName() = event.GetString().utf8_string(); },
        kCommandFile);
    Bind(
        wxEVT_COMBOBOX,
        [this](wxCommandEvent& event) {
            // Choosing from the list also sets the combo's file name.
            Logic().CommandFileName() = event.GetString().utf8_string();
            m_tool.FileCombo().SetFileName(Logic().CommandFileName());
        },
        kCommandFile);
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
        // Back from the toolkit's menu number to the command.
        const int id = event.GetId();
        // Ids from WxMenuId(0x8000) up to, but not including, WxMenuId(0xFFFF) are shifted back by
        // that offset; others pass unchanged.
        RunCommand(id >= WxMenuId(0x8000) && id < WxMenuId(0xFFFF) ? id - WxMenuId(0x8000) + 0x8000 : id);
    });
    // The close box never vetoes; it closes the tool.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { CloseTool(); });
}

void CTerminalWindow::OnEscape() {
    if (Logic().IsWaiting())
        Logic().EndWait();
    else
        CloseTool();
}

void CTerminalWindow::TakeTypedCommandFile() {
    const std::string name =
        static_cast<wxComboBox*>(FindWindow(TerminalId::kCommandFile))->GetValue().utf8_string();
    Logic().CommandFileName() = name;
    m_tool.FileCombo().SetFileName(name);
}

void CTerminalWindow::OnMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
    CTerminal& logic = Logic();
    switch (message) {
    case WM_TIMER:
        // WM_TIMER carries the timer id in wParam.
        logic.OnTimer(static_cast<int>(wParam));
        break;
    case WM_USB_DATA:
        logic.OnUsbData(wParam, lParam);
        break;
    case WM_DEVICECHANGE:
        logic.OnDeviceChange(static_cast<unsigned>(wParam), static_cast<std::uintptr_t>(lParam));
        break;
    case WM_USB_LOG:
    case WM_USB_ERROR:
        if (CUsbLayer* link = m_tool.GetContext().link) {
            // The text is taken for both kinds of message; only errors reach the output pane.
            const std::string text = link->TakeMessageText(lParam);
            // A failure of the link is said where the replies are read.
            if (message == WM_USB_ERROR) logic.Output().AddString(text);
        }
        break;
    default:
        break;
    }
}

void CTerminalWindow::RunCommand(int commandId) {
    using namespace TerminalId;
    CTerminalOptions& options = Logic().Options();
    const int id = commandId;
    switch (id) {
    case kPostfilterWindow:
        OpenPostfilterWindow();
        break;
    case kResponseTimeWindow:
        OpenResponseTimeWindow();
        break;
    case kLoopWindow:
        OpenLoopWindow();
        break;
    case kProtocolMode:
        ToggleOption(options.protocolMode);
        break;
    case kHexMode:
        // Hex mode goes through SetHexMode so the link switches too; the other options only flip
        // their flag.
        Logic().SetHexMode(!options.hexMode);
        UpdateMenuChecks();
        break;
    case kAutoDelete:
        ToggleOption(options.autoDelete);
        break;
    case kAutoScroll:
        ToggleOption(options.autoScroll);
        break;
    case kLfAtEot:
        ToggleOption(options.lfAtEot);
        break;
    case kDeleteOnStart:
        ToggleOption(options.deleteOnStartup);
        break;
    case kSendAsHex:
        ToggleOption(options.sendAsHex);
        break;
    case kAdvanced:
        RunAdvancedOptions();
        break;
    case kHelpContents:
    case kAbout:
        RunHelpCommand(id);
        break;
    default:
        break;
    }
}

void CTerminalWindow::ToggleOption(bool& option) {
    option = !option;
    UpdateMenuChecks();
}

void CTerminalWindow::UpdateMenuChecks() {
    using namespace TerminalId;
    const CTerminalOptions& o = Logic().Options();
    const std::pair<int, bool> checks[] = {
        {kProtocolMode, o.protocolMode}, {kHexMode, o.hexMode}, {kAutoDelete, o.autoDelete},
        {kAutoScroll, o.autoScroll},     {kLfAtEot, o.lfAtEot}, {kDeleteOnStart, o.deleteOnStartup},
        {kSendAsHex, o.sendAsHex},
    };
    // Sets the seven check items from the options.
    for (const auto& [id, on] : checks) GetMenuBar()->Check(WxMenuId(id), on);
}

bool CTerminalWindow::IsMenuChecked(int commandId) const {
    return GetMenuBar()->IsChecked(WxMenuId(commandId));
}

void CTerminalWindow::RunAdvancedOptions() {
    // The dialog edits the limit in place.
    CAdvancedOpts dialog(this, Logic().Options().limit);
    dialog.ShowModal();
    // Whichever button closed it.
    Logic().ApplyOutputLimit();
}

void CTerminalWindow::EditHistory() {
    CEditComboList editor(this, m_tool.FileCombo());
    // On OK the combo is given the current command file name again.
    if (editor.ShowModal() == wxID_OK) m_tool.FileCombo().SetFileName(Logic().CommandFileName());
}

void CTerminalWindow::Browse() {
    m_tool.FileCombo().Browse(kCommandFileFilter, "Select command file", false, nullptr);
}

void CTerminalWindow::CopyOutput() {
    auto* pane = static_cast<wxTextCtrl*>(FindWindow(TerminalId::kOutput));
    // Selects all the text in the pane, then copies the whole value; if the clipboard can't be
    // opened, nothing is copied.
    pane->SetSelection(-1, -1);
    if (wxTheClipboard->Open()) {
        wxTheClipboard->SetData(new wxTextDataObject(pane->GetValue()));
        wxTheClipboard->Close();
    }
}

void CTerminalWindow::ReportEditorFailure(const std::string& reason) {
    // After Shutdown the output model has no pane, so the reason goes to a message box; before it,
    // each line of the reason becomes an output line.
    if (m_shutDown) {
        ShowMessage(reason, "Tessaly", MbButtons::Ok, MbIcon::Stop);
        return;
    }
    std::istringstream lines(reason);
    for (std::string line; std::getline(lines, line);) Logic().Output().AddLine(line.c_str());
}

void CTerminalWindow::OpenLoopWindow() { m_tool.LoopWindow().Open(this, Logic()); }

void CTerminalWindow::OpenPostfilterWindow() { m_tool.PostfilterWindow().Open(this, Logic()); }

void CTerminalWindow::OpenResponseTimeWindow() { m_tool.ResponseTimeWindow().Open(this, Logic()); }

void CTerminalWindow::CloseTool() {
    // Runs once; Destroy leaves the deletion to the toolkit, and the destructor's later Shutdown
    // does nothing.
    if (m_closed) return;
    m_closed = true;
    Shutdown();
    m_tool.PostToolClosed(m_tool.GetContext().autoClose, 0);
    Destroy();
}

std::string CTerminalWindow::GetOutputText() const {
    return static_cast<wxTextCtrl*>(FindWindow(TerminalId::kOutput))->GetValue().utf8_string();
}

std::string CTerminalWindow::GetButtonLabel(int id) const { return FindWindow(id)->GetLabel().utf8_string(); }

void CTerminalWindow::ShowOutput() { m_outputPane->SetText(Logic().Output().GetText()); }

// ---- what the terminal asks of its window ----

void CTerminalWindow::ShowWriteTimeout() {
    ShowMessage("Timeout occurred !", "Error", MbButtons::Ok, MbIcon::Stop);
}

void CTerminalWindow::ShowFileError(const std::string& text) {
    ShowMessage(text.substr(0, kFileErrorLength), "Tessaly", MbButtons::Ok, MbIcon::Stop);
}

void CTerminalWindow::EnterCommandFile(const std::string& path) {
    const std::string name = path;  // the combo writes the terminal's own copy
    m_tool.FileCombo().Update(name.c_str());
    m_tool.FileCombo().SetFileName(name);
}

void CTerminalWindow::LoopChanged() {
    // GetLoopLabel gives Stop to a button whose run waits.
    FindWindow(TerminalId::kLoopInput)->SetLabel(Logic().GetLoopLabel(CTerminal::kLoopInput));
    FindWindow(TerminalId::kLoopFile)->SetLabel(Logic().GetLoopLabel(CTerminal::kLoopFile));
    // While lines wait in "@DEL", nothing else is sent; "Stop" ends the wait.
    // A send button that had the focus hands it to that "Stop": a disabled
    // control would swallow the keys.
    const bool waiting = Logic().IsWaiting();
    wxWindow* focus = FindFocus();
    for (const int send : {TerminalId::kSend, TerminalId::kSendFile}) {
        wxWindow* button = FindWindow(send);
        if (waiting && focus == button)
            FindWindow(send == TerminalId::kSend ? TerminalId::kLoopInput : TerminalId::kLoopFile)
                ->SetFocus();
        button->Enable(!waiting);
    }
    // The loop window's controls are refilled from the values.
    m_tool.LoopWindow().Refresh();
}

void CTerminalWindow::CaretChanged(const std::string& text) {
    // ChangeValue raises no text event for this read-only field.
    static_cast<wxTextCtrl*>(FindWindow(TerminalId::kCaret))->ChangeValue(wxString::FromUTF8(text));
}

void CTerminalWindow::ResponseTimeChanged() { m_tool.ResponseTimeWindow().Refresh(); }
