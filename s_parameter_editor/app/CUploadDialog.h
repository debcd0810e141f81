#pragma once
// Sensor > Load: lists the sensors found, uploads the calibration data block
// of the one chosen; OK hands the block to the main window.
#include <cstdint>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "CTransferDialog.h"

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
    // What the last upload came to, in words.
    wxString GetStatusText() const { return m_statusText->GetLabel(); }

private:
    // Sizes the list's columns to their titles and values, and the list to its columns.
    void FitColumns();
    void OnUploadDone(wxThreadEvent& event);
    void EnableAll(bool enable);
    void SetStatusText(const wxString& text);

    wxListCtrl* m_list = nullptr;
    wxButton* m_rebuildButton = nullptr;
    wxButton* m_uploadButton = nullptr;
    wxButton* m_okButton = nullptr;
    wxButton* m_cancelButton = nullptr;
    wxStaticText* m_statusText = nullptr;
    std::int32_t m_calDataTimeout;
    bool m_includeNetworkResources;
    bool m_alwaysUseFactoryDataSet;
};
