/*
 * The main window of the editor: it builds the menus, the device grid, four flag check boxes and a
 * status line, then sends each menu command, grid message and key to a handler that acts on
 * m_session. Each handler that changes the session afterwards calls FillDeviceGrid,
 * UpdateFlagControls or ShowSessionState, as the change needs, so that the grid, the boxes, the
 * title and the status follow the session. Library failures arrive as thrown MorvaneDLLError and
 * are shown through ReportError. Every question, file chooser and modal dialog goes through
 * m_prompts, and m_ended and m_asking guard the path that closes the window.
 */
#include "CSundrelDlg.h"

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include "CDevice.h"
#include "SmallDialogs.h"
#include "SundrelArt.h"
#include "SundrelIds.h"
#include "CDownloadDialog.h"
#include "CUploadDialog.h"
#include "editor/SensorIdFields.h"
#include "quorra/QuorraUtil.h"
#include "sundrel/ErrorText.h"
#include "sundrel/TextConversion.h"

namespace {

// Each filter is a sequence of description|pattern pairs in the toolkit's wildcard format; the
// first pair matches both extensions at once.
const char* const kCalFilter =
    "*.cal and *.bin Files|*.cal;*.bin|*.cal Files|*.cal|*.bin Files|*.bin|All Files (*.*)|*";
const char* const kXmlFilter = "*.xml Files|*.xml|All Files (*.*)|*";
// kFlagLabels, kFlagIds and kFlagBits go together by index: box i has label i and id i, and shows
// bit i of the correction word. OnFlagClicked passes the boxes to SetCorrectionFlags by position,
// so all three arrays must keep this order.
const char* const kFlagLabels[] = {"S-Parameter Correction ON by Default",
                                   "S-Parameter Correction State Locked", "S-Parameter Device Locked",
                                   "Use Flags in Factory Cal. Data Set"};
const int kFlagIds[] = {IDC_CHECK_ACTIVE_AFTER_RESET, IDC_CHECK_STATE_LOCKED, IDC_CHECK_DEVICE_LOCKED,
                        IDC_CHECK_USE_FACTORY_FLAGS};
const std::int32_t kFlagBits[] = {CQuorra::sParaCorr_activeAfterReset, CQuorra::sParaCorr_stateLocked,
                                  CQuorra::sParaCorr_deviceLocked, CQuorra::sParaCorr_useFactoryFlags};

// Paths stay as the file system has them (UTF-8), so any name can be opened.
std::string NativePath(const wxString& path) { return path.utf8_string(); }

// The explicit length makes the conversion read exactly the bytes of the string as UTF-8.
wxString FromUtf8Text(const std::string& text) { return wxString::FromUTF8(text.data(), text.size()); }

// Only the first dropped file is loaded. Loading is deferred with CallAfter, so it runs after
// OnDropFiles has returned and the drop has ended, not while the message boxes of a load would be
// opened inside the drop.
class FileDropTarget : public wxFileDropTarget {
public:
    explicit FileDropTarget(CSundrelDlg& dialog) : m_dialog(dialog) {}
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        // Returning false tells the drag source that nothing was accepted.
        if (files.empty()) return false;
        const wxString first = files[0];
        m_dialog.CallAfter([this, first] { m_dialog.LoadDroppedFile(first); });
        return true;
    }

private:
    CSundrelDlg& m_dialog;
};

}  // namespace

// An empty optionsPath falls back to ConfigFilePath(). m_focusProbe walks from the focused window
// up through its parents, so it also returns true when the focus is in a child of the grid, such
// as its cell edit.
CSundrelDlg::CSundrelDlg(wxWindow* parent, const std::string& optionsPath)
    : wxFrame(parent, IDD_SUNDREL_DIALOG, FromUtf8Text("S-Parameters"), wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE),
      m_optionsPath(optionsPath.empty() ? ConfigFilePath() : optionsPath),
      m_prompts(&DesktopPrompts()),
      m_focusProbe([this] {
          const wxWindow* focus = wxWindow::FindFocus();
          for (; focus; focus = focus->GetParent()) {
              if (focus == m_grid) return true;
          }
          return false;
      }) {
    // The order matters: BindEvents binds m_flagBoxes, which BuildControls creates, and
    // OnInitDialog uses m_grid, m_status and m_menuBar.
    BuildMenus();
    BuildControls();
    BindEvents();
    // The window takes ownership of the drop target.
    SetDropTarget(new FileDropTarget(*this));
    OnInitDialog();
}

