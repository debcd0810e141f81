/*
 * Builds the upload dialog: a four-column sensor list, a one-line status text and four buttons.
 * Showing the dialog triggers RefreshList, which scans for sensors through SensorList and fills
 * the rows. Each row's index matches its place in m_sensors. Selecting a row enables Upload.
 * OnUpload opens a session, prepares it and starts the worker, which writes into m_calData.
 * OnUploadDone joins the worker, lets the session judge the status, and enables OK only when that
 * check succeeds.
 */
#include "CUploadDialog.h"

#include <algorithm>

#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/utils.h>

namespace {

enum {
    IDD_UPLOAD = 138,
    IDC_REBUILD = 1028,
    IDC_SENSOR_LIST = 1029,
    IDC_UPLOAD = 1030,
};

// The sensor list's columns and their usual widths in pixels.
constexpr int kListColumns = 4;
const char* const kListHeaders[kListColumns] = {"Resource Descriptor", "Type", "Serial No.",
                                                "Connection Type"};
const int kListWidths[kListColumns] = {240, 60, 60, 100};

}  // namespace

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
    m_statusText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxST_NO_AUTORESIZE | wxALIGN_LEFT);
    // A minimum height of one character line keeps room for the status even while its label is
    // empty.
    m_statusText->SetMinSize(wxSize(-1, m_statusText->GetCharHeight()));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 1, wxEXPAND | wxALL, 7);
    top->Add(m_statusText, 0, wxEXPAND | wxLEFT | wxRIGHT, 11);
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
    // The first scan runs at dialog initialisation, when the dialog is shown, rather than in the
    // constructor.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { RefreshList(); });
    CentreOnScreen();
}

void CUploadDialog::RefreshList() {
    // The busy cursor lasts until the function returns, covering the scan, which may take a while.
    wxBusyCursor wait;
    m_list->DeleteAllItems();
    Scan(m_includeNetworkResources);
    for (std::size_t i = 0; i < m_sensors.size(); ++i) {
        const SensorListEntry& e = m_sensors[i];
        // Inserting at position i keeps list row i matched to m_sensors[i], which OnUpload relies
        // on when it maps the selected row back to an entry.
        const long row = m_list->InsertItem(static_cast<long>(i), Latin1(e.resourceDescriptor));
        m_list->SetItem(row, 1, Latin1(e.type));
        m_list->SetItem(row, 2, Latin1(e.serialNo));
        // Connection type 1 is labelled VISA; every other value gets the second label.
        m_list->SetItem(row, 3, e.connectionType == 1 ? "VISA" : "Ostrel.dll");
    }
    FitColumns();
    // The old selection is gone with the old rows, so Upload waits for a new click and OK for a
    // new successful upload.
    m_uploadButton->Disable();
    m_okButton->Disable();
    SetStatusText(wxEmptyString);
}

void CUploadDialog::SetStatusText(const wxString& text) { m_statusText->SetLabel(text); }

void CUploadDialog::FitColumns() {
    // Each column as wide as its title and its widest value, never narrower than usual.
    const int padding = ConvertDialogToPixels(wxSize(12, 0)).x;
    int total = 0;
    for (int c = 0; c < kListColumns; ++c) {
        int width = m_list->GetTextExtent(kListHeaders[c]).x;
        for (long row = 0; row < m_list->GetItemCount(); ++row)
            width = std::max(width, m_list->GetTextExtent(m_list->GetItemText(row, c)).x);
        // Example: if a Type column's title and values measure at most 30 px and padding comes to
        // 18 px, the result is max(48, 60), so the usual 60 px width is kept.
        width = std::max(width + padding, kListWidths[c]);
        m_list->SetColumnWidth(c, width);
        total += width;
    }
    // The list grows (and the dialog with it) until every column is in view
    // beside a vertical scroll bar; it never shrinks under the user's hands.
    const int frame = m_list->GetSize().x - m_list->GetClientSize().x;
    // Example: column total 460, scroll bar 17 and frame 4 give a wanted width of 481. A list 450
    // px wide is then widened; one 500 px wide is left alone.
    const int wanted = total + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list) + frame;
    if (m_list->GetSize().x >= wanted) return;
    m_list->SetMinSize(wxSize(wanted, m_list->GetMinSize().y));
    const wxSize fitting = GetSizer()->ComputeFittingWindowSize(this);
    SetMinSize(fitting);
    // The max with the current size means the dialog only ever grows here, never shrinks.
    SetSize(std::max(GetSize().x, fitting.x), std::max(GetSize().y, fitting.y));
    Layout();
    // Centring happens only before the dialog is visible, so a shown dialog does not jump when the
    // user rebuilds the list.
    if (!IsShown()) CentreOnScreen();
}

// Called on both select and deselect, so Upload follows whether any row is selected right now.
void CUploadDialog::OnListClick() { m_uploadButton->Enable(m_list->GetSelectedItemCount() > 0); }

void CUploadDialog::EnableAll(bool enable) {
    for (wxWindow* w : {static_cast<wxWindow*>(m_list), static_cast<wxWindow*>(m_rebuildButton),
                        static_cast<wxWindow*>(m_uploadButton), static_cast<wxWindow*>(m_okButton),
                        static_cast<wxWindow*>(m_cancelButton)})
        w->Enable(enable);
}

void CUploadDialog::OnUpload() {
    // A second activation, such as a double click, while a transfer runs is ignored.
    if (WorkerRunning()) return;
    // Clearing first means no block from an earlier upload is left for OK to hand over if this one
    // fails.
    m_calData.clear();
    const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (row < 0) {
        m_prompts->Message(this, "No sensor selected!", AppName(), wxICON_ERROR);
        return;
    }
    // at() throws if the row no longer has an entry, instead of reading past m_sensors.
    const SensorListEntry entry = m_sensors.at(static_cast<std::size_t>(row));
    // An unknown connection type gives no session; the function then returns without a message of
    // its own.
    if (!NewSession(entry)) return;
    // Prepare runs only after Open has succeeded. Either failure discards the session; any
    // reporting goes through the Log callback given to the session.
    if (!m_session->Open(entry.resourceDescriptor) || !m_session->Prepare()) {
        CloseSession();
        return;
    }
    // The worker writes through the pointer into m_calData, so the UI thread must not touch
    // m_calData until the done event arrives.
    if (!StartWorker(WM_UPLOAD_DONE,
                     m_session->UploadWork(m_calDataTimeout, m_alwaysUseFactoryDataSet, &m_calData))) {
        m_prompts->Message(this, "Failed to start upload thread!", AppName(), wxICON_ERROR);
        CloseSession();
        return;
    }
    // All controls, OK and Cancel included, stay disabled until OnUploadDone.
    EnableAll(false);
    SetStatusText("Upload running ...");
}

void CUploadDialog::OnUploadDone(wxThreadEvent& event) {
    // The worker has already queued this event, so the join only waits for it to return.
    JoinWorker();
    m_list->Enable();
    m_rebuildButton->Enable();
    m_cancelButton->Enable();
    // Upload is not re-enabled here and waits for a new selection change. OK is enabled only when
    // TakeUpload accepts the status and the data.
    if (m_session && m_session->TakeUpload(event.GetInt(), m_calData)) {
        SetStatusText("Upload finished. Click OK to load the calibration data set.");
        m_okButton->Enable();
        m_okButton->SetFocus();
    } else {
        SetStatusText("Upload failed.");
    }
    // The session is discarded on success and failure alike, so each upload opens a new one.
    CloseSession();
}
