/*
 * Builds the download dialog on its transfer base: a read-only status text and Rescan, Download
 * and Cancel buttons. Rescan runs at dialog init and after most failures, and matches the scanned
 * sensor list against the set type and serial number; only a match enables Download. OnDownload
 * opens a session on that sensor, checks calibration dates when the factory data set is written,
 * prepares the session and hands its download work to a worker thread. The worker's
 * WM_DOWNLOAD_DONE thread event brings control back to OnDownloadDone, which joins the worker and
 * then either ends the dialog or returns to Rescan.
 */
#include "CDownloadDialog.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include "sundrel/TextConversion.h"

namespace {

// Window IDs for the dialog, its buttons and its status field; IDC_RESCAN and IDC_DOWNLOAD route
// the button events bound below.
enum {
    IDD_DOWNLOAD = 139,
    IDC_DOWNLOAD = 1031,
    IDC_RESCAN = 1032,
    IDC_STATUS = 1033,
};

}  // namespace

CDownloadDialog::CDownloadDialog(std::int32_t timeout, std::int32_t calDataTimeout,
                                 bool includeNetworkResources, bool useFactoryDataSet, wxWindow* parent)
    : CTransferDialog(parent, IDD_DOWNLOAD, "Download Calibration Data", timeout),
      m_calDataTimeout(calDataTimeout),
      m_includeNetworkResources(includeNetworkResources),
      m_useFactoryDataSet(useFactoryDataSet) {
    // Sized in dialog units, so the field scales with the dialog font.
    m_statusEdit = new wxTextCtrl(this, IDC_STATUS, wxEmptyString, wxDefaultPosition,
                                  ConvertDialogToPixels(wxSize(200, 60)),
                                  wxTE_MULTILINE | wxTE_READONLY | wxTE_CENTRE | wxTE_NO_VSCROLL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_rescanButton = new wxButton(this, IDC_RESCAN, "Rescan");
    m_downloadButton = new wxButton(this, IDC_DOWNLOAD, "Download");
    m_cancelButton = new wxButton(this, wxID_CANCEL, "Cancel");
    // Default button, though Rescan, which runs at init, disables it until a matching sensor is
    // found.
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
    // The worker's completion arrives as a thread event with this ID, so OnDownloadDone runs on
    // the GUI thread.
    Bind(wxEVT_THREAD, &CDownloadDialog::OnDownloadDone, this, WM_DOWNLOAD_DONE);
    // The first scan waits for dialog init, so the identity set through SetSensorIdentity before
    // the dialog is shown already appears in the first status text.
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent&) { Rescan(); });
    CentreOnScreen();
}

void CDownloadDialog::SetSensorIdentity(const std::string& name, const std::string& serial) {
    m_sensorName = name;
    m_serialNumber = serial;
}

void CDownloadDialog::SetCalDates(const std::string& misc, const std::string& abso, const std::string& refl,
                                  const std::string& temp, const std::string& lin) {
    m_calDates = {misc, abso, refl, temp, lin};
}

void CDownloadDialog::SetStatusText(const std::string& latin1) { m_statusEdit->ChangeValue(Latin1(latin1)); }

// An empty name or serial shows a placeholder in the prompt but is still compared as an empty
// string. The first entry whose type and serial both match wins, and its index is kept for
// OnDownload. A connectionType of 1 is shown as VISA, any other value as Ostrel.dll.
void CDownloadDialog::Rescan() {
    wxBusyCursor wait;
    m_compatibleFound = false;
    m_downloadButton->Disable();
    SetStatusText("Connect " + (m_sensorName.empty() ? std::string("(untyped sensor)") : m_sensorName) +
                  " Ser.# " + (m_serialNumber.empty() ? std::string("(empty)") : m_serialNumber) +
                  "\r\nand choose \"Rescan\".");
    Scan(m_includeNetworkResources);
    for (std::size_t i = 0; i < m_sensors.size(); ++i) {
        const SensorListEntry& e = m_sensors[i];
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

// An empty warning from CalDateWarning lets the download go on without asking; otherwise the
// user's Yes or No decides.
bool CDownloadDialog::CheckCalDates(const transfer::CalDates& sensorDates) {
    const std::string warning = transfer::CalDateWarning(m_calDates, sensorDates);
    if (warning.empty()) return true;
    return m_prompts->AskYesNo(this, wxString(FromUtf8(warning)), AppName());
}

// Ignored without a match or while a worker runs. Every failing step closes the session first. A
// failed open or prepare goes back to Rescan, so a sensor that has gone disables Download again,
// while unreadable or refused dates end the dialog as Cancel.
void CDownloadDialog::OnDownload() {
    if (!m_compatibleFound || WorkerRunning()) return;
    const SensorListEntry entry = m_sensors.at(static_cast<std::size_t>(m_compatibleIndex));
    if (!NewSession(entry)) return;
    if (!m_session->Open(entry.resourceDescriptor)) {
        CloseSession();
        Rescan();
        return;
    }
    if (m_useFactoryDataSet) {
        // Dates that cannot be read, or a "No" to the question, end the dialog.
        transfer::CalDates sensorDates;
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
    // The work gets the calibration data timeout and a pointer to m_calData. OnDownloadDone joins
    // the worker before the session is closed.
    if (!StartWorker(WM_DOWNLOAD_DONE,
                     m_session->DownloadWork(m_calDataTimeout, m_useFactoryDataSet, &m_calData))) {
        m_prompts->Message(this, "Failed to start download thread!", AppName(), wxICON_ERROR);
        CloseSession();
        Rescan();
        return;
    }
    Running();
}

// All three buttons stay disabled while the worker runs, so the dialog cannot be cancelled or
// rescanned mid-download; AfterFailure or a successful finish enables them again.
void CDownloadDialog::Running() {
    SetStatusText("Download running ...");
    m_rescanButton->Disable();
    m_downloadButton->Disable();
    m_cancelButton->Disable();
}

void CDownloadDialog::AfterFailure() {
    m_rescanButton->Enable();
    m_cancelButton->Enable();
    Rescan();
}

// The worker is joined before its result or the session is touched. A true from the session's
// Report counts as failure, as does a missing session. A refusal text from ConfirmDownload is
// shown as an error whenever it is set.
void CDownloadDialog::OnDownloadDone(wxThreadEvent& event) {
    JoinWorker();
    bool ok = m_session && !m_session->Report(event.GetInt());
    if (ok) {
        SetStatusText("Download finished.");
        std::optional<std::string> refusal;
        ok = m_session->ConfirmDownload(refusal);
        if (refusal) m_prompts->Message(this, Latin1(*refusal), "Error", wxICON_ERROR);
    }
    CloseSession();
    if (!ok) {
        AfterFailure();
        return;
    }
    m_downloaded = true;
    m_cancelButton->Enable();
    Finish(wxID_CANCEL);
    // The success message is shown only after Finish has been called.
    m_prompts->Message(this, "Download successful.", AppName(), wxICON_INFORMATION);
}