CSundrelDlg::~CSundrelDlg() = default;

void CSundrelDlg::BuildMenus() {
    m_menuBar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(ID_FILE_LOAD, "&Load Calibration Data ...");
    file->Append(ID_FILE_SAVE, "&Save Calibration Data ...");
    file->AppendSeparator();
    file->Append(ID_FILE_EXPORT_XML, "&Export S-Parameters ...");
    file->Append(ID_FILE_IMPORT_XML, "&Import S-Parameters ...");
    file->AppendSeparator();
    file->Append(ID_FILE_EXIT, "E&xit");
    auto* sensor = new wxMenu;
    sensor->Append(ID_SENSOR_LOAD, "&Load Calibration Data ...");
    sensor->Append(ID_SENSOR_SAVE, "&Save Calibration Data ...");
    sensor->AppendSeparator();
    sensor->AppendCheckItem(ID_SENSOR_SCAN_NETWORK, "Scan &Network for Sensors");
    sensor->AppendCheckItem(ID_SENSOR_ALWAYS_FACTORY, "Always Use Factory Data Set");
    auto* device = new wxMenu;
    device->Append(ID_DEVICE_EDIT, "&Edit ...");
    device->Append(ID_DEVICE_INSERT, "&Insert");
    device->Append(ID_DEVICE_APPEND, "&Append");
    device->Append(ID_DEVICE_DELETE, "&Delete");
    device->Append(ID_DEVICE_MOVE_UP, "Move &up");
    device->Append(ID_DEVICE_MOVE_DOWN, "Move d&own");
    auto* options = new wxMenu;
    options->Append(ID_OPTIONS_USER_DATA, "&User Data ...");
    options->Append(ID_OPTIONS_REMOTE, "&Remote ...");
    options->AppendSeparator();
    options->Append(ID_OPTIONS_SHOW_CAL_DATA, "&Show Cal. Data");
    m_menuBar->Append(file, "&File");
    m_menuBar->Append(sensor, "&Sensor");
    m_menuBar->Append(device, "&Device");
    m_menuBar->Append(options, "&Options");
    SetMenuBar(m_menuBar);
}

void CSundrelDlg::BuildControls() {
    auto* panel = new wxPanel(this);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Sizes and margins are given in dialog units and converted to pixels, so the layout grows
    // with the font; 7 units is the margin on every side.
    m_grid =
        new CEditFlexGrid(panel, IDC_GRID, wxDefaultPosition, panel->ConvertDialogToPixels(wxSize(316, 150)));
    column->Add(m_grid, 1, wxEXPAND | wxALL, panel->ConvertDialogToPixels(wxSize(7, 0)).x);

    auto* group = new wxStaticBoxSizer(wxVERTICAL, panel, "Global Flags");
    // Two rows of two boxes, with 4 pixels between rows and 16 between columns.
    auto* boxes = new wxGridSizer(2, 2, 4, 16);
    for (int i = 0; i < 4; ++i) {
        // The boxes are children of the static box itself, as a wxStaticBoxSizer requires.
        m_flagBoxes[i] = new wxCheckBox(group->GetStaticBox(), kFlagIds[i], kFlagLabels[i]);
        boxes->Add(m_flagBoxes[i]);
    }
    group->Add(boxes, 0, wxALL, 4);
    column->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT, panel->ConvertDialogToPixels(wxSize(7, 0)).x);

    m_status = new wxTextCtrl(panel, IDC_STATUS, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_READONLY | wxTE_CENTRE);
    column->Add(m_status, 0, wxEXPAND | wxALL, panel->ConvertDialogToPixels(wxSize(7, 0)).x);
    panel->SetSizer(column);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    // The frame takes the minimum size the sizers ask for.
    SetSizerAndFit(frameSizer);
}

