#include "CSelectUsbDevice.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "CFormat.h"
#include "CUsbLayer.h"
#include "DialogTemplate.h"
#include "MessageBox.h"

CSelectUsbDevice::CSelectUsbDevice(wxWindow* parent)
    : wxDialog(parent, IDD, "Select USB device", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    SetFont(TemplateFont("MS Sans Serif", 8));
    SetClientSize(TemplateClientSize(this, 186, 95));
    auto place = [this](wxWindow* w, int x, int y, int cx, int cy) {
        PlaceInDialogUnits(this, w, x, y, cx, cy);
    };
    place(new wxStaticText(this, IDC_TEXT, "Select a device and click OK"), 7, 7, 172, 8);
    m_list =
        new wxListBox(this, IDC_DEVICE_LIST, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_EXTENDED);
    place(m_list, 7, 18, 172, 52);
    auto* ok = new wxButton(this, IDOK_BUTTON, "&Ok");
    place(ok, 68, 75, 50, 14);
    ok->SetDefault();
    SetAffirmativeId(IDOK_BUTTON);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK_BUTTON);
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); });
}

std::vector<std::string> CSelectUsbDevice::DeviceRows(const CUsbLayer& link) {
    std::vector<std::string> rows;
    for (int i = 0; i < link.GetDeviceCount(); ++i) {
        const USB_DEVICE_ENTRY* entry = link.GetEntry(i);
        if (!entry) continue;
        rows.push_back(FormatC("Dev#%d ", static_cast<int>(entry->deviceNumber)) + entry->serial + " " +
                       entry->product + " " + entry->manufacturer);
    }
    if (rows.empty()) {
        rows.push_back("No device found !");
        // Without a USB stack no sensor can be found: the cause is the news.
        const std::string reason = UsbBackendFailure();
        if (!reason.empty()) rows.push_back(reason);
    }
    return rows;
}

void CSelectUsbDevice::FillList() {
    m_list->Clear();
    if (!m_link) {
        m_list->Append("No device found !");
        return;
    }
    for (const std::string& row : DeviceRows(*m_link)) m_list->Append(wxString::FromUTF8(row));
}

int CSelectUsbDevice::ShowModal() {
    if (m_link) m_link->RegisterNotification();
    FillList();
    return wxDialog::ShowModal();
}

void CSelectUsbDevice::OnDeviceChange(unsigned event, std::uintptr_t broadcast) {
    if (!m_link) return;
    m_link->OnDeviceChange(event, broadcast, -1);
    m_list->Clear();
    m_link->Rescan(true);
    FillList();
}

void CSelectUsbDevice::OnOK() {
    wxArrayInt selections;
    m_list->GetSelections(selections);
    const int row = selections.empty() ? -1 : selections.Last();
    const USB_DEVICE_ENTRY* entry = (m_link && row >= 0) ? m_link->GetEntry(row) : nullptr;
    if (!entry) {
        ShowMessage("No item selected !", "Error", MbButtons::Ok, MbIcon::Stop);
        return;
    }
    m_link->SetCurrentDeviceNumber(entry->deviceNumber);
    if (IsModal()) EndModal(IDOK_BUTTON);
}
