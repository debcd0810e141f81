/*
 * Builds the shared transfer base and both transfer dialogs. Upload lists the sensors found and
 * reads a calibration block from the one chosen. Download scans for the one sensor whose type and
 * serial match the data set. With the factory data set, it checks calibration dates first, then
 * writes m_calData in a worker. Each dialog opens a new session per transfer, disables its
 * controls while the worker runs, and closes the session in its done handler.
 */
#include "TransferDialogs.h"

#include <algorithm>

#include <wx/sizer.h>
#include <wx/settings.h>
#include <wx/statbox.h>
#include <wx/utils.h>

#include "sundrel/TextConversion.h"

namespace {

enum {
    IDD_UPLOAD = 138,
    IDD_DOWNLOAD = 139,
    IDC_REBUILD = 1028,
    IDC_SENSOR_LIST = 1029,
    IDC_UPLOAD = 1030,
    IDC_DOWNLOAD = 1031,
    IDC_RESCAN = 1032,
    IDC_STATUS = 1033,
};

wxString Latin1(const std::string& text) { return wxString(FromLatin1(text)); }

// The sensor list's columns and their usual widths in pixels.
constexpr int kListColumns = 4;
const char* const kListHeaders[kListColumns] = {"Resource Descriptor", "Type", "Serial No.",
                                                "Connection Type"};
const int kListWidths[kListColumns] = {240, 60, 60, 100};

// Shows the wait cursor for the life of the object.
class WaitCursor {
public:
    // Busy cursors nest, so each begin is matched by the end in the destructor, even when the
    // scope is left by an exception.
    WaitCursor() { wxBeginBusyCursor(); }
    ~WaitCursor() { wxEndBusyCursor(); }
};

}  // namespace

// ---------------------------------------------------------------- shared

CTransferDialog::CTransferDialog(wxWindow* parent, int id, const wxString& caption, std::int32_t timeout)
    : wxDialog(parent, id, caption, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      SensorList(timeout),
      m_prompts(&DesktopPrompts()) {
    Bind(wxEVT_CLOSE_WINDOW, &CTransferDialog::OnClose, this);
    Bind(wxEVT_BUTTON, &CTransferDialog::OnCancelButton, this, wxID_CANCEL);
}

CTransferDialog::~CTransferDialog() { JoinWorker(); }

void CTransferDialog::Log(const char* text) {
    m_prompts->Message(this, Latin1(text), AppName(), wxICON_ERROR);
}

bool CTransferDialog::Destroy() {
    JoinWorker();
    CloseDriver();
    return wxDialog::Destroy();
}

void CTransferDialog::JoinWorker() {
    if (m_worker.joinable()) m_worker.join();
}

void CTransferDialog::OnClose(wxCloseEvent& event) {
    // A running worker owns the sensor session and posts to this window.
    if (WorkerRunning() && event.CanVeto()) {
        event.Veto();
        return;
    }
    event.Skip();
}

void CTransferDialog::OnCancelButton(wxCommandEvent& event) {
    if (WorkerRunning()) return;
    event.Skip();
}

void CTransferDialog::Finish(int code) {
    m_ended = true;
    SetReturnCode(code);
    if (IsModal())
        EndModal(code);
    else
        Hide();
}

bool CTransferDialog::StartWorker(int message, transfer::Work work) {
    try {
        // The work is copied into the thread. Its status travels back as the event's integer, and
        // wxQueueEvent takes ownership of the event.
        m_worker = std::thread([this, message, work]() {
            const std::int32_t status = work();
            auto* event = new wxThreadEvent(wxEVT_THREAD, message);
            event->SetInt(status);
            wxQueueEvent(this, event);
        });
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool CTransferDialog::NewSession(const SensorListEntry& entry) {
    m_session =
        transfer::MakeSensorSession(entry.connectionType, m_timeout, [this](const char* text) { Log(text); });
    return m_session != nullptr;
}

void CTransferDialog::CloseSession() {
    if (m_session) m_session->Close();
    m_session.reset();
}

// ---------------------------------------------------------------- upload

CUploadDialog::CUploadDialog(std::int32_t timeout, std::int32_t calDataTimeout, bool includeNetworkResources,
                             bool alwaysUseFactoryDataSet, wxWindow* parent)
    : CTransferDialog(parent, IDD_UPLOAD, "Upload Calibration Data", timeout),
      m_calDataTimeout(calDataTimeout),
      m_includeNetworkResources(includeNetworkResources),
      m_alwaysUseFactoryDataSet(alwaysUseFactoryDataSet) {
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Select Sensor");
    m_list = new wxListCtrl(group->GetStaticBox(), IDC_SENSOR_LIST, wxDefaultPosition,
                            ConvertDialogToPixels(wxSize(300, 90)),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES);
    group->Add(m_list, 1, wxEXPAND | wxALL, ConvertDialogToPixels(wxSize(4, 0)).x);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_rebuildButton = new wxButton(this, IDC_REBUILD, "Rebuild List");
    m_uploadButton = new wxButton(this, IDC_UPLOAD, "Upload");
    m_okButton = new wxButton(this, wxID_OK, "OK");
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel");
    m_okButton->SetDefault();
    for (wxButton* b : {m_rebuildButton, m_uploadButton, m_okButton, m_cancelButton})
        buttons->Add(b, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 1, wxEXPAND | wxALL, 7);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 3);
    SetSizerAndFit(top);

    for (int c = 0; c < kListColumns; ++c)
        m_list->AppendColumn(kListHeaders[c], wxLIST_FORMAT_LEFT, kListWidths[c]);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { RefreshList(); }, IDC_REBUILD);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpload(); }, IDC_UPLOAD);
    Bind(
        wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OnUpload(); }, IDC_SENSOR_LIST);
    Bind(
        wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { OnListClick(); }, IDC_SENSOR_LIST);
    Bind(
        wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { OnListClick(); }, IDC_SENSOR_LIST);
    Bind(wxEVT_THREAD, &CUploadDialog::OnUploadDone, this, WM_UPLOAD_DONE);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { RefreshList(); });
    CentreOnScreen();
}

