#pragma once
// The chooser among several attached sensors: the sensor in use comes
// chosen; OK makes the chosen row the link's sensor, Cancel (and Escape)
// changes nothing.

#include <string>
#include <vector>

#include <wx/dialog.h>

class CUsbLayer;
class wxListBox;

class CSelectUsbDevice : public wxDialog {
public:
    enum { IDD = 117, IDC_DEVICE_LIST = 1000, IDC_TEXT = 1001, IDOK_BUTTON = 1 };

    explicit CSelectUsbDevice(wxWindow* parent = nullptr);
    void SetLayer(CUsbLayer* link) { m_link = link; }

    int ShowModal() override;
    // The rows of the list for the link's sensors.
    static std::vector<std::string> DeviceRows(const CUsbLayer& link);
    // A device change while the chooser is open: tell the link, scan again
    // and refill the list.
    void OnDeviceChange(unsigned event, std::uintptr_t broadcast);
    void OnOK();
    wxListBox* GetList() const { return m_list; }

private:
    void FillList();
    // Sizes the list to its rows.
    void FitToRows();

    CUsbLayer* m_link = nullptr;
    wxListBox* m_list = nullptr;
};
