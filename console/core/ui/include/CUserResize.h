#pragma once
// The layout manager of a resizable dialog: anchors the controls to the
// dialog's edges, keeps the dialog from shrinking below its template size,
// can hold its aspect ratio, and keeps its placement in "Resize%05d".
//
// Usage: after creating the controls, SetDialog, one Add per control and
// InitLayout; when the dialog is ready to show, ApplyPlacement;
// BindEvents forwards the dialog's size, move and minimise events.

#include <array>
#include <memory>
#include <vector>

#include <wx/timer.h>
#include <wx/toplevel.h>

#include "CArchive.h"
#include "LayoutGeometry.h"

constexpr unsigned SIZE_RESTORED = 0;
constexpr unsigned SIZE_MINIMIZED = 1;
constexpr unsigned SIZE_MAXIMIZED = 2;

CRectI ToRectI(const wxRect& r);
wxRect ToWxRect(const CRectI& r);
// The window's rectangle on the screen with its frame, as the window
// manager shows it.
wxRect FramedRect(const wxTopLevelWindow& window);

// One anchored control.
class CUserWin {
public:
    CUserWin(wxWindow* dialog = nullptr, int id = -1) : m_dialog(dialog), m_id(id) {}

    void SetCtrl(wxWindow* dialog, int id) {
        m_dialog = dialog;
        m_id = id;
    }
    void SetParentWnd(wxWindow* dialog) { m_dialog = dialog; }
    void SetParentSize(CSizeI reference) { m_reference = reference; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    bool IsHidden() const { return m_hidden; }
    int GetId() const { return m_id; }
    bool HasAnchor() const { return !m_firstUse; }
    const CRectI& GetAnchor() const { return m_anchor; }

    // The control, or null when there is none; captures the anchor on
    // first use.
    wxWindow* GetCtrlWnd();
    // Lays the control out for the dialog's client size (-1 = axis left
    // alone by this kind).
    void Layout(AnchorKind kind, int cx, int cy);
    void Validate();

private:
    void Place(int cx, int cy, const CRectI& rect);

    wxWindow* m_dialog;
    int m_id;
    bool m_hidden = false;
    CSizeI m_last{0, 0};
    CSizeI m_reference;
    CRectI m_anchor;
    bool m_firstUse = true;
};

class CUserResize : public CSerializable {
public:
    explicit CUserResize(wxTopLevelWindow* dialog = nullptr);
    ~CUserResize() override;

    CUserResize* SetDialog(wxTopLevelWindow* dialog);
    wxTopLevelWindow* GetDialog() const { return m_dialog; }

    int AddMoveXY(int id) { return NewAnchor(AnchorKind::MoveXY, id); }
    int AddMoveX(int id) { return NewAnchor(AnchorKind::MoveX, id); }
    int AddMoveY(int id) { return NewAnchor(AnchorKind::MoveY, id); }
    int AddScaleXY(int id) { return NewAnchor(AnchorKind::ScaleXY, id); }
    int AddSizeXY(int id) { return NewAnchor(AnchorKind::SizeXY, id); }
    int AddSizeX(int id) { return NewAnchor(AnchorKind::SizeX, id); }
    int AddSizeY(int id) { return NewAnchor(AnchorKind::SizeY, id); }
    int AddCenterXY(int id) { return NewAnchor(AnchorKind::CenterXY, id); }
    int AddCenterX(int id) { return NewAnchor(AnchorKind::CenterX, id); }
    int AddCenterY(int id) { return NewAnchor(AnchorKind::CenterY, id); }

    void InitLayout();
    void ApplyPlacement();
    CSizeI Resize(unsigned type, int cx, int cy);
    void ResizeDeferred(int timerId, unsigned type, int cx, int cy);
    void OnResizeTimer(int timerId);
    void OnParentMove();
    void RemoveAll();
    void ShowCtrl(int id, bool hide);
    void SetKeepAspect(bool keep) { m_keepAspect = keep; }
    CSizeI GetInitialSize() const { return m_initialClient; }
    CSizeI GetCurrentSize() const { return m_currentClient; }
    bool GetCtrlRect(CRectI& out, int id) const;
    void RepositionAll();
    void ValidateAll();
    bool IsInitialising() const { return m_initialising; }

    // Size, move and minimise events of the dialog reach the manager.
    void BindEvents();
    void Serialize(CArchive& ar) override;

private:
    int NewAnchor(AnchorKind kind, int id);
    void LayoutLists(CSizeI size);
    WINDOWPLACEMENT ReadPlacement() const;
    // Where the placement puts the window, around a client area of that
    // size (none known: the placement's own size).
    void WritePlacement(const WINDOWPLACEMENT& placement, CSizeI client);
    CSizeI StoredClientSize() const;
    CRectI ReadClientRect() const;
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnDestroy(wxWindowDestroyEvent& event);
    void UnbindEvents();

    struct Deferred {
        int cx = 0, cy = 0;
        unsigned type = 0;
    } m_deferred;
    bool m_initialising = true;
    ResizeState m_state;  // current and initial placements, client rects
    CSizeI m_screen;
    CSizeI m_initialClient;
    CSizeI m_initialWindow;
    CSizeI m_currentClient;
    double m_aspect = 1.0;
    bool m_keepAspect = false;
    bool m_placementReplaced = false;
    std::array<std::vector<std::unique_ptr<CUserWin>>, kAnchorKindCount> m_lists;
    wxTopLevelWindow* m_dialog = nullptr;
    bool m_eventsBound = false;
    // Shown by the window manager (activated once): its moves are read.
    bool m_onScreen = false;
    wxTimer m_timer;
    int m_timerId = 0;
};
