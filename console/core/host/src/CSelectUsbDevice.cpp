/*
 * Modal chooser among the link's attached sensors. ShowModal registers for device notifications
 * and fills the list. A device change rescans and refills it. OK or a double-click stores the
 * chosen entry's device number on the link and ends the dialog. FitToRows resizes the list after
 * each fill so rows stay readable.
 */
#include "CSelectUsbDevice.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "CFormat.h"
#include "CUsbLayer.h"
#include "DialogTemplate.h"
#include "MessageBox.h"

CSelectUsbDevice::CSelectUsbDevice(wxWindow* parent)
    : wxDialog(parent, IDD, "Select USB device", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
    SetFont(TemplateFont("MS Sans Serif", 8));
    // One margin of 7 dialog units, converted once and used for every gap.
    const int gap = ConvertDialogToPixels(wxSize(7, 7)).x;
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, IDC_TEXT, "Select a device and click OK"), 0, wxLEFT | wxRIGHT | wxTOP,
             gap);
    m_list = new wxListBox(this, IDC_DEVICE_LIST, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                           wxLB_EXTENDED | wxLB_HSCROLL);
    top->Add(m_list, 1, wxALL | wxEXPAND, gap);
    auto* ok = new wxButton(this, IDOK_BUTTON, "&Ok");
    auto* cancel = new wxButton(this, wxID_CANCEL, "&Cancel");
    const wxSize button = ConvertDialogToPixels(wxSize(50, 14));
    ok->SetMinSize(button);
    cancel->SetMinSize(button);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(ok, 0, wxRIGHT, gap);
    buttons->Add(cancel);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(top);
    ok->SetDefault();
    // Escape and Enter are routed through these ids, so Enter lands on OnOK like the button.
    SetAffirmativeId(IDOK_BUTTON);
    // Cancel, Escape and the close box leave the link's choice as it was.
    SetEscapeId(wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, IDOK_BUTTON);
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); });
    FitToRows();
}

std::vector<std::string> CSelectUsbDevice::DeviceRows(const CUsbLayer& link) {
    std::vector<std::string> rows;
    // Entries the link returns as null are left out of the rows.
    for (int i = 0; i < link.GetDeviceCount(); ++i) {
        const USB_DEVICE_ENTRY* entry = link.GetEntry(i);
        if (!entry) continue;
        rows.push_back(FormatC("Dev#%d ", static_cast<int>(entry->deviceNumber)) + entry->serial + " " +
                       entry->product + " " + entry->manufacturer);
    }
    // With no row at all, the list still shows a line saying so, plus the USB back end's failure
    // text when there is one.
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
    } else {
        for (const std::string& row : DeviceRows(*m_link)) m_list->Append(wxString::FromUTF8(row));
        // The sensor in use comes chosen: OK alone keeps it.
        for (int row = 0; row < m_link->GetDeviceCount(); ++row) {
            const USB_DEVICE_ENTRY* entry = m_link->GetEntry(row);
            // The row selected is the one at the index of the entry whose device number matches
            // the link's current one. Without a match, nothing is selected.
            if (entry && static_cast<int>(entry->deviceNumber) == m_link->GetCurrentDeviceNumber()) {
                m_list->SetSelection(row);
                break;
            }
        }
    }
    FitToRows();
}

void CSelectUsbDevice::FitToRows() {
    // The list is as wide as its widest row (with the row's inner margins
    // and a scroll bar), never narrower than the dialog's template, never
    // wider than the screen; a longer row scrolls.
    int widest = 0;
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
        widest = std::max(widest, m_list->GetTextExtent(m_list->GetString(i)).x);
    // Four character widths cover the row's inner padding, and the vertical scroll bar width is
    // added on top.
    const int margins = 4 * m_list->GetCharWidth() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list);
    const wxSize least = ConvertDialogToPixels(wxSize(172, 52));
    // GetFromWindow returns a negative value when the dialog is on no display; that is clamped to
    // display 0.
    const int screenWidth = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(this))))
                                .GetClientArea()
                                .GetWidth();
    // Example: with least.x at 260, the widest row at 300, margins at 41 and a 1920-pixel screen,
    // the width is min(max(260, 341), 1728) = 341.
    const int width = std::min(std::max(least.x, widest + margins), screenWidth * 9 / 10);
    m_list->SetMinSize(wxSize(width, least.y));
    // The dialog's size hints are recomputed so it grows or shrinks around the new list size.
    GetSizer()->SetSizeHints(this);
    Layout();
}

int CSelectUsbDevice::ShowModal() {
    // Registration comes before the fill so that changes during the dialog reach OnDeviceChange.
    if (m_link) m_link->RegisterNotification();
    FillList();
    return wxDialog::ShowModal();
}

void CSelectUsbDevice::OnDeviceChange(unsigned event, std::uintptr_t broadcast) {
    if (!m_link) return;
    m_link->OnDeviceChange(event, broadcast, -1);
    // The list is emptied before the rescan, so no row points at an entry the rescan may replace.
    m_list->Clear();
    m_link->Rescan(true);
    FillList();
}

void CSelectUsbDevice::OnOK() {
    wxArrayInt selections;
    m_list->GetSelections(selections);
    // The list allows several selections; the last one reported is taken.
    const int row = selections.empty() ? -1 : selections.Last();
    const USB_DEVICE_ENTRY* entry = (m_link && row >= 0) ? m_link->GetEntry(row) : nullptr;
    // With no link or no selection, the message is shown and the dialog stays open.
    if (!entry) {
        ShowMessage("No item selected !", "Error", MbButtons::Ok, MbIcon::Stop);
        return;
    }
    m_link->SetCurrentDeviceNumber(entry->deviceNumber);
    // The device number is stored even when the dialog is not running modally; it only ends when
    // it is modal.
    if (IsModal()) EndModal(IDOK_BUTTON);
}