void CSundrelDlg::BindEvents() {
    // Menu id to handler. Exit goes to OnCancel, so it asks about unsaved changes just as closing
    // the window does.
    const std::pair<int, void (CSundrelDlg::*)()> commands[] = {
        {ID_FILE_LOAD, &CSundrelDlg::OnFileLoad},
        {ID_FILE_SAVE, &CSundrelDlg::OnFileSave},
        {ID_FILE_EXPORT_XML, &CSundrelDlg::OnExportXml},
        {ID_FILE_IMPORT_XML, &CSundrelDlg::OnImportXml},
        {ID_FILE_EXIT, &CSundrelDlg::OnCancel},
        {ID_SENSOR_LOAD, &CSundrelDlg::OnSensorLoad},
        {ID_SENSOR_SAVE, &CSundrelDlg::OnSensorSave},
        {ID_SENSOR_SCAN_NETWORK, &CSundrelDlg::OnScanNetwork},
        {ID_SENSOR_ALWAYS_FACTORY, &CSundrelDlg::OnAlwaysUseFactoryDataSet},
        {ID_DEVICE_EDIT, &CSundrelDlg::OnDeviceEdit},
        {ID_DEVICE_INSERT, &CSundrelDlg::OnDeviceInsert},
        {ID_DEVICE_APPEND, &CSundrelDlg::OnDeviceAppend},
        {ID_DEVICE_DELETE, &CSundrelDlg::OnDeviceDelete},
        {ID_DEVICE_MOVE_UP, &CSundrelDlg::OnDeviceMoveUp},
        {ID_DEVICE_MOVE_DOWN, &CSundrelDlg::OnDeviceMoveDown},
        {ID_OPTIONS_USER_DATA, &CSundrelDlg::OnUserData},
        {ID_OPTIONS_REMOTE, &CSundrelDlg::OnRemote},
        {ID_OPTIONS_SHOW_CAL_DATA, &CSundrelDlg::OnShowCalData},
    };
    for (const auto& [id, handler] : commands) {
        // The handler is copied into each lambda, so every binding keeps its own member pointer
        // after the loop ends.
        Bind(
            wxEVT_MENU, [this, handler = handler](wxCommandEvent&) { (this->*handler)(); }, id);
    }
    // All four boxes share one handler, which reads all four anew.
    for (wxCheckBox* box : m_flagBoxes)
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnFlagClicked(); });
    Bind(EVT_SUNDREL_GRID, &CSundrelDlg::OnGridMessage, this);
    // The char hook sees keys before the focused control does, so Escape can be caught wherever
    // the focus is.
    Bind(wxEVT_CHAR_HOOK, &CSundrelDlg::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CSundrelDlg::OnClose, this);
}

void CSundrelDlg::OnInitDialog() {
    SetIcons(SundrelIcons());
    m_grid->SetNotifyWindow(this);
    // Column 2 shows the default device as a radio mark and column 3 shows write protection as a
    // check mark.
    const int types[] = {kColumnText, kColumnText, kColumnRadio, kColumnCheck};
    const wxString headers[] = {"Dev. #", "Dev. Mnemonic", "Default Dev.", "Write Prot."};
    m_grid->SetColumns(4, types, headers);
    // One row, the header row 0, until FillDeviceGrid adds the devices.
    m_grid->SetRows(1);
    m_grid->SetColWidthTwips(0, 850);
    m_grid->SetColWidthTwips(3, 1400);
    m_grid->SetColWidthTwips(2, 1550);
    // Column 1 takes what is left of the frame width. The width less 60 pixels is turned into
    // twips at 1440 per inch; for example an 800-pixel frame at 96 pixels per inch gives 740 * 15
    // = 11100 twips, less 3800 for columns 0, 2 and 3 (850 + 1550 + 1400) leaves 7300, and the
    // result is never below 500.
    const int widthTwips =
        static_cast<int>(std::lround((GetSize().GetWidth() - 60) * 1440.0 / m_grid->GetLogPixelsX()));
    m_grid->SetColWidthTwips(1, std::max(widthTwips - 3800, 500));
    // By the grid's codes, 4 centres the device numbers and 1 sets the mnemonics on the left.
    m_grid->SetColAlignment(0, 4);
    m_grid->SetColAlignment(1, 1);
    FillDeviceGrid();
    UpdateFlagControls();
    // The options are read before the two check items are set from them.
    ReadOptions(m_session.Options(), m_optionsPath);
    m_menuBar->Check(ID_SENSOR_SCAN_NETWORK, m_session.Options().includeNetworkResources);
    m_menuBar->Check(ID_SENSOR_ALWAYS_FACTORY, m_session.Options().alwaysUseFactoryDataSet);

    m_statusFont = wxFont(wxFontInfo(18).FaceName("Segoe UI"));
    // If the first face gives no valid font, Arial is tried at the same size.
    if (!m_statusFont.IsOk()) m_statusFont = wxFont(wxFontInfo(18).FaceName("Arial"));
    m_status->SetFont(m_statusFont);
    // Disabled, the read-only status line takes neither focus nor input.
    m_status->Disable();
    ShowSessionState();
    // A second fit, since the larger font made the status line taller.
    Fit();
}

