/*
 * Edits one device of a data set in a frame that runs modally through its own event loop: a grid
 * of frequency points plus the mnemonic, two power limits and two checkboxes. Menu commands, grid
 * messages and keys are routed to handlers that change the grid model through editor functions and
 * then refresh the grid from it. OK takes any cell still being edited, asks when the power limits
 * look inverted, writes everything back with WriteDeviceBack and ends the loop. Cancel, Escape and
 * the close box end it without writing. With writeProtected set the editing controls are disabled,
 * and the menu and grid command handlers that change data also return early.
 */
#include "CDevice.h"

#include <new>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/evtloop.h>
#include <wx/panel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "SmallDialogs.h"
#include "SundrelIds.h"
#include "editor/DeviceEditor.h"
#include "editor/DeviceExchange.h"
#include "sundrel/ErrorText.h"
#include "sundrel/NumberText.h"
#include "sundrel/TextConversion.h"

namespace {

// Filters for the wx file dialogs, given as pairs of description and pattern separated by bars.
const char* const kS2pFilter = "*.s2p Files|*.s2p|All Files (*.*)|*";
const char* const kTxtFilter = "*.txt Files|*.txt|All Files (*.*)|*";
// Column widths in twips, applied in OnInitDialog; the first belongs to the narrower row-number
// column.
const int kColumnTwips[kDevicePointColumns] = {700,  1300, 1300, 1300, 1300, 1300, 1300,
                                               1300, 1300, 1300, 1300, 1300, 1300, 1300};

// Takes the length explicitly, so the text needs no terminator and may hold embedded null bytes.
wxString FromUtf8Text(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

}  // namespace

CDevice::CDevice(long deviceIndex, CQuorra* dataSet, bool writeProtected, wxWindow* parent)
    : wxFrame(parent, IDD_DEVICE, "Device", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | (parent ? wxFRAME_FLOAT_ON_PARENT : 0)),
      m_deviceIndex(deviceIndex),
      m_dataSet(dataSet),
      m_writeProtected(writeProtected),
      m_prompts(&DesktopPrompts()) {
    // As a dialog's: the editor's keys, commands and grid messages stay here
    // and never reach the main window behind it.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    // The order is required: BindEvents binds to the buttons, checkboxes and edits that
    // BuildControls creates, and OnInitDialog fills those controls and measures the finished
    // frame.
    BuildMenus();
    BuildControls();
    BindEvents();
    OnInitDialog();
}

CDevice::~CDevice() = default;

void CDevice::BuildMenus() {
    m_menuBar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(ID_DEVICE_IMPORT_S2P, "&Import S2P ...");
    file->Append(ID_DEVICE_IMPORT_UNCERTAINTY, "I&mport uncertainty ...");
    file->Append(ID_DEVICE_EXPORT_S2P, "&Export S2P ...");
    file->Append(ID_DEVICE_EXPORT_UNCERTAINTY, "E&xport uncertainty ...");
    auto* edit = new wxMenu;
    edit->Append(wxID_COPY, "&Copy selected cells to clipboard");
    edit->Append(wxID_PASTE, "&Paste from clipboard");
    auto* points = new wxMenu;
    points->Append(ID_POINTS_INSERT, "&Insert before selection");
    points->Append(ID_POINTS_APPEND, "&Append");
    points->Append(ID_POINTS_DELETE, "&Delete selected rows");
    points->Append(ID_POINTS_SET_NUMBER, "&Set number");
    m_menuBar->Append(file, "&File");
    m_menuBar->Append(edit, "&Edit");
    m_menuBar->Append(points, "Frequency &Grid Points");
    SetMenuBar(m_menuBar);
}

void CDevice::BuildControls() {
    m_panel = new wxPanel(this);
    // Positions and sizes are given in dialog units and converted to pixels, so the starting
    // layout scales with the panel's font.
    const auto at = [this](int x, int y) { return m_panel->ConvertDialogToPixels(wxPoint(x, y)); };
    const auto size = [this](int w, int h) { return m_panel->ConvertDialogToPixels(wxSize(w, h)); };
    m_grid = new CEditFlexGrid(m_panel, IDC_GRID, at(6, 6), size(462, 258));
    m_groupParameters =
        new wxStaticBox(m_panel, IDC_GROUP_PARAMETERS, "Device Parameters", at(6, 270), size(402, 54));
    m_labelMnemonic = new wxStaticText(m_panel, IDC_LABEL_MNEMONIC, "S-Parameter Device Mnemonic",
                                       at(18, 289), size(135, 8));
    m_editMnemonic = new wxTextCtrl(m_panel, IDC_EDIT_MNEMONIC, wxEmptyString, at(18, 300), size(150, 12));
    m_labelLowerLimit =
        new wxStaticText(m_panel, IDC_LABEL_LOWER_LIMIT, "Lower Power Limit/W", at(180, 289), size(72, 8));
    m_editLowerLimit =
        new wxTextCtrl(m_panel, IDC_EDIT_LOWER_LIMIT, wxEmptyString, at(180, 300), size(66, 12), wxTE_RIGHT);
    m_labelUpperLimit =
        new wxStaticText(m_panel, IDC_LABEL_UPPER_LIMIT, "Upper Power Limit/W", at(258, 289), size(72, 8));
    m_editUpperLimit =
        new wxTextCtrl(m_panel, IDC_EDIT_UPPER_LIMIT, wxEmptyString, at(258, 300), size(66, 12), wxTE_RIGHT);
    m_checkS11ForS22 =
        new wxCheckBox(m_panel, IDC_CHECK_S11_FOR_S22, "Use S11 for S22", at(336, 288), size(67, 10));
    m_checkS21ForS12 =
        new wxCheckBox(m_panel, IDC_CHECK_S21_FOR_S12, "Use S21 for S12", at(336, 300), size(73, 12));
    m_buttonCancel = new wxButton(m_panel, wxID_CANCEL, "Cancel", at(420, 282), size(48, 14));
    m_buttonOk = new wxButton(m_panel, wxID_OK, "OK", at(420, 306), size(48, 14));
    m_buttonOk->SetDefault();
    // The frame size that results from this becomes the minimum size in OnInitDialog.
    SetClientSize(size(474, 330));
}

void CDevice::BindEvents() {
    // Each menu id maps to a member handler that takes no event, so the loop below binds all of
    // them the same way.
    const std::pair<int, void (CDevice::*)()> commands[] = {
        {ID_DEVICE_IMPORT_S2P, &CDevice::OnImportS2p},
        {ID_DEVICE_IMPORT_UNCERTAINTY, &CDevice::OnImportUncertainty},
        {ID_DEVICE_EXPORT_S2P, &CDevice::OnExportS2p},
        {ID_DEVICE_EXPORT_UNCERTAINTY, &CDevice::OnExportUncertainty},
        {wxID_COPY, &CDevice::OnEditCopy},
        {wxID_PASTE, &CDevice::OnEditPaste},
        {ID_POINTS_INSERT, &CDevice::OnInsertBeforeSelection},
        {ID_POINTS_APPEND, &CDevice::OnAppendRow},
        {ID_POINTS_DELETE, &CDevice::OnDeleteSelectedRows},
        {ID_POINTS_SET_NUMBER, &CDevice::OnSetNumber},
    };
    for (const auto& [id, handler] : commands) {
        // The init-capture copies the member pointer into each lambda, which outlives the loop.
        Bind(
            wxEVT_MENU, [this, handler = handler](wxCommandEvent&) { (this->*handler)(); }, id);
    }
    m_buttonOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedOk(); });
    m_buttonCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBnClickedCancel(); });
    m_checkS11ForS22->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedUseS11ForS22(); });
    m_checkS21ForS12->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnBnClickedUseS21ForS12(); });
    // The check runs once the focus has moved, as a message box must not open inside the focus change.
    m_editLowerLimit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // Skip lets wx finish the focus change as usual.
        event.Skip();
        CallAfter([this] { OnKillFocusLowerLimit(); });
    });
    m_editUpperLimit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        CallAfter([this] { OnKillFocusUpperLimit(); });
    });
    Bind(EVT_SUNDREL_GRID, &CDevice::OnGridMessage, this);
    Bind(wxEVT_CHAR_HOOK, &CDevice::OnCharHook, this);
    // The close box acts as Cancel; the event is not skipped, so EndModal hides the frame and
    // nothing destroys it.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnBnClickedCancel(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        // Skip first, then place the controls by the new client size.
        Layout_();
    });
}

