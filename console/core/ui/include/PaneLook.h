#pragma once
// The look a tool window keeps between runs: the font and colours of its
// text pane and its placement on the screen. The objects live with the tool;
// the window they govern comes and goes.
#include "CUserResize.h"
#include "CWinFont.h"

// The font of a tool's text pane. Until the user's choice has been stored,
// the tool's own font and colours stand, not the settings file's defaults.
class CPaneFont : public CWinFont {
public:
    CPaneFont(int points, COLORREF background, COLORREF text);
    explicit CPaneFont(int points);
    void Serialize(CArchive& ar) override;

protected:
    // A height that came from points shows at those points.
    wxFont MakeControlFont() const override;

private:
    FontSettings m_own;
};