void CUploadDialog::RefreshList() {
    // The list is rebuilt from m_sensors in index order, so a selected row maps straight to its
    // entry.
    WaitCursor wait;
    m_list->DeleteAllItems();
    Scan(m_includeNetworkResources);
    for (std::size_t i = 0; i < m_sensors.size(); ++i) {
        const SensorListEntry& e = m_sensors[i];
        const long row = m_list->InsertItem(static_cast<long>(i), Latin1(e.resourceDescriptor));
        m_list->SetItem(row, 1, Latin1(e.type));
        m_list->SetItem(row, 2, Latin1(e.serialNo));
        m_list->SetItem(row, 3, e.connectionType == 1 ? "VISA" : "Ostrel.dll");
    }
    FitColumns();
    m_uploadButton->Disable();
    m_okButton->Disable();
}

void CUploadDialog::FitColumns() {
    // Each column as wide as its title and its widest value, never narrower than usual.
    const int padding = ConvertDialogToPixels(wxSize(12, 0)).x;
    int total = 0;
    for (int c = 0; c < kListColumns; ++c) {
        int width = m_list->GetTextExtent(kListHeaders[c]).x;
        for (long row = 0; row < m_list->GetItemCount(); ++row)
            width = std::max(width, m_list->GetTextExtent(m_list->GetItemText(row, c)).x);
        width = std::max(width + padding, kListWidths[c]);
        m_list->SetColumnWidth(c, width);
        total += width;
    }
    // The list grows (and the dialog with it) until every column is in view
    // beside a vertical scroll bar; it never shrinks under the user's hands.
    const int frame = m_list->GetSize().x - m_list->GetClientSize().x;
    const int wanted = total + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list) + frame;
    // Nothing changes when the list is already wide enough for every column plus a scroll bar.
    if (m_list->GetSize().x >= wanted) return;
    m_list->SetMinSize(wxSize(wanted, m_list->GetMinSize().y));
    const wxSize fitting = GetSizer()->ComputeFittingWindowSize(this);
    SetMinSize(fitting);
    // The max keeps a size the user has enlarged.
    SetSize(std::max(GetSize().x, fitting.x), std::max(GetSize().y, fitting.y));
    Layout();
    if (!IsShown()) CentreOnScreen();
}

void CUploadDialog::OnListClick() { m_uploadButton->Enable(m_list->GetSelectedItemCount() > 0); }

void CUploadDialog::EnableAll(bool enable) {
    for (wxWindow* w : {static_cast<wxWindow*>(m_list), static_cast<wxWindow*>(m_rebuildButton),
                        static_cast<wxWindow*>(m_uploadButton), static_cast<wxWindow*>(m_okButton),
                        static_cast<wxWindow*>(m_cancelButton)})
        w->Enable(enable);
}

