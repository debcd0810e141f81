#pragma once
// Sensor > Save: finds the sensor the data set belongs to (by type and
// serial number), checks its calibration dates where the factory data set is
// written, and downloads the data set into it.
#include <cstdint>
#include <string>

#include <wx/button.h>
#include <wx/textctrl.h>

#include "CTransferDialog.h"
#include "transfer/TransferWork.h"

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
    // The sensor confirmed the data set (the dialog ends as Cancel either way).
    bool Downloaded() const { return m_downloaded; }

private:
    bool CheckCalDates(const transfer::CalDates& sensorDates);
    void Running();
    void OnDownloadDone(wxThreadEvent& event);
    void AfterFailure();
    void SetStatusText(const std::string& latin1);

    std::string m_sensorName;
    std::string m_serialNumber;
    bool m_compatibleFound = false;
    bool m_downloaded = false;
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