void CSundrelDlg::ShowSessionState() {
    SetTitle(m_session.GetTitle());
    m_status->ChangeValue(m_session.GetStatus());
}

// When error.text is set it is the UTF-8 path the library was given; the message is then built
// from the code alone and shown after the quoted path, as "path": message.
void CSundrelDlg::ReportError(const MorvaneDLLError& error, const wxString& caption) {
    // The paths handed to the library are UTF-8, so an error's path is shown as such.
    const wxString path = error.text ? wxString::FromUTF8(error.text) : wxString();
    if (path.empty()) {
        m_prompts->Message(this, ErrorText(error), caption, wxICON_ERROR);
        return;
    }
    const wxString message = ErrorText(MorvaneDLLError{error.code, nullptr});
    m_prompts->Message(this, "\"" + path + "\": " + message, caption, wxICON_ERROR);
}

void CSundrelDlg::Stop(const wxString& text) { m_prompts->Message(this, text, AppName(), wxICON_ERROR); }

void CSundrelDlg::FillDeviceGrid() {
    m_session.FillDeviceList(m_grid->Model());
    m_grid->RefreshFromModel();
}

// Boxes 0 and 1 are always enabled; 2 and 3 are enabled only when the session allows the device
// lock and the factory flags.
void CSundrelDlg::UpdateFlagControls() {
    const std::int32_t word = m_session.DataSet().GetSParaCorrDef();
    for (int i = 0; i < 4; ++i) m_flagBoxes[i]->SetValue((word & kFlagBits[i]) != 0);
    m_flagBoxes[0]->Enable();
    m_flagBoxes[1]->Enable();
    m_flagBoxes[2]->Enable(m_session.DeviceLockEnabled());
    m_flagBoxes[3]->Enable(m_session.FactoryFlagsEnabled());
}

void CSundrelDlg::OnFlagClicked() {
    m_session.SetCorrectionFlags(m_flagBoxes[0]->GetValue(), m_flagBoxes[1]->GetValue(),
                                 m_flagBoxes[2]->GetValue(), m_flagBoxes[3]->GetValue());
    ShowSessionState();
}

// native lives across the whole try and catch, so the path the error points to stays valid while
// ReportError shows it. The sensor ID is checked only after a successful load, and the state is
// shown in both cases.
void CSundrelDlg::LoadPath(const wxString& path, const wxString& errorCaption) {
    // A library error carries a pointer to the path: it must outlive the report.
    const std::string native = NativePath(path);
    try {
        m_session.LoadFile(native);
        CheckSensorId();
    } catch (const MorvaneDLLError& error) {
        ReportError(error, errorCaption);
    }
    ShowSessionState();
}

// No choice at all returns at once; an empty path skips loading but still refreshes the grid and
// the flags.
void CSundrelDlg::OnFileLoad() {
    const auto path = m_prompts->ChooseOpenFile(this, wxFileSelectorPromptStr, "cal", kCalFilter);
    if (!path) return;
    if (!path->empty()) LoadPath(*path, AppName());
    FillDeviceGrid();
    UpdateFlagControls();
}

// Same as a load from the menu, but errors carry the caption "Error".
void CSundrelDlg::LoadDroppedFile(const wxString& path) {
    LoadPath(path, "Error");
    FillDeviceGrid();
    UpdateFlagControls();
}