void CUploadDialog::OnUpload() {
    if (WorkerRunning()) return;
    m_calData.clear();
    const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0) {
        m_prompts->Message(this, "No sensor selected!", AppName(), wxICON_ERROR);
        return;
    }
    const SensorListEntry entry = m_sensors.at(static_cast<std::size_t>(row));
    if (!NewSession(entry)) return;
    // Prepare is tried only after Open succeeds; either failure discards the session before
    // returning.
    if (!m_session->Open(entry.resourceDescriptor) || !m_session->Prepare()) {
        CloseSession();
        return;
    }
    if (!StartWorker(WM_UPLOAD_DONE,
                     m_session->UploadWork(m_calDataTimeout, m_alwaysUseFactoryDataSet, &m_calData))) {
        m_prompts->Message(this, "Failed to start upload thread!", AppName(), wxICON_ERROR);
        CloseSession();
        return;
    }
    EnableAll(false);
}

void CUploadDialog::OnUploadDone(wxThreadEvent& event) {
    // Join first, so WorkerRunning is false again before Cancel and closing can work.
    JoinWorker();
    m_list->Enable();
    m_rebuildButton->Enable();
    m_cancelButton->Enable();
    // OK is enabled only when the session accepts the status and the uploaded block.
    if (m_session && m_session->TakeUpload(event.GetInt(), m_calData)) {
        m_okButton->Enable();
        m_okButton->SetFocus();
    }
    CloseSession();
}

// ---------------------------------------------------------------- download

CDownloadDialog::CDownloadDialog(std::int32_t timeout, std::int32_t calDataTimeout,
                                 bool includeNetworkResources, bool useFactoryDataSet, wxWindow* parent)
    : CTransferDialog(parent, IDD_DOWNLOAD, "Download Calibration Data", timeout),
      m_calDataTimeout(calDataTimeout),
      m_includeNetworkResources(includeNetworkResources),
      m_useFactoryDataSet(useFactoryDataSet) {
    // A read-only, centred, multi-line box carries the instructions and results in place of a
    // list.
    m_statusEdit = new wxTextCtrl(this, IDC_STATUS, wxEmptyString, wxDefaultPosition,
                                  ConvertDialogToPixels(wxSize(200, 60)),
                                  wxTE_MULTILINE | wxTE_READONLY | wxTE_CENTRE | wxTE_NO_VSCROLL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_rescanButton = new wxButton(this, IDC_RESCAN, "Rescan");
    m_downloadButton = new wxButton(this, IDC_DOWNLOAD, "Download");
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel");
    // Download is the default button, but it stays disabled until a scan finds a matching sensor.
    m_downloadButton->SetDefault();
    for (wxButton* b : {m_rescanButton, m_downloadButton, m_cancelButton}) buttons->Add(b, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_statusEdit, 1, wxEXPAND | wxALL, 7);
    top->Add(buttons, 0, wxALIGN_CENTRE | wxALL, 3);
    SetSizerAndFit(top);

    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Rescan(); }, IDC_RESCAN);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnDownload(); }, IDC_DOWNLOAD);
    Bind(wxEVT_THREAD, &CDownloadDialog::OnDownloadDone, this, WM_DOWNLOAD_DONE);
    // The first scan runs at dialog initialisation, so the status text already names the sensor to
    // connect.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { Rescan(); });
    CentreOnScreen();
}

void CDownloadDialog::SetSensorIdentity(const std::string& name, const std::string& serial) {
    m_sensorName = name;
    m_serialNumber = serial;
}

void CDownloadDialog::SetCalDates(const std::string& misc, const std::string& abso, const std::string& refl,
                                  const std::string& temp, const std::string& lin) {
    // The order misc, abso, refl, temp, lin is the order CalDateWarning receives.
    m_calDates = {misc, abso, refl, temp, lin};
}

void CDownloadDialog::SetStatusText(const std::string& latin1) { m_statusEdit->ChangeValue(Latin1(latin1)); }