void CDevice::OnInitDialog() {
    SetTitle(wxString::Format("Device: %ld", DeviceTitleNumber(*m_dataSet, m_deviceIndex)));
    m_grid->SetNotifyWindow(this);
    // ShowDevice fills the grid model from the data set, and RefreshFromModel builds the cells;
    // the column widths and alignments are applied after that.
    ShowDevice(m_grid->Model(), *m_dataSet, m_deviceIndex, m_writeProtected);
    m_grid->RefreshFromModel();
    for (int c = 0; c < kDevicePointColumns; ++c) {
        m_grid->SetColWidthTwips(c, kColumnTwips[c]);
        // The row-number column gets its own alignment, and every other column shares one.
        m_grid->SetColAlignment(c, c == 0 ? 4 : 7);
    }
    m_grid->SetFixedCols(1);  // the row numbers
    // The data set's getters take a 32-bit index.
    const auto d = static_cast<std::int32_t>(m_deviceIndex);
    m_editMnemonic->ChangeValue(FromUtf8Text(m_dataSet->GetSPDMnemonic(d)));
    m_editLowerLimit->ChangeValue(FormatEngineering(m_dataSet->GetSParaMinPower(d)));
    m_editUpperLimit->ChangeValue(FormatEngineering(m_dataSet->GetSParaMaxPower(d)));
    // Normalizing the formatted limits here can already show the invalid-number message if a
    // stored value does not parse.
    NormalizeLimitEdit(m_editLowerLimit);
    NormalizeLimitEdit(m_editUpperLimit);
    if (m_writeProtected) {
        for (wxWindow* control :
             std::initializer_list<wxWindow*>{m_editMnemonic, m_editLowerLimit, m_editUpperLimit,
                                              m_checkS11ForS22, m_checkS21ForS12, m_buttonOk})
            control->Disable();
        m_menuBar->Enable(ID_DEVICE_IMPORT_S2P, false);
        m_menuBar->Enable(ID_DEVICE_IMPORT_UNCERTAINTY, false);
        m_menuBar->Enable(wxID_PASTE, false);
        // Top menu 2 is Frequency Grid Points, the third one appended in BuildMenus; export and
        // copy stay available.
        m_menuBar->EnableTop(2, false);
    }
    // The size reached after BuildControls is the smallest size the frame may be resized to.
    const wxSize initial = GetSize();
    m_minTrackWidth = initial.GetWidth();
    m_minTrackHeight = initial.GetHeight();
    SetMinSize(initial);
    Layout_();
}