// The dialog opens only when the sensor ID is incomplete, filled with the current values; anything
// but OK leaves the session's ID as it was.
void CSundrelDlg::CheckSensorId() {
    const SensorIdValues values = m_session.SensorId();
    if (!SensorIdIncomplete(values)) return;
    CSensorIdDialog dialog(this);
    dialog.SetSensorName(values.sensorName);
    dialog.SetStockNumber(values.stockNumber);
    dialog.SetAttribute(values.attribute);
    dialog.SetSerialNumber(values.serialNumber);
    dialog.SetSerialNumberInternal(values.serialNumberInternal);
    dialog.SetDataSetKind(m_session.IsUserDataSet(), m_session.GetVersion());
    if (m_prompts->RunModal(dialog) != wxID_OK) return;
    m_session.SetSensorId({dialog.GetSensorName(), dialog.GetStockNumber(), dialog.GetAttribute(),
                           dialog.GetSerialNumber(), dialog.GetSerialNumberInternal()});
}

// The title is updated only when the save succeeded.
void CSundrelDlg::OnFileSave() {
    const auto path = m_prompts->ChooseSaveFile(this, wxFileSelectorPromptStr, "cal", kCalFilter);
    if (!path || path->empty()) return;
    const std::string native = NativePath(*path);
    try {
        m_session.SaveFile(native);
        SetTitle(m_session.GetTitle());
    } catch (const MorvaneDLLError& error) {
        ReportError(error, AppName());
    }
}

void CSundrelDlg::OnExportXml() {
    const auto path = m_prompts->ChooseSaveFile(this, wxFileSelectorPromptStr, "xml", kXmlFilter);
    if (!path || path->empty()) return;
    const std::string native = NativePath(*path);
    try {
        m_session.ExportXml(native);
    } catch (const MorvaneDLLError& error) {
        ReportError(error, AppName());
    }
}

// The grid, the flags and the state are refreshed even when the import failed or no file was
// chosen.
void CSundrelDlg::OnImportXml() {
    const auto path = m_prompts->ChooseOpenFile(this, wxFileSelectorPromptStr, "xml", kXmlFilter);
    if (!path) return;
    if (!path->empty()) {
        const std::string native = NativePath(*path);
        try {
            m_session.ImportXml(native);
        } catch (const MorvaneDLLError& error) {
            ReportError(error, AppName());
        }
    }
    FillDeviceGrid();
    UpdateFlagControls();
    ShowSessionState();
}

// The warning only informs: the device is still appended once the message is closed.
void CSundrelDlg::OnDeviceAppend() {
    if (m_session.AddingBreaksVersion()) {
        m_prompts->Message(this, sundrel_text::kOnlyOneDevice, AppName(), wxICON_EXCLAMATION);
    }
    m_session.AppendDevice();
    FillDeviceGrid();
    ShowSessionState();
}

void CSundrelDlg::OnDeviceInsert() {
    // With no devices yet there is no row to insert before, so Insert acts as Append.
    if (m_session.DataSet().GetSParaDeviceNumber() == 0) {
        OnDeviceAppend();
        return;
    }
    if (m_session.AddingBreaksVersion()) {
        m_prompts->Message(this, sundrel_text::kOnlyOneDevice, AppName(), wxICON_EXCLAMATION);
    }
    m_session.InsertDevice(SelectedDevice());
    FillDeviceGrid();
    ShowSessionState();
}

bool CSundrelDlg::DeviceChecksPass() {
    // The session is told whether the focus is in the grid; a non-empty answer is the refusal
    // shown to the user.
    const std::wstring refusal = m_session.CheckDevice(m_focusProbe());
    if (refusal.empty()) return true;
    Stop(refusal);
    return false;
}

void CSundrelDlg::OnDeviceEdit() {
    if (!DeviceChecksPass()) return;
    const long device = SelectedDevice();
    // The editor is created with new and freed with Destroy after its modal run, as wx windows
    // are; the grid is refreshed and the set marked modified only on OK.
    auto* editor = new CDevice(device, &m_session.DataSet(), m_session.IsWriteProtected(device), this);
    editor->SetPrompts(*m_prompts);
    const int result = m_prompts->RunDeviceEditor(*editor);
    editor->Destroy();
    if (result != wxID_OK) return;
    FillDeviceGrid();
    m_session.MarkModified(true);
    ShowSessionState();
}

