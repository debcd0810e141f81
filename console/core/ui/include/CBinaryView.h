#pragma once
// The hex view: a block of bytes as a hex dump with a character column in a
// resizable window with its own font and colours; the user can change the
// number of bytes per line. The object keeps its bytes and settings; its
// window comes and goes.

#include <cstdint>
#include <string>
#include <vector>

#include <wx/weakref.h>

#include "CArchive.h"
#include "CUserResize.h"
#include "CWinFont.h"

class wxDialog;
class wxTextCtrl;

class CBinaryView : public CSerializable {
public:
    enum {
        IDD = 201,
        IDC_EDIT = 2001,
        IDC_FONT = 2002,
        IDC_COLOR = 2003,
        IDC_LINELENGTH_BUTTON = 2004,
        IDC_LINELENGTH = 2005
    };
    static constexpr int kDefaultLineLength = 16;

    CBinaryView();
    ~CBinaryView() override;

    // Creates the window (modeless, a child of the parent) unless it exists.
    bool Create(wxWindow* parent);
    bool HasWindow() const { return m_window != nullptr; }
    wxDialog* GetWindow() const;
    void SetTitle(const std::string& title);

    // With data, replaces the shown bytes; with none, lays them out again.
    void Show(const unsigned char* data = nullptr, unsigned length = 0);
    const std::string& GetText() const { return m_text; }
    int GetLineLength() const { return m_lineLength; }
    void SetLineLength(int n) { m_lineLength = n; }
    // Reads the line length field and lays the bytes out again.
    void OnLineLength();
    void Close();

    void Serialize(CArchive& ar) override;

private:
    class Window;
    void OnWindowGone();

    std::string m_text;
    CWinFont m_font;
    CUserResize m_layout;
    int m_lineLength = kDefaultLineLength;
    std::vector<std::uint8_t> m_bytes;
    Window* m_window = nullptr;
    std::string m_title = "Dialog";
};
