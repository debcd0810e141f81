/*
 * A modeless hex viewer. CBinaryView outlives its dialog and keeps the bytes, the line length, the
 * layout and the font; Create builds a new Window only when none exists. The nested Window builds
 * the dialog, forwards the Font, Color and Linelength clicks to the view, and calls OnWindowGone
 * from its destructor. If the view dies first, Forget cuts that back link before Destroy.
 */
#include "CBinaryView.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "CIniFile.h"
#include "DialogTemplate.h"
#include "HexDump.h"

// The window of template 201.
class CBinaryView::Window : public wxDialog {
public:
    Window(CBinaryView& view, wxWindow* parent) : wxDialog(), m_view(&view) {
        // The extra style is set before Create so that it takes effect; it keeps command events
        // from travelling up past this dialog.
        SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
        Create(parent, wxID_ANY, wxString::FromUTF8(view.m_title), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
        SetFont(TemplateFont("MS Sans Serif", 8));
        // The sizes here and in place() are template dialog units, converted with the template
        // font that was just set.
        SetClientSize(TemplateClientSize(this, 296, 129));
        auto place = [this](wxWindow* w, int x, int y, int cx, int cy) {
            PlaceInDialogUnits(this, w, x, y, cx, cy);
        };
        m_edit = new wxTextCtrl(this, IDC_EDIT, "", wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxHSCROLL | wxTE_DONTWRAP);
        place(m_edit, 7, 7, 282, 94);
        place(new wxButton(this, 1, "OK"), 7, 108, 50, 14);
        place(new wxButton(this, IDC_FONT, "Font"), 62, 108, 30, 14);
        place(new wxButton(this, IDC_COLOR, "Color"), 96, 108, 30, 14);
        place(new wxButton(this, IDC_LINELENGTH_BUTTON, "&Linelength:"), 160, 108, 50, 14);
        m_lineLength = new wxTextCtrl(this, IDC_LINELENGTH, "");
        place(m_lineLength, 214, 108, 24, 14);
        place(new wxButton(this, 2, "Cancel"), 239, 108, 50, 14);
        SetAffirmativeId(1);
        SetEscapeId(2);

        // OK (1), Cancel (2) and closing all just destroy the window; none of them reports a
        // result.
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, 1);
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, 2);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                // The m_view checks cover a window that has already been told to Forget its view.
                if (m_view) m_view->m_font.ChooseFont();
            },
            IDC_FONT);
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                if (m_view) m_view->m_font.ChooseBckColor();
            },
            IDC_COLOR);
        Bind(
            wxEVT_BUTTON,
            [this](wxCommandEvent&) {
                if (m_view) m_view->OnLineLength();
            },
            IDC_LINELENGTH_BUTTON);
    }
    ~Window() override {
        // Lets the view clear m_window and the font's window pointer, so neither is used after
        // destruction.
        if (m_view) m_view->OnWindowGone();
    }

    void Forget() { m_view = nullptr; }
    wxTextCtrl* Edit() const { return m_edit; }
    wxTextCtrl* LineLengthField() const { return m_lineLength; }

private:
    CBinaryView* m_view;
    wxTextCtrl* m_edit = nullptr;
    wxTextCtrl* m_lineLength = nullptr;
};

CBinaryView::CBinaryView() {
    m_font.Init(nullptr, nullptr);
    m_font.SetPointSize(8);
}

CBinaryView::~CBinaryView() {
    if (m_window) {
        m_window->Forget();
        m_window->Destroy();
        m_window = nullptr;
    }
}

bool CBinaryView::Create(wxWindow* parent) {
    // A second Create only reuses the open window.
    if (m_window) return true;
    m_window = new Window(*this, parent);
    // The layout, as the window's creation sets it up.
    m_layout.SetDialog(m_window);
    // The edit control grows both ways. Cancel and the line-length pair follow the bottom-right
    // corner, and OK, Font and Color follow the bottom edge. InitLayout has to come after the Add
    // calls and before ApplyPlacement.
    m_layout.AddSizeXY(IDC_EDIT);
    m_layout.AddMoveXY(2);
    m_layout.AddMoveY(1);
    m_layout.AddMoveY(IDC_FONT);
    m_layout.AddMoveY(IDC_COLOR);
    m_layout.AddMoveXY(IDC_LINELENGTH_BUTTON);
    m_layout.AddMoveXY(IDC_LINELENGTH);
    m_layout.InitLayout();
    m_layout.BindEvents();
    // And as it opens.
    m_layout.ApplyPlacement();
    // The font can only be bound once the edit control exists.
    m_font.SetWindow(m_window->Edit(), m_window);
    m_font.Create(IDC_FONT, IDC_COLOR);
    // ChangeValue, unlike SetValue, sends no text-change event.
    m_window->LineLengthField()->ChangeValue(std::to_string(m_lineLength));
    m_window->Show();
    return true;
}

wxDialog* CBinaryView::GetWindow() const { return m_window; }

void CBinaryView::OnWindowGone() {
    m_font.SetWindow(nullptr);
    m_window = nullptr;
}

void CBinaryView::SetTitle(const std::string& title) {
    m_title = title;
    if (m_window) m_window->SetTitle(wxString::FromUTF8(title));
}

void CBinaryView::Show(const unsigned char* data, unsigned length) {
    // A null `data` redraws the stored bytes; OnLineLength relies on this.
    if (data) m_bytes.assign(data, data + length);
    // A line length of 0 becomes 1 here, e.g. a loaded or entered 0.
    if (m_lineLength == 0) m_lineLength = 1;
    m_text = FormatHexDump(m_bytes.data(), m_bytes.size(), m_lineLength);
    if (m_window) {
        wxTextCtrl* edit = m_window->Edit();
        // From8BitData keeps each byte as one character rather than decoding UTF-8. ShowPosition
        // then scrolls to the end.
        edit->ChangeValue(wxString::From8BitData(m_text.c_str(), m_text.size()));
        edit->ShowPosition(edit->GetLastPosition());
    }
}

void CBinaryView::OnLineLength() {
    if (m_window) {
        long value = 0;
        // Text that is not a number leaves the line length as it was. Other values are clamped to
        // 0..4096: "5000" gives 4096, and "-3" gives 0, which Show turns into 1.
        if (m_window->LineLengthField()->GetValue().ToLong(&value))
            m_lineLength = static_cast<int>(value < 0 ? 0 : value > 4096 ? 4096 : value);
    }
    Show();
}

void CBinaryView::Close() {
    // Destroy runs the Window destructor, and OnWindowGone clears m_window there.
    if (m_window) m_window->Destroy();
}

void CBinaryView::Serialize(CArchive& ar) {
    if (ar.IsStoring())
        IniWriteInt("BinaryView", "LineLength", m_lineLength);
    else
        m_lineLength = IniReadInt("BinaryView", "LineLength", kDefaultLineLength);
    // The layout and the font follow the line length in the same order on load and on store.
    m_layout.Serialize(ar);
    m_font.Serialize(ar);
}