void CSundrelDlg::OnSensorLoad() {
    const SundrelOptions& rc = m_session.Options();
    CUploadDialog dialog(rc.timeout, rc.calDataTimeout, rc.includeNetworkResources,
                         rc.alwaysUseFactoryDataSet);
    dialog.SetPrompts(*m_prompts);
    if (m_prompts->RunModal(dialog) != wxID_OK) return;
    // OK with no calibration data is reported as a failed upload; the grid and the flags are
    // refreshed either way.
    if (dialog.GetCalData().empty()) {
        m_prompts->Message(this, sundrel_text::kUploadFailed, AppName(), wxICON_ERROR);
    } else {
        try {
            m_session.LoadBuffer(dialog.GetCalData());
            CheckSensorId();
            m_session.TitleFromSensor();
        } catch (const MorvaneDLLError& error) {
            ReportError(error, AppName());
        }
        ShowSessionState();
    }
    FillDeviceGrid();
    UpdateFlagControls();
}

void CSundrelDlg::OnSensorSave() {
    const SundrelOptions& rc = m_session.Options();
    const bool userSet = m_session.IsUserDataSet();
    // A user data set cannot be written while the option forces the factory data set.
    if (userSet && rc.alwaysUseFactoryDataSet) {
        m_prompts->Message(this, sundrel_text::kFactoryOptionOnUserSet, AppName(), wxICON_ERROR);
        return;
    }
    CDownloadDialog dialog(rc.timeout, rc.calDataTimeout, rc.includeNetworkResources,
                           rc.alwaysUseFactoryDataSet || !userSet);
    dialog.SetPrompts(*m_prompts);
    CQuorra& set = m_session.DataSet();
    dialog.SetSensorIdentity(set.GetSensorName(), set.GetSerialNumber());
    dialog.SetCalDates(set.GetCalDate(&CMeasurement::Misc), set.GetCalDate(&CMeasurement::Abso),
                       set.GetCalDate(&CMeasurement::Refl), set.GetCalDate(&CMeasurement::Temp),
                       set.GetCalDate(&CMeasurement::Lin));
    try {
        // The data set is written into the dialog's buffer before it is shown; if that fails, no
        // dialog opens. The session counts as saved only when the dialog reports a download.
        CQuorraUtil::StoreQorToBuffer2(set, dialog.GetCalData(), m_session.GetVersion(),
                                       m_session.GetRevision());
    } catch (const MorvaneDLLError& error) {
        ReportError(error, AppName());
        return;
    }
    m_prompts->RunModal(dialog);
    if (dialog.Downloaded()) m_session.MarkSaved();
}

void CSundrelDlg::OnDeviceDelete() {
    if (!DeviceChecksPass()) return;
    const long device = SelectedDevice();
    // Write-protected devices are refused before the confirmation question.
    if (m_session.IsWriteProtected(device)) {
        Stop(sundrel_text::kWriteProtected);
        return;
    }
    if (!m_prompts->AskYesNo(this, sundrel_text::kDeleteQuestion, AppName())) return;
    m_session.DeleteDevice(device);
    FillDeviceGrid();
    ShowSessionState();
}

void CSundrelDlg::OnDeviceMoveDown() {
    if (!DeviceChecksPass()) return;
    const long device = SelectedDevice();
    const std::wstring refusal = m_session.MoveDeviceDown(device);
    if (!refusal.empty()) {
        Stop(refusal);
        return;
    }
    // Grid row 0 is the header, so device d sits in row d + 1; after moving down it is device d +
    // 1 in row d + 2. For example, device 0 in row 1 becomes device 1 in row 2.
    m_grid->SetRow(device + 2);
    FillDeviceGrid();
    ShowSessionState();
}

void CSundrelDlg::OnDeviceMoveUp() {
    if (!DeviceChecksPass()) return;
    const long device = SelectedDevice();
    const std::wstring refusal = m_session.MoveDeviceUp(device);
    if (!refusal.empty()) {
        Stop(refusal);
        return;
    }
    // After moving up, device d becomes device d - 1, which sits in grid row d.
    m_grid->SetRow(device);
    FillDeviceGrid();
    ShowSessionState();
}

void CSundrelDlg::OnGridMessage(wxCommandEvent& event) {
    // The grid puts its message in GetInt(); messages not listed here are ignored.
    switch (event.GetInt()) {
    case WM_GRID_CELL_CLICKED:
        OnGridCellClicked();
        break;
    case WM_GRID_INSERT:
        OnDeviceInsert();
        break;
    case WM_GRID_DELETE:
        OnDeviceDelete();
        break;
    default:
        break;
    }
}

