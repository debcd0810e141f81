/*
 * Carries out the machinery both transfer dialogs share. A session is made for the chosen sensor
 * entry, and that session reports through Log's error box. One worker thread runs the transfer
 * work and queues a thread event carrying its status. Closing or cancelling is refused while that
 * worker can still post to the window.
 */
#include "CTransferDialog.h"

#include "sundrel/TextConversion.h"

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

// Waits for the worker before the driver is closed and the window is destroyed.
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
    // Returning without Skip swallows the click, so the default cancel handling cannot end the
    // dialog while the worker runs.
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
        // The lambda holds its own copy of work. Queueing the event is the thread's last act, so
        // the join in a done handler returns promptly.
        m_worker = std::thread([this, message, work]() {
            const std::int32_t status = work();
            auto* event = new wxThreadEvent(wxEVT_THREAD, message);
            event->SetInt(status);
            wxQueueEvent(this, event);
        });
    } catch (const std::exception&) {
        // std::thread throws when no thread can start, and that becomes false here.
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

wxString CTransferDialog::Latin1(const std::string& text) { return wxString(FromLatin1(text)); }
