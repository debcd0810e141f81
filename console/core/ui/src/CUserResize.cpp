#include "CUserResize.h"

#include <wx/app.h>
#include <wx/display.h>

#include "CFormat.h"
#include "SectionNumbers.h"

CRectI ToRectI(const wxRect& r) {
    return {r.GetLeft(), r.GetTop(), r.GetLeft() + r.GetWidth(), r.GetTop() + r.GetHeight()};
}

wxRect ToWxRect(const CRectI& r) { return wxRect(r.left, r.top, r.Width(), r.Height()); }

// ------------------------------------------------------------------ CUserWin

wxWindow* CUserWin::GetCtrlWnd() {
    if (m_id == -1 || !m_dialog) return nullptr;
    wxWindow* control = m_dialog->FindWindow(m_id);
    if (!control || control == m_dialog) return nullptr;
    if (m_hidden) control->Hide();
    if (m_firstUse) {
        m_anchor = ToRectI(control->GetRect());
        m_firstUse = false;
    }
    return control;
}

void CUserWin::Layout(AnchorKind kind, int cx, int cy) {
    wxWindow* control = GetCtrlWnd();
    if (!control) return;
    const CRectI rect = AnchoredRect(kind, m_anchor, m_reference, ToRectI(control->GetRect()), cx, cy);
    Place(cx, cy, rect);
}

void CUserWin::Place(int cx, int cy, const CRectI& rect) {
    if (m_last == CSizeI{cx, cy}) return;
    m_last = {cx, cy};
    if (m_hidden) return;
    if (wxWindow* control = m_dialog->FindWindow(m_id)) {
        control->SetSize(ToWxRect(rect));
        control->Raise();
    }
}

void CUserWin::Validate() {
    if (wxWindow* control = GetCtrlWnd()) control->Refresh();
}

// --------------------------------------------------------------- CUserResize

CUserResize::CUserResize(wxTopLevelWindow* dialog) : m_dialog(dialog) {
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnResizeTimer(m_timerId); });
    if (dialog) m_state.current = m_state.initial = ReadPlacement();
}

CUserResize::~CUserResize() {
    UnbindEvents();
    m_timer.Stop();
    RemoveAll();
}

CUserResize* CUserResize::SetDialog(wxTopLevelWindow* dialog) {
    UnbindEvents();
    m_dialog = dialog;
    m_onScreen = false;
    return this;
}

int CUserResize::NewAnchor(AnchorKind kind, int id) {
    auto& list = m_lists[static_cast<std::size_t>(kind)];
    list.push_back(std::make_unique<CUserWin>(m_dialog, id));
    return static_cast<int>(list.size()) - 1;
}

wxRect FramedRect(const wxTopLevelWindow& window) {
    wxRect rect = window.GetRect();
#ifdef __WXGTK__
    // The toolkit places a shown window by its configure events less one
    // record of frame sizes per kind of window, which the window manager
    // rewrites for other windows of that kind: it empties a hidden window's,
    // and a window that cannot be resized has a thinner bottom edge. Its own
    // reading then wanders by a frame at each opening. The client area's
    // place on the screen and this window's own frame are what the window
    // manager reports for this very window.
    if (!window.IsShown()) return rect;
    const auto& frame = window.m_decorSize;
    const wxPoint client = window.ClientToScreen(wxPoint(0, 0));
    // Between the frame's top edge and the client area: the title bar and
    // the menu bar, if any.
    const int above = rect.GetHeight() - frame.bottom - window.GetClientSize().GetHeight();
    rect.SetPosition(wxPoint(client.x - frame.left, client.y - above));
#endif
    return rect;
}

WINDOWPLACEMENT CUserResize::ReadPlacement() const {
    WINDOWPLACEMENT p = m_state.current;
    if (!m_dialog) return p;
    p.length = WINDOWPLACEMENT::kLength;
    p.showCmd = m_dialog->IsIconized()    ? WINDOWPLACEMENT::kShowMinimized
                : m_dialog->IsMaximized() ? WINDOWPLACEMENT::kShowMaximized
                                          : WINDOWPLACEMENT::kShowNormal;
    if (p.showCmd == WINDOWPLACEMENT::kShowNormal || !p.HasNormalRect())
        p.normal = ToRectI(FramedRect(*m_dialog));
    return p;
}

void CUserResize::WritePlacement(const WINDOWPLACEMENT& p, CSizeI client) {
    if (!m_dialog || !p.HasNormalRect()) return;
    if (client.cx > 0 && client.cy > 0) {
        // The frame goes where it was, around the client area it had: the
        // toolkit would size the frame by a frame size that is not yet, or
        // no longer, this window's own (see FramedRect).
        m_dialog->Move(p.normal.left, p.normal.top);
        m_dialog->SetClientSize(client.cx, client.cy);
    } else {
        m_dialog->SetSize(ToWxRect(p.normal));
    }
    if (p.showCmd == WINDOWPLACEMENT::kShowMaximized) m_dialog->Maximize(true);
}