void CSundrelDlg::OnGridCellClicked() {
    // Fewer than two rows means only the header, so no device can be clicked.
    if (m_grid->GetRows() < 2) return;
    const long device = SelectedDevice();
    if (device < 0) return;
    switch (m_grid->GetCol()) {
    case 0:
    case 1:
        OnDeviceEdit();
        break;
    case 2:
        m_session.ClickDefaultDevice(device);
        // The radio mark is moved to the row of the session's default device, which may differ
        // from the clicked row.
        m_grid->SetRadioMarks(m_session.DataSet().GetSParaDefaultDevice() + 1, 2);
        ShowSessionState();
        break;
    case 3:
        // The click does nothing when the data set has no write protection.
        if (!m_session.HasWriteProtection()) break;
        m_session.ToggleWriteProtection(device);
        m_grid->SetCheckCell(device + 1, 3, m_session.IsWriteProtected(device));
        ShowSessionState();
        break;
    default:
        break;
    }
}

// Both options are flipped in place and mirrored on the menu; they reach the options file in End.
void CSundrelDlg::OnScanNetwork() {
    bool& option = m_session.Options().includeNetworkResources;
    option = !option;
    m_menuBar->Check(ID_SENSOR_SCAN_NETWORK, option);
}

void CSundrelDlg::OnAlwaysUseFactoryDataSet() {
    bool& option = m_session.Options().alwaysUseFactoryDataSet;
    option = !option;
    m_menuBar->Check(ID_SENSOR_ALWAYS_FACTORY, option);
}

void CSundrelDlg::OnUserData() {
    CCalInfoDialog dialog(this);
    dialog.SetLab(m_session.Options().calLab);
    dialog.SetEng(m_session.Options().calEng);
    // The options change only on OK.
    if (m_prompts->RunModal(dialog) != wxID_OK) return;
    m_session.Options().calLab = dialog.GetLab();
    m_session.Options().calEng = dialog.GetEng();
}

void CSundrelDlg::OnRemote() {
    CRemoteDialog dialog(this);
    dialog.SetTimeout(m_session.Options().timeout);
    dialog.SetCalDataTimeout(m_session.Options().calDataTimeout);
    if (m_prompts->RunModal(dialog) != wxID_OK) return;
    m_session.Options().timeout = dialog.GetTimeout();
    m_session.Options().calDataTimeout = dialog.GetCalDataTimeout();
}

void CSundrelDlg::OnShowCalData() {
    CVisualizeDialog dialog(this);
    {
        // The busy cursor lasts only while the text is built, not while the dialog is open; after
        // an error the dialog still opens.
        wxBusyCursor wait;
        try {
            dialog.SetText(m_session.DataSet().Visualize());
        } catch (const MorvaneDLLError& error) {
            ReportError(error, "Error");
        }
    }
    m_prompts->RunModal(dialog);
}

void CSundrelDlg::OnCharHook(wxKeyEvent& event) {
    // Keys that belong to the menu are left to it. Escape closes the window only when the focus is
    // outside the grid, which keeps Escape for its cell edit; all other keys go on.
    if (m_menuKeys.LeaveToMenu(event)) return;
    if (event.GetKeyCode() != WXK_ESCAPE || m_grid->HasFocusWithin()) {
        event.Skip();
        return;
    }
    OnCancel();
}

void CSundrelDlg::OnClose(wxCloseEvent& event) {
    // Once ended, further close events are ignored. A close that cannot be vetoed ends without
    // asking.
    if (m_ended) return;
    if (event.CanVeto() && !MayDiscardChanges()) {
        event.Veto();
        return;
    }
    End();
}

void CSundrelDlg::OnCancel() {
    if (m_ended || !MayDiscardChanges()) return;
    End();
}

bool CSundrelDlg::MayDiscardChanges() {
    if (!m_session.HasUnsavedChanges()) return true;
    // A second road out while the question is open gets no question of its own.
    if (m_asking) return false;
    m_asking = true;
    const bool discard = m_prompts->AskYesNo(this, sundrel_text::kDiscardQuestion, AppName());
    m_asking = false;
    return discard;
}

void CSundrelDlg::End() {
    // m_ended is set first so that close events raised while destroying do nothing; the options
    // are written before the window goes.
    m_ended = true;
    WriteOptions(m_session.Options(), m_optionsPath);
    Destroy();
}
