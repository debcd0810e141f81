#pragma once
// The two sensor transfer dialogs: CUploadDialog reads the calibration data
// block of a chosen sensor, CDownloadDialog writes the edited data set into
// the sensor it belongs to. Each finds its sensors through SensorList and
// runs one worker thread per transfer; the worker's completion arrives as a
// thread event carrying the library status. While a worker runs the dialog's
// controls are disabled and the dialog cannot be closed, and the dialog
// waits for its worker before it goes, so no worker outlives its window.

#include <cstdint>
#include <string>
#include <thread>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "UserPrompts.h"
#include "transfer/SensorList.h"
#include "transfer/TransferWork.h"

// Completion messages of the workers (their values as window message numbers).
enum TransferMessage {
    WM_UPLOAD_LEGACY_DONE = 2034,
    WM_DOWNLOAD_LEGACY_DONE = 2035,
    WM_UPLOAD_VISA_DONE = 2036,
    WM_DOWNLOAD_VISA_DONE = 2037,
};

// What both dialogs share: the message box form of Log, the prompts, the
// worker and its guard against closing.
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
    // Runs `work` on a worker thread; its status (and `length`) come back as
    // a thread event with the id `message`. false when no thread could start.
    template <typename Work>
    bool StartWorker(int message, Work work) {
        try {
            m_worker = std::thread([this, message, work]() mutable {
                long length = 0;
                const std::int32_t status = work(length);
                auto* event = new wxThreadEvent(wxEVT_THREAD, message);
                event->SetInt(status);
                event->SetExtraLong(length);
                wxQueueEvent(this, event);
            });
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    // The worker has posted its event: it ends now.
    void JoinWorker();
    void Finish(int code);
    // Takes the VISA lock as the transfers do; false (after reporting and
    // closing both sessions) when it was refused.
    bool LockSession();
    void CloseVisaSessions();

    UserPrompts* m_prompts;
    bool m_locked = false;
    bool m_ended = false;
    std::string m_calData;

private:
    void OnClose(wxCloseEvent& event);
    void OnCancelButton(wxCommandEvent& event);
    std::thread m_worker;
};

class CUploadDialog : public CTransferDialog {
public:
    CUploadDialog(std::int32_t timeout, std::int32_t calDataTimeout, bool includeNetworkResources,
                  bool alwaysUseFactoryDataSet, wxWindow* parent = nullptr);

    void RefreshList();
    void OnUpload();
    void OnListClick();

    wxListCtrl* List() const { return m_list; }
    wxButton* RebuildButton() const { return m_rebuildButton; }
    wxButton* UploadButton() const { return m_uploadButton; }
    wxButton* OkButton() const { return m_okButton; }
    wxButton* CancelButton() const { return m_cancelButton; }

private:
    // Sizes the list's columns to their titles and values, and the list to its columns.
    void FitColumns();
    void OnUploadLegacyDone(wxThreadEvent& event);
    void OnUploadVisaDone(wxThreadEvent& event);
    void EnableAll(bool enable);

    wxListCtrl* m_list = nullptr;
    wxButton* m_rebuildButton = nullptr;
    wxButton* m_uploadButton = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    std::int32_t m_calDataTimeout;
    bool m_includeNetworkResources;
    bool m_alwaysUseFactoryDataSet;
};

class CDownloadDialog : public CTransferDialog {
public:
    CDownloadDialog(std::int32_t timeout, std::int32_t calDataTimeout, bool includeNetworkResources,
                    bool useFactoryDataSet, wxWindow* parent = nullptr);

    void SetSensorIdentity(const std::string& name, const std::string& serial);
    void SetCalDates(const std::string& misc, const std::string& abso, const std::string& refl,
                     const std::string& temp, const std::string& lin);

    void Rescan();
    void OnDownload();

    wxTextCtrl* StatusEdit() const { return m_statusEdit; }
    wxButton* DownloadButton() const { return m_downloadButton; }
    wxButton* RescanButton() const { return m_rescanButton; }
    wxButton* CancelButton() const { return m_cancelButton; }
    bool CompatibleFound() const { return m_compatibleFound; }

private:
    bool CheckCalDates(const transfer::CalDates& sensorDates);
    void DownloadOstrel(const SensorListEntry& entry);
    void DownloadVisa(const SensorListEntry& entry);
    void Running();
    void OnDownloadLegacyDone(wxThreadEvent& event);
    void OnDownloadVisaDone(wxThreadEvent& event);
    void AfterFailure();
    void SetStatusText(const std::string& latin1);

    std::string m_sensorName;
    std::string m_serialNumber;
    bool m_compatibleFound = false;
    int m_compatibleIndex = 0;
    transfer::CalDates m_calDates;
    wxTextCtrl* m_statusEdit = nullptr;
    wxButton* m_downloadButton = nullptr;
    wxButton* m_rescanButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    std::int32_t m_calDataTimeout;
    bool m_includeNetworkResources;
    bool m_useFactoryDataSet;
};
