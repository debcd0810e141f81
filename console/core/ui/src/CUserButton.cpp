/*
 * Replaces a dialog's template button with an owner-drawn control. Init destroys the original and
 * creates Window with the same id, rectangle and label, then binds a CUserCDCText caption to it.
 * Window tracks mouse and key presses and calls Paint, which chooses one of five pre-drawn bevel
 * bitmaps through ComputeButtonState, stretches it over the client area and draws the caption on
 * top. The destroy hook and Forget stop CUserButton and Window from calling into each other once
 * either is gone.
 */
#include "CUserButton.h"

#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>

#include "CUserResize.h"

// The window that takes the template button's place.
class CUserButton::Window : public wxControl {
public:
    Window(CUserButton& owner, wxWindow* parent, int id, const wxRect& rect, const wxString& label)
        : wxControl(parent, id, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxWANTS_CHARS),
          m_owner(&owner) {
        SetLabel(label);
        // wxAutoBufferedPaintDC needs the paint background style; Paint clears the background
        // itself.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            // The button looks pressed while the mouse is held inside it, or while a key press has
            // set m_shownPressed.
            if (m_owner) m_owner->Paint(dc, (m_pressed && m_inside) || m_shownPressed, HasFocus());
        });
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) {
            SetFocus();
            m_pressed = m_inside = true;
            // Capturing the mouse lets the button see a release outside itself. Dragging out and
            // releasing therefore ends the press without a click.
            CaptureMouse();
            Refresh();
        });
        Bind(wxEVT_MOTION, [this](wxMouseEvent& e) {
            if (m_pressed) {
                m_inside = GetClientRect().Contains(e.GetPosition());
                Refresh();
            }
        });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
            if (!m_pressed) return;
            if (HasCapture()) ReleaseMouse();
            m_pressed = false;
            Refresh();
            if (GetClientRect().Contains(e.GetPosition())) Click();
        });
        // A lost capture ends the press without a click or a repaint.
        Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_pressed = false; });
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { Refresh(); });
        Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent&) {
            m_shownPressed = false;
            Refresh();
        });
        Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            // Space and Return click at once on key down. Other keys are skipped so that
            // navigation still works.
            if (e.GetKeyCode() == WXK_SPACE || e.GetKeyCode() == WXK_RETURN)
                Click();
            else
                e.Skip();
        });
    }

    // A disabled button cannot take the focus.
    bool AcceptsFocus() const override { return IsEnabled(); }
    void Forget() { m_owner = nullptr; }
    void ShowPressed(bool on) {
        m_shownPressed = on;
        Refresh();
    }
    void Click() {
        // Sends an ordinary wxEVT_BUTTON with the button's id, so the dialog's button handlers
        // serve it unchanged.
        wxCommandEvent click(wxEVT_BUTTON, GetId());
        click.SetEventObject(this);
        ProcessWindowEvent(click);
    }

private:
    CUserButton* m_owner;
    bool m_pressed = false;
    bool m_inside = false;
    bool m_shownPressed = false;  // pressed by a key, not the mouse
};

CUserButton::CUserButton() {
    // Caption defaults: black, bold, 7 points, Arial.
    m_caption.Init(nullptr, nullptr);
    m_caption.SetFontColor(0);
    m_caption.SetWeight(FW_BOLD);
    // Calling the base class directly skips CUserCDCText's override, which would build and select
    // a font before any window exists.
    m_caption.CWinFont::SetPointSize(7);  // the font is made when the button is bound
    m_caption.SetFaceName("Arial");
}

CUserButton::~CUserButton() { Release(); }

wxSize CUserButton::BitmapSize(int set, int state) {
    // Set 0 uses 64x35 for every state. Any other set uses 60x28 when disabled and 63x29
    // otherwise. Paint stretches each bitmap to the client size anyway.
    if (set == 0) return wxSize(64, 35);
    return state == kButtonDisabled ? wxSize(60, 28) : wxSize(63, 29);
}

void CUserButton::MakeBitmaps() {
    // Bevelled faces: raised for up, sunken for down, a focus frame, grey
    // when disabled.
    for (int state = 0; state < 5; ++state) {
        const wxSize size = BitmapSize(m_bitmapSet, state);
        wxBitmap bitmap(size);
        wxMemoryDC dc(bitmap);
        const bool down = state == kButtonDown || state == kButtonDownFocus;
        const bool disabled = state == kButtonDisabled;
        const wxColour face = disabled ? wxColour(200, 200, 200) : wxColour(214, 219, 228);
        dc.SetBackground(wxBrush(face));
        dc.Clear();
        const wxColour light(255, 255, 255), dark(110, 110, 120);
        dc.SetPen(wxPen(down ? dark : light, 2));
        dc.DrawLine(1, size.y - 1, 1, 1);
        dc.DrawLine(1, 1, size.x - 1, 1);
        dc.SetPen(wxPen(down ? light : dark, 2));
        dc.DrawLine(size.x - 1, 1, size.x - 1, size.y - 1);
        dc.DrawLine(size.x - 1, size.y - 1, 1, size.y - 1);
        if (state == kButtonUpFocus || state == kButtonDownFocus) {
            dc.SetPen(wxPen(wxColour(40, 40, 40), 1, wxPENSTYLE_DOT));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(4, 4, size.x - 8, size.y - 8);
        }
        // The bitmap is released from the DC before it is stored.
        dc.SelectObject(wxNullBitmap);
        m_bitmaps[static_cast<std::size_t>(state)] = bitmap;
    }
}