// Everything is anchored to the bottom of the client area: the parameter group sits 12 pixels from
// the bottom-left, the edits 18 inside it, the labels 6 above their edits, OK 18 from the
// bottom-right and Cancel 18 above it. The grid fills what is left above the group, at least 50 by
// 50; for a client width of 800 it is 800 - 18 - 18 = 764 pixels wide.
void CDevice::Layout_() {
    if (!m_panel || !m_buttonOk) return;
    const wxSize client = GetClientSize();
    m_panel->SetSize(client);
    const int L = 0;
    const int R = client.GetWidth();
    const int B = client.GetHeight();
    const auto place = [](wxWindow* control, int left, int bottom) {
        // Moves the control so that its bottom edge lies on the given y, keeping its size.
        control->Move(left, bottom - control->GetSize().GetHeight());
    };
    place(m_groupParameters, L + 12, B - 12);
    const wxRect group = m_groupParameters->GetRect();
    place(m_editMnemonic, group.GetLeft() + 18, group.GetBottom() - 18);
    place(m_editLowerLimit, m_editMnemonic->GetRect().GetRight() + 18, m_editMnemonic->GetRect().GetBottom());
    place(m_editUpperLimit, m_editLowerLimit->GetRect().GetRight() + 18,
          m_editMnemonic->GetRect().GetBottom());
    place(m_checkS21ForS12, m_editUpperLimit->GetRect().GetRight() + 18,
          m_editMnemonic->GetRect().GetBottom());
    // S11 sits 18 pixels above S21, which lines up with the bottom of the edits.
    m_checkS11ForS22->Move(m_checkS21ForS12->GetPosition().x, m_checkS21ForS12->GetPosition().y - 18);
    place(m_labelMnemonic, m_editMnemonic->GetPosition().x, m_editMnemonic->GetPosition().y - 6);
    place(m_labelLowerLimit, m_editLowerLimit->GetPosition().x, m_editLowerLimit->GetPosition().y - 6);
    place(m_labelUpperLimit, m_editUpperLimit->GetPosition().x, m_editUpperLimit->GetPosition().y - 6);
    place(m_buttonOk, R - 18 - m_buttonOk->GetSize().GetWidth(), B - 18);
    place(m_buttonCancel, R - 18 - m_buttonCancel->GetSize().GetWidth(), m_buttonOk->GetPosition().y - 18);
    const int gridLeft = L + 18;
    m_grid->SetSize(gridLeft, 12, std::max(R - gridLeft - 18, 50), std::max(group.GetTop() - 24, 50));
    m_panel->Refresh();
}