CSizeI CUserResize::StoredClientSize() const {
    return {m_state.clientRect.Width(), m_state.clientRect.Height()};
}

CRectI CUserResize::ReadClientRect() const {
    const wxSize size = m_dialog ? m_dialog->GetClientSize() : wxSize(0, 0);
    return {0, 0, size.GetWidth(), size.GetHeight()};
}

void CUserResize::InitLayout() {
    m_initialising = true;
    if (m_dialog) {
        const WINDOWPLACEMENT own = ReadPlacement();
        const CRectI ownClient = ReadClientRect();
        const bool stored = m_state.current.HasNormalRect();
        // The client areas tell, where they were stored: the window's own
        // frame is not known before it is shown.
        const bool storedClient = StoredClientSize().cx > 0 && StoredClientSize().cy > 0;
        const bool bigEnough =
            stored && (storedClient ? m_state.clientRect.Height() >= ownClient.Height() &&
                                          m_state.clientRect.Width() >= ownClient.Width()
                                    : m_state.current.normal.Height() >= own.normal.Height() &&
                                          m_state.current.normal.Width() >= own.normal.Width());
        if (!bigEnough) {
            // Nothing stored, or a stored size below the template's.
            m_state.initial = m_state.current = own;
            m_state.initialClientRect = m_state.clientRect = ownClient;
            m_placementReplaced = true;
        }
    }
    m_initialClient = {m_state.initialClientRect.Width(), m_state.initialClientRect.Height()};
    m_currentClient = {m_state.clientRect.Width(), m_state.clientRect.Height()};
    m_aspect = m_initialClient.cy != 0 ? static_cast<double>(m_initialClient.cx) / m_initialClient.cy : 1.0;
    m_initialWindow = {m_state.initial.normal.Width(), m_state.initial.normal.Height()};
    for (auto& list : m_lists)
        for (auto& win : list) {
            win->SetParentWnd(m_dialog);
            win->SetParentSize(m_initialClient);
        }
    if (m_state.current.length != 0) WritePlacement(m_state.current, StoredClientSize());
}

void CUserResize::ApplyPlacement() {
    if (m_state.current.length != 0) LayoutLists(m_currentClient);
    m_initialising = false;
    if (m_placementReplaced) {
        m_state.current = m_state.initial;
        m_placementReplaced = false;
        // A size event through the dialog's queue: it reaches the manager
        // only while the manager still listens.
        if (m_dialog) {
            auto* size = new wxSizeEvent(wxSize(0, 0), m_dialog->GetId());
            size->SetEventObject(m_dialog);
            wxQueueEvent(m_dialog, size);
        }
    }
    WritePlacement(m_state.current, StoredClientSize());
    const wxRect screen = wxDisplay(m_dialog ? wxDisplay::GetFromWindow(m_dialog) : 0).GetGeometry();
    m_screen = {screen.GetRight() + 1, screen.GetBottom() + 1};
    if (m_screen.cx <= 0 || m_screen.cy <= 0) {
        const wxSize size = wxGetDisplaySize();
        m_screen = {size.GetWidth(), size.GetHeight()};
    }
}

CSizeI CUserResize::Resize(unsigned type, int cx, int cy) {
    // A hidden window's sizes are the window manager's doing (see OnParentMove).
    if (m_initialising || !m_dialog || !m_dialog->IsShown()) return {cx, cy};
    wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    auto* mainFrame = dynamic_cast<wxTopLevelWindow*>(main);
    if (type == SIZE_MINIMIZED) {
        if (mainFrame && mainFrame != m_dialog) mainFrame->Iconize(true);
        m_dialog->Iconize(true);
        return {cx, cy};
    }
    if (type == SIZE_RESTORED) {
        if (mainFrame && mainFrame != m_dialog && mainFrame->IsIconized()) mainFrame->Iconize(false);
        if (m_dialog->IsIconized()) m_dialog->Iconize(false);
    } else if (type != SIZE_MAXIMIZED) {
        return {cx, cy};
    }

    const CRectI client = ReadClientRect();
    if (m_onScreen) m_state.current = ReadPlacement();
    ResizeRequest request;
    request.newClient = {client.Width(), client.Height()};
    if (request.newClient == m_currentClient) return m_currentClient;
    request.initialClient = m_initialClient;
    request.currentClient = m_currentClient;
    request.initialWindow = m_initialWindow;
    request.screen = m_screen;
    request.aspect = m_aspect;
    request.keepAspect = m_keepAspect;
    request.normal = m_state.current.normal;
    const ResizeOutcome outcome = AdjustResize(request);
    if (outcome.corrected) {
        m_state.current.normal = outcome.normal;
        WritePlacement(m_state.current, outcome.client);
    }
    LayoutLists(outcome.client);
    m_currentClient = outcome.client;
    m_state.clientRect.right = outcome.client.cx;
    m_state.clientRect.bottom = outcome.client.cy;
    m_dialog->Refresh();
    return m_currentClient;
}