bool CUserButton::Init(wxWindow* parent, wxDC* targetDC, int buttonId, CUserResize* layout) {
    wxWindow* original = parent ? parent->FindWindow(buttonId) : nullptr;
    // Fails, changing nothing, when there is no parent or no window with that id.
    if (!original) return false;
    m_parent = parent;
    const wxRect rect = original->GetRect();
    const wxString label = original->GetLabel();
    // The replacement goes into the original's own container, which need not be `parent`, and the
    // caption is bound there too.
    wxWindow* container = original->GetParent();
    original->Destroy();
    m_window = new Window(*this, container, buttonId, rect, label);
    m_window->Bind(wxEVT_DESTROY, &CUserButton::OnWindowDestroy, this);
    m_caption.Init(container, targetDC, buttonId, layout, SS_CENTER | SS_CENTERIMAGE);
    m_caption.SetCaption(label.ToStdString());
    m_window->Show();  // the caption hid the control it is bound to
    // Bitmaps are built only after a successful bind, so Paint sees IsOk() false on an unbound
    // set.
    MakeBitmaps();
    m_initialised = true;
    return true;
}

void CUserButton::Paint(wxDC& dc, bool selected, bool focus) {
    const bool disabled = !m_window->IsEnabled();
    // ComputeButtonState combines the enabled, pressed and focus states with the no-push and
    // latched modes into the index of the bitmap to draw.
    m_state = ComputeButtonState(disabled, selected, focus, m_noPush, m_latched);
    const wxSize size = m_window->GetClientSize();
    // Clearing with the parent's colour fills any edge the stretched bitmap leaves uncovered.
    dc.SetBackground(wxBrush(m_window->GetParent()->GetBackgroundColour()));
    dc.Clear();
    const wxBitmap& bitmap = m_bitmaps[static_cast<std::size_t>(m_state)];
    if (bitmap.IsOk()) {
        wxMemoryDC source;
        source.SelectObjectAsSource(bitmap);
        dc.StretchBlit(0, 0, size.x, size.y, &source, 0, 0, bitmap.GetWidth(), bitmap.GetHeight());
    }
    dc.SetFont(m_caption.GetFont());
    // A disabled caption is drawn grey, whatever font colour it has.
    dc.SetTextForeground(disabled ? wxColour(128, 128, 128) : ToColour(m_caption.GetFontColor()));
    dc.DrawLabel(wxString::FromUTF8(CaptionText(m_caption.GetCaption())), wxRect(size),
                 wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
}

wxWindow* CUserButton::GetWindow() const { return m_window; }

void CUserButton::SetNoPush(bool on) {
    m_noPush = on;
    if (m_window) m_window->Refresh();
}

void CUserButton::SetLatched(bool on) {
    m_latched = on;
    if (m_window) m_window->Refresh();
}

void CUserButton::ShowPressed(bool on) {
    if (m_window) m_window->ShowPressed(on);
}

void CUserButton::Redraw() {
    if (m_initialised && m_window) m_window->Refresh();
}

void CUserButton::DrawCaption(const char* text) {
    if (text) m_caption.SetCaption(text);
    Redraw();
}

void CUserButton::Resize(int cx, int cy) {
    // Ignored before Init. The caption's Resize hides the control with its id, which is this
    // button's window, so it is shown again.
    if (!m_initialised) return;
    m_caption.Resize(cx, cy);
    if (m_window) m_window->Show();
    Redraw();
}

void CUserButton::OnWindowDestroy(wxWindowDestroyEvent& event) {
    // Skip lets other destroy handlers run. Only this button's own window resets the state.
    event.Skip();
    if (event.GetEventObject() == m_window) {
        m_window = nullptr;
        m_initialised = false;
    }
}

void CUserButton::Release() {
    // The window is not destroyed; it stays with its parent. Unbinding and Forget make sure it
    // never reaches back into this object.
    if (m_window) {
        m_window->Unbind(wxEVT_DESTROY, &CUserButton::OnWindowDestroy, this);
        m_window->Forget();
    }
    for (wxBitmap& bitmap : m_bitmaps) bitmap = wxNullBitmap;
    m_initialised = false;
    m_window = nullptr;
}
