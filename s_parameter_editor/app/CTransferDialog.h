#pragma once
// What the two sensor transfer dialogs share (CUploadDialog reads the
// calibration data block of a chosen sensor, CDownloadDialog writes the
// edited data set into the sensor it belongs to). Each finds its sensors
// through SensorList, opens the chosen one as a SensorSession of its path,
// and runs the session's work on one worker thread per transfer; the
// worker's completion arrives as a thread event carrying the library status. While a worker runs the dialog's
// controls are disabled and the dialog cannot be closed, and the dialog
// waits for its worker before it goes, so no worker outlives its window.

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include <wx/dialog.h>

#include "UserPrompts.h"
#include "transfer/SensorList.h"
#include "transfer/SensorSession.h"

// Completion messages of the workers (their values as window message numbers).
enum TransferMessage {
    WM_UPLOAD_DONE = 2034,
    WM_DOWNLOAD_DONE = 2035,
};

// What both dialogs share: the message box form of Log, the prompts, the
// sensor session, the worker and its guard against closing.
class CTransferDialog : public wxDialog, public SensorList {
public:
    CTransferDialog(wxWindow* parent, int id, const wxString& caption, std::int32_t timeout);
    ~CTransferDialog() override;

    void SetPrompts(UserPrompts& prompts) { m_prompts = &prompts; }
    std::string& GetCalData() { return m_calData; }
    bool WorkerRunning() const { return m_worker.joinable(); }
    // The dialog has ended itself (after a transfer or a refused date check).
    bool Ended() const { return m_ended; }
    void Log(const char* text) override;
    bool Destroy() override;

protected:
    // Runs `work` on a worker thread; its status comes back as a thread
    // event with the id `message`. false when no thread could start.
    bool StartWorker(int message, transfer::Work work);
    // The worker has posted its event: it ends now.
    void JoinWorker();
    void Finish(int code);
    // A new session on the entry's path (reporting through Log), not yet
    // open; false for a path the dialogs do not know.
    bool NewSession(const SensorListEntry& entry);
    void CloseSession();

    static wxString Latin1(const std::string& text);

    UserPrompts* m_prompts;
    bool m_ended = false;
    std::string m_calData;
    std::unique_ptr<transfer::SensorSession> m_session;

private:
    void OnClose(wxCloseEvent& event);
    void OnCancelButton(wxCommandEvent& event);
    std::thread m_worker;
};