// Runs a nested event loop until EndModal exits it, with every other top-level window disabled
// meanwhile, and returns the code EndModal stored.
int CDevice::DoModal() {
    m_ended = false;
    // Disabling the other windows takes the keyboard focus from them: it goes
    // back where it was (the device list, whose current row is the device).
    const wxWeakRef<wxWindow> focusBefore(wxWindow::FindFocus());
    {
        wxWindowDisabler disabler(this);
        Show();
        Raise();
        wxGUIEventLoop loop;
        m_loop = &loop;
        loop.Run();
        m_loop = nullptr;
        // The frame is hidden while the disabler still exists, so the other windows are enabled
        // again only after this one has left the screen.
        Hide();
    }
    // The weak reference is null if that window was destroyed while the editor ran, so the focus
    // goes back only to a window that still exists and is shown.
    if (focusBefore && focusBefore->IsShownOnScreen()) focusBefore->SetFocus();
    return m_returnCode;
}

// Stores the code for DoModal; when no loop is running the frame is only hidden.
void CDevice::EndModal(int code) {
    m_returnCode = code;
    m_ended = true;
    if (m_loop) {
        m_loop->Exit(code);
    } else {
        Hide();
    }
}

void CDevice::Stop(const wxString& text) { m_prompts->Message(this, text, AppName(), wxICON_ERROR); }

void CDevice::Report(const MorvaneDLLError& error) {
    // Paths are handed to the libraries as the file system has them (UTF-8).
    const wxString path = error.text ? wxString::FromUTF8(error.text) : wxString();
    // The text is dropped so that ErrorText formats the code alone, and the path is put in front
    // by hand.
    const wxString message = ErrorText(MorvaneDLLError{error.code, nullptr});
    // For example, an error with the text a.s2p shows as a.s2p in quotes, then a colon, then the
    // code's message.
    Stop(path.empty() ? message : "\"" + path + "\": " + message);
}

void CDevice::ShowGridChange() { m_grid->RefreshFromModel(); }

// NormalizeNumberText rewrites the text in place and reports whether it is a number; on failure
// the user is told and the focus returns to the edit. The text is written back in either case,
// through ChangeValue, so no change event fires.
void CDevice::NormalizeLimitEdit(wxTextCtrl* edit) {
    std::wstring text = edit->GetValue().ToStdWstring();
    if (!NormalizeNumberText(text, true)) {
        wxBell();
        m_prompts->Message(this, "Invalid floating point value: " + wxString(text), AppName(), wxICON_ERROR);
        edit->SetFocus();
    }
    edit->ChangeValue(text);
}

// The focus also leaves an edit when the editor closes: nothing is checked then.
void CDevice::OnKillFocusLowerLimit() {
    // A disabled edit, as under write protection, is not checked.
    if (IsShown() && m_editLowerLimit->IsEnabled()) NormalizeLimitEdit(m_editLowerLimit);
}

void CDevice::OnKillFocusUpperLimit() {
    if (IsShown() && m_editUpperLimit->IsEnabled()) NormalizeLimitEdit(m_editUpperLimit);
}

void CDevice::OnBnClickedUseS11ForS22() {
    // The grid model's column block is locked or unlocked to follow the checkbox.
    LockColumnBlock(m_grid->Model(), 11, m_checkS11ForS22->GetValue());
}

void CDevice::OnBnClickedUseS21ForS12() { LockColumnBlock(m_grid->Model(), 8, m_checkS21ForS12->GetValue()); }