void CDownloadDialog::Rescan() {
    WaitCursor wait;
    // The earlier match is dropped first, so a failed scan cannot leave Download pointing at a
    // stale entry.
    m_compatibleFound = false;
    m_downloadButton->Disable();
    // Empty identity fields are shown as placeholders, so the instruction never ends in a blank.
    SetStatusText("Connect " + (m_sensorName.empty() ? std::string("(untyped sensor)") : m_sensorName) +
                  " Ser.# " + (m_serialNumber.empty() ? std::string("(empty)") : m_serialNumber) +
                  "\r\nand choose \"Rescan\".");
    Scan(m_includeNetworkResources);
    for (std::size_t i = 0; i < m_sensors.size(); ++i) {
        const SensorListEntry& e = m_sensors[i];
        // Only an entry with the same type and serial counts. The first such entry is taken, and
        // the loop stops there.
        if (e.type != m_sensorName || e.serialNo != m_serialNumber) continue;
        m_compatibleFound = true;
        m_compatibleIndex = static_cast<int>(i);
        SetStatusText("Compatible sensor found:\r\n" + e.type + " Serial # " + e.serialNo + " via " +
                      (e.connectionType == 1 ? "VISA" : "Ostrel.dll") +
                      "\r\n\r\nChoose \"Download\" to save\r\ncalibration data to sensor.");
        m_downloadButton->Enable();
        break;
    }
}

bool CDownloadDialog::CheckCalDates(const transfer::CalDates& sensorDates) {
    const std::string warning = transfer::CalDateWarning(m_calDates, sensorDates);
    // An empty warning means the dates pass without asking; otherwise the UTF-8 warning becomes a
    // yes/no question.
    if (warning.empty()) return true;
    return m_prompts->AskYesNo(this, wxString(FromUtf8(warning)), AppName());
}

void CDownloadDialog::OnDownload() {
    // Without a match from the last scan, or while a worker runs, the click does nothing.
    if (!m_compatibleFound || WorkerRunning()) return;
    // m_compatibleIndex is the position found by the last Rescan in m_sensors.
    const SensorListEntry entry = m_sensors.at(static_cast<std::size_t>(m_compatibleIndex));
    if (!NewSession(entry)) return;
    if (!m_session->Open(entry.resourceDescriptor)) {
        CloseSession();
        // Rescanning after a failed open updates the status and disables Download if the sensor
        // has gone.
        Rescan();
        return;
    }
    if (m_useFactoryDataSet) {
        // Dates that cannot be read, or a "No" to the question, end the dialog.
        transfer::CalDates sensorDates;
        // The dates are read and compared only for the factory data set. On refusal, Finish leaves
        // Ended() true for the caller to see.
        if (!m_session->ReadCalDates(sensorDates) || !CheckCalDates(sensorDates)) {
            CloseSession();
            Finish(wxID_CANCEL);
            return;
        }
    }
    if (!m_session->Prepare()) {
        CloseSession();
        Rescan();
        return;
    }
    if (!StartWorker(WM_DOWNLOAD_DONE,
                     m_session->DownloadWork(m_calDataTimeout, m_useFactoryDataSet, &m_calData))) {
        m_prompts->Message(this, "Failed to start download thread!", AppName(), wxICON_ERROR);
        CloseSession();
        Rescan();
        return;
    }
    // Controls stay disabled until OnDownloadDone runs.
    Running();
}

void CDownloadDialog::Running() {
    SetStatusText("Download running ...");
    m_rescanButton->Disable();
    m_downloadButton->Disable();
    m_cancelButton->Disable();
}

void CDownloadDialog::AfterFailure() {
    m_rescanButton->Enable();
    m_cancelButton->Enable();
    // Rescan re-enables Download only if the matching sensor is found again.
    Rescan();
}

void CDownloadDialog::OnDownloadDone(wxThreadEvent& event) {
    JoinWorker();
    // Report returns false on success here, so ok holds only for a present session with a good
    // status.
    bool ok = m_session && !m_session->Report(event.GetInt());
    if (ok) {
        SetStatusText("Download finished.");
        std::optional<std::string> refusal;
        // ConfirmDownload may reject the result and hand back a reason, which is shown in an error
        // box.
        ok = m_session->ConfirmDownload(refusal);
        if (refusal) m_prompts->Message(this, Latin1(*refusal), "Error", wxICON_ERROR);
    }
    // The session closes before either outcome is handled, so AfterFailure's rescan and Finish
    // both run without one.
    CloseSession();
    if (!ok) {
        AfterFailure();
        return;
    }
    m_cancelButton->Enable();
    // The dialog ends with wxID_CANCEL and Ended() true; the success message follows once the
    // modal run has been ended.
    Finish(wxID_CANCEL);
    m_prompts->Message(this, "Download successful.", AppName(), wxICON_INFORMATION);
}