void CUserResize::ResizeDeferred(int timerId, unsigned type, int cx, int cy) {
    m_deferred = {cx, cy, type};
    m_timerId = timerId;
    m_timer.StartOnce(300);
}

void CUserResize::OnResizeTimer(int) {
    Resize(m_deferred.type, m_deferred.cx, m_deferred.cy);
    m_timer.Stop();
    if (m_dialog) m_dialog->Refresh();
}

void CUserResize::OnParentMove() {
    // A hidden window is no placement of the user's: once a closing window
    // is hidden the window manager hands its client area back to the screen
    // and the toolkit reports that place.
    if (m_initialising || !m_dialog || !m_dialog->IsShown()) return;
    m_state.current = ReadPlacement();
    m_state.clientRect = ReadClientRect();
}

void CUserResize::RemoveAll() {
    for (auto& list : m_lists) list.clear();
}

void CUserResize::ShowCtrl(int id, bool hide) {
    if (m_dialog)
        if (wxWindow* control = m_dialog->FindWindow(id)) control->Show(!hide);
    for (auto& list : m_lists)
        for (auto& win : list)
            if (win->GetId() == id) win->SetHidden(hide);
}

bool CUserResize::GetCtrlRect(CRectI& out, int id) const {
    for (const auto& list : m_lists)
        for (const auto& win : list)
            if (win->GetId() == id) {
                out = win->GetAnchor();
                return true;
            }
    return false;
}

void CUserResize::LayoutLists(CSizeI size) {
    for (AnchorKind kind : kLayoutOrder)
        for (auto& win : m_lists[static_cast<std::size_t>(kind)]) {
            const CSizeI axes = AnchorAxes(kind, size.cx, size.cy);
            win->Layout(kind, axes.cx, axes.cy);
        }
}

void CUserResize::RepositionAll() { LayoutLists(m_currentClient); }

void CUserResize::ValidateAll() {
    for (auto& list : m_lists)
        for (auto& win : list) win->Validate();
}

void CUserResize::BindEvents() {
    if (!m_dialog || m_eventsBound) return;
    m_dialog->Bind(wxEVT_SIZE, &CUserResize::OnSize, this);
    m_dialog->Bind(wxEVT_MOVE, &CUserResize::OnMove, this);
    m_dialog->Bind(wxEVT_ICONIZE, &CUserResize::OnIconize, this);
    m_dialog->Bind(wxEVT_ACTIVATE, &CUserResize::OnActivate, this);
    m_dialog->Bind(wxEVT_DESTROY, &CUserResize::OnDestroy, this);
    m_eventsBound = true;
}

void CUserResize::UnbindEvents() {
    if (!m_dialog || !m_eventsBound) return;
    m_dialog->Unbind(wxEVT_SIZE, &CUserResize::OnSize, this);
    m_dialog->Unbind(wxEVT_MOVE, &CUserResize::OnMove, this);
    m_dialog->Unbind(wxEVT_ICONIZE, &CUserResize::OnIconize, this);
    m_dialog->Unbind(wxEVT_ACTIVATE, &CUserResize::OnActivate, this);
    m_dialog->Unbind(wxEVT_DESTROY, &CUserResize::OnDestroy, this);
    m_eventsBound = false;
}

// The manager outlives the window: it forgets the window and its controls.
void CUserResize::OnDestroy(wxWindowDestroyEvent& event) {
    event.Skip();
    if (event.GetEventObject() != m_dialog) return;
    m_timer.Stop();
    RemoveAll();
    UnbindEvents();
    m_dialog = nullptr;
    m_initialising = true;
    m_onScreen = false;
}

void CUserResize::OnActivate(wxActivateEvent& event) {
    event.Skip();
    // The window manager activates a window it has framed and shown: from
    // here on the window's moves are the user's.
    if (!event.GetActive() || !m_dialog || !m_dialog->IsShown()) return;
    m_onScreen = true;
    OnParentMove();
}

void CUserResize::OnSize(wxSizeEvent& event) {
    event.Skip();
    const unsigned type = m_dialog->IsMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    Resize(type, event.GetSize().GetWidth(), event.GetSize().GetHeight());
}

void CUserResize::OnMove(wxMoveEvent& event) {
    event.Skip();
    if (m_onScreen) OnParentMove();
}

void CUserResize::OnIconize(wxIconizeEvent& event) {
    event.Skip();
    if (event.IsIconized()) Resize(SIZE_MINIMIZED, 0, 0);
}

void CUserResize::Serialize(CArchive& ar) {
    const std::string section = FormatC("Resize%05d", NextResizeNumber());
    if (ar.IsStoring()) {
        if (!m_initialising && m_dialog) OnParentMove();
        StoreResizeState(section, m_state);
    } else {
        m_state = LoadResizeState(section);
    }
}