void CDevice::OnBnClickedOk() {
    if (m_writeProtected) return;
    // A cell being edited is taken first; one that holds no number keeps the editor open.
    if (!m_grid->EditLogic().LeaveCell()) return;
    // The controls' text is passed on as wide strings, exactly as typed.
    DeviceEdits edits;
    edits.mnemonic = m_editMnemonic->GetValue().ToStdWstring();
    edits.lowerLimit = m_editLowerLimit->GetValue().ToStdWstring();
    edits.upperLimit = m_editUpperLimit->GetValue().ToStdWstring();
    edits.useS21ForS12 = m_checkS21ForS12->GetValue();
    edits.useS11ForS22 = m_checkS11ForS22->GetValue();
    // Answering No keeps the editor open with nothing written.
    if (PowerLimitsNeedQuestion(edits) &&
        !m_prompts->AskYesNo(this, "Upper power limit should be higher than lower power limit. Proceed?",
                             AppName())) {
        return;
    }
    try {
        wxBusyCursor wait;
        // Any failure below is reported and returns with the editor still open; only a complete
        // write ends it with wxID_OK.
        WriteDeviceBack(*m_dataSet, m_deviceIndex, m_grid->Model(), edits);
    } catch (const MorvaneDLLError& error) {
        Report(error);
        return;
    } catch (const std::bad_alloc&) {
        // An allocation failure is reported through the same error text as a library error, with a
        // fixed code.
        Report(MorvaneDLLError{101, nullptr});
        return;
    }
    EndModal(wxID_OK);
}

void CDevice::OnBnClickedCancel() { EndModal(wxID_CANCEL); }

void CDevice::OnCharHook(wxKeyEvent& event) {
    // Escape in a cell being edited ends that edit only (the cell edit takes
    // it); anywhere else in the editor it is Cancel.
    if (m_menuKeys.LeaveToMenu(event)) return;
    // Escape counts as cell editing only while the grid is editing a cell and also holds the
    // focus, so Escape anywhere else cancels even with a cell edit pending.
    const bool cellEditing = m_grid->EditLogic().IsEditing() && m_grid->HasFocusWithin();
    if (event.GetKeyCode() != WXK_ESCAPE || cellEditing) {
        event.Skip();
        return;
    }
    OnBnClickedCancel();
}

void CDevice::OnGridMessage(wxCommandEvent& event) {
    // Insert and delete are refused under write protection here, paste checks it inside
    // OnEditPaste, and select all and copy never change data.
    switch (event.GetInt()) {
    case WM_GRID_INSERT:
        if (!m_writeProtected) OnInsertBeforeSelection();
        break;
    case WM_GRID_DELETE:
        if (!m_writeProtected) OnGridDeleteKey();
        break;
    case WM_GRID_SELECT_ALL:
        OnGridSelectAll();
        break;
    case WM_GRID_COPY:
        OnEditCopy();
        break;
    case WM_GRID_PASTE:
        OnEditPaste();
        break;
    default:
        break;
    }
}

// Each points command changes the model and then rebuilds the grid cells from it.
void CDevice::OnInsertBeforeSelection() {
    if (m_writeProtected) return;
    InsertPointsBeforeSelection(m_grid->Model());
    ShowGridChange();
}

void CDevice::OnAppendRow() {
    if (m_writeProtected) return;
    AppendPoint(m_grid->Model());
    ShowGridChange();
}

void CDevice::OnDeleteSelectedRows() {
    if (m_writeProtected) return;
    DeleteSelectedPoints(m_grid->Model());
    ShowGridChange();
}

void CDevice::OnGridDeleteKey() {
    if (m_writeProtected) return;
    DeleteKeyOnPoints(m_grid->Model());
    ShowGridChange();
}

// Only the selection changes, so the selection is shown without rebuilding the cells.
void CDevice::OnGridSelectAll() {
    SelectAllPoints(m_grid->Model());
    m_grid->ShowModelSelection();
}

void CDevice::OnSetNumber() {
    if (m_writeProtected) return;
    CSetnumberDialog dialog(this);
    dialog.SetNumber(static_cast<int>(m_grid->GetRows() - 1));
    // The number of points changes only when the dialog ends with OK.
    if (m_prompts->RunModal(dialog) != wxID_OK) return;
    SetPointCount(m_grid->Model(), dialog.GetNumber());
    ShowGridChange();
}

