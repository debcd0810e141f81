#pragma once
// An owner-drawn push button painted from five state pictures (up, down,
// up with focus, down with focus, disabled) with a drawn caption. It takes
// the place of a template button and sends the same button events.

#include <array>

#include <wx/bitmap.h>
#include <wx/control.h>

#include "CArchive.h"
#include "CUserCDCText.h"

class CUserButton : public CSerializable {
public:
    CUserButton();
    ~CUserButton() override;

    // Set 1 must be chosen before Init.
    void SetBitmapSet(int set) { m_bitmapSet = set == 1 ? 1 : 0; }
    // Replaces the dialog's button `buttonId` by the owner-drawn one.
    bool Init(wxWindow* parent, wxDC* targetDC, int buttonId, CUserResize* layout);
    void SetNoPush(bool on);
    void SetLatched(bool on);
    // The look of a press without the mouse (a key held on the button).
    void ShowPressed(bool on);
    bool IsLatched() const { return m_latched; }
    void Redraw();
    void DrawCaption(const char* text);
    void Resize(int cx, int cy);
    void Release();
    int GetState() const { return m_state; }
    wxWindow* GetWindow() const;
    CUserCDCText& Caption() { return m_caption; }

    void Serialize(CArchive& ar) override { m_caption.Serialize(ar); }

    // The size of the pictures of a set.
    static wxSize BitmapSize(int set, int state);

private:
    class Window;
    void Paint(wxDC& dc, bool selected, bool focus);
    void MakeBitmaps();
    void OnWindowDestroy(wxWindowDestroyEvent& event);

    std::array<wxBitmap, 5> m_bitmaps;
    CUserCDCText m_caption;
    int m_state = 0;
    wxWindow* m_parent = nullptr;
    Window* m_window = nullptr;
    bool m_initialised = false;
    int m_bitmapSet = 0;
    bool m_noPush = false;
    bool m_latched = false;
};