void CDevice::ShowParserError(const std::string& text) {
    // The parser's text is read as Latin-1 and followed by a hint to look at the file.
    m_prompts->Message(this, FromLatin1(text + "\n\nCheck input file in this location!"), "Parser Error",
                       wxICON_ERROR);
}

void CDevice::OnImportS2p() {
    if (m_writeProtected) return;
    const auto path = m_prompts->ChooseOpenFile(this, "Select S2P file", "s2p", kS2pFilter);
    // A cancelled dialog or an empty path does nothing.
    if (!path || path->empty()) return;
    const std::string native = path->utf8_string();  // an error's text points into it
    try {
        wxBusyCursor wait;
        // Parser messages appear through ShowParserError as they arise; a refusal or a library
        // error ends the import with a single message box.
        const TouchstoneImport result = ImportTouchstone(
            m_grid->Model(), *m_dataSet, native, [this](const std::string& text) { ShowParserError(text); });
        m_editMnemonic->ChangeValue(result.mnemonic);
        // The limits are replaced only when the file carries them, while the mnemonic is always
        // replaced.
        if (result.powerLimits) {
            m_editLowerLimit->ChangeValue(result.powerLimits->first);
            m_editUpperLimit->ChangeValue(result.powerLimits->second);
        }
    } catch (const MorvaneDLLError& error) {
        Report(error);
    } catch (const S2PValueError& refusal) {
        Stop(FromUtf8(refusal.what()));
    }
    // The grid is refreshed even after an error, so whatever the import changed in the model
    // becomes visible.
    ShowGridChange();
}

void CDevice::OnImportUncertainty() {
    if (m_writeProtected) return;
    const auto path = m_prompts->ChooseOpenFile(this, "Select uncertainty file", "txt", kTxtFilter);
    if (!path || path->empty()) return;
    const std::string native = path->utf8_string();
    try {
        wxBusyCursor wait;
        ImportUncertainty(m_grid->Model(), native,
                          [this](const std::string& text) { ShowParserError(text); });
    } catch (const MorvaneDLLError& error) {
        Report(error);
    } catch (const S2PValueError& refusal) {
        Stop(FromUtf8(refusal.what()));
    }
    ShowGridChange();
}

void CDevice::OnExportS2p() {
    const auto path = m_prompts->ChooseSaveFile(this, "Select S2P file for export", "s2p", kS2pFilter);
    if (!path || path->empty()) return;
    const std::string native = path->utf8_string();
    // The mnemonic is taken from the edit as typed, even before OK is pressed.
    const std::string text = TouchstoneExportText(m_grid->Model(), m_editMnemonic->GetValue().ToStdWstring());
    // A failed write is reported with the path in the message.
    if (!WriteWholeFile(native.c_str(), text)) Report(MorvaneDLLError{2, native.c_str()});
}

void CDevice::OnExportUncertainty() {
    const auto path =
        m_prompts->ChooseSaveFile(this, "Select uncertainty file for export", "txt", kTxtFilter);
    if (!path || path->empty()) return;
    const std::string native = path->utf8_string();
    const std::string text =
        UncertaintyExportText(m_grid->Model(), m_editMnemonic->GetValue().ToStdWstring());
    if (!WriteWholeFile(native.c_str(), text)) Report(MorvaneDLLError{2, native.c_str()});
}

void CDevice::OnEditCopy() {
    // The text is built before the clipboard is opened; if the clipboard cannot be opened, nothing
    // is copied.
    const wxString text(CopySelectionText(m_grid->Model()));
    wxClipboardLocker locker;
    if (!locker) return;
    // The clipboard takes ownership of the data object.
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

void CDevice::OnEditPaste() {
    if (m_writeProtected) return;
    wxString text;
    {
        // The locker's scope closes the clipboard again before the model changes.
        wxClipboardLocker locker;
        if (!!locker && wxTheClipboard->IsSupported(wxDF_UNICODETEXT)) {
            wxTextDataObject data;
            if (wxTheClipboard->GetData(data)) text = data.GetText();
        }
    }
    // The text stays empty when the clipboard cannot be opened or holds no text, and it is passed
    // on as it is.
    PasteText(m_grid->Model(), text.ToStdWstring());
    ShowGridChange();
}
