// The measurement display's keyboard filter and its six private messages
// (remote control and the keyboard front end under SMU).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <wx/textctrl.h>

#include "ZulDisplayDlg.h"
#include "lumetra/DisplayLink.h"
#include "lumetra/DisplayPresentation.h"

namespace {
// WM_STATUSBAR_KEY's wParam 0..10 and the letters typed with Ctrl.
constexpr char kStatusBarLetters[] = "FLRMPQIWDEO";
constexpr unsigned kVkF1 = 0x70, kVkF9 = 0x78, kVkSubtract = 0x6D, kVkPeriod = 0xBE;
constexpr int kIdOk = 1;  // the console's OK button
}  // namespace

// Answers the index in m_buttons of the button whose window has the keyboard focus, or -1 when no
// window has focus or the focused window is not one of these buttons.
int CZulDisplayWindow::FocusedButton() const {
    const wxWindow* focus = wxWindow::FindFocus();
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (focus && const_cast<CUserButton&>(m_buttons[i]).GetWindow() == focus) return static_cast<int>(i);
    return -1;
}

// Any key resets m_idleMs. Enter on a focused button clicks it, and Enter elsewhere applies the
// three fields and is passed on. All other keys reach ForwardKey only under SMU. The answer tells
// whether the key was handled here.
bool CZulDisplayWindow::OnToolKey(wxKeyEvent& event) {
    m_idleMs = 0;
    const int key = event.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        const int index = FocusedButton();
        if (index >= 0) {
            // One press per key press: a held key's repeats are swallowed.
            const bool repeat = m_lastEnterType == 1;
            // Set before the check, so each auto-repeat that follows sees 1 and is swallowed.
            m_lastEnterType = 1;
            if (!repeat) {
                // Pressed as by a click until the key goes up.
                m_buttons[static_cast<std::size_t>(index)].ShowPressed(true);
                wxWindow* button = m_buttons[static_cast<std::size_t>(index)].GetWindow();
                // The click is queued rather than processed here, so the button's handler runs
                // after this key handler returns; the queue takes the heap event.
                auto* click = new wxCommandEvent(wxEVT_BUTTON, button->GetId());
                click->SetEventObject(button);
                button->GetEventHandler()->QueueEvent(click);
            }
            return true;
        }
        const wxWindow* focus = wxWindow::FindFocus();
        // Enter in one of these three fields commits what was typed to the engine.
        if (focus == m_frequency || focus == m_offset || focus == m_count) m_engine->Apply();
        // Elsewhere Enter closes nothing: the display has no OK.
        event.Skip();
        return true;
    }
    // Escape and F1 without SMU are those of every tool window.
    return m_smu && ForwardKey(event);
}

// Answers true when the key became a message or typed keys, false to leave it to the caller.
// Escape and Alt+F9..F12 work without Ctrl; everything below the Ctrl check needs it.
bool CZulDisplayWindow::ForwardKey(const wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        HandleRemoteMessage(WM_STATUSBAR_FRONT, 0, 0);
        return true;
    }
    if (event.AltDown() && key >= WXK_F9 && key <= WXK_F12) {
        const unsigned code = kVkF9 + static_cast<unsigned>(key - WXK_F9);
        m_keys.Type('E');
        // The digit falls by 3 per key: Alt+F9 types 0x39 ('9'), Alt+F10 0x36, Alt+F11 0x33 and
        // Alt+F12 0x30.
        m_keys.Type(static_cast<unsigned char>(0x39 - 3 * (code - kVkF9)));
        return true;
    }
    if (!event.ControlDown()) return false;
    if (key >= WXK_F1 && key <= WXK_F8) {
        // Ctrl+F1..F8 become the virtual-key codes 0x70..0x77; e.g. Ctrl+F3 sends 0x72.
        HandleRemoteMessage(WM_STATUSBAR_FKEY, kVkF1 + static_cast<unsigned>(key - WXK_F1), 0);
        return true;
    }
    if (key >= '0' && key <= '9') {
        m_keys.Type(static_cast<unsigned>(key));
        return true;
    }
    if (key == '.' || key == WXK_NUMPAD_SUBTRACT || key == WXK_NUMPAD_DECIMAL) {
        // Numpad minus becomes kVkSubtract; '.' and numpad decimal both become kVkPeriod.
        m_keys.TypeWithExtraUp(key == WXK_NUMPAD_SUBTRACT ? kVkSubtract : kVkPeriod);
        return true;
    }
    if (key == 'G') {
        HandleRemoteMessage(WM_DISPLAY_QUIT, 0, 0);
        return true;
    }
    if (key == 'H') {
        HandleRemoteMessage(WM_DISPLAY_YIELD, 0, 0);
        return true;
    }
    // The range check keeps larger key codes, which strchr would first convert to char, from
    // matching a letter by their low byte.
    if (key >= 'A' && key <= 'Z')
        if (const char* at = std::strchr(kStatusBarLetters, key)) {
            // The letter's position is the wParam: Ctrl+P, found at index 4, sends 4, which also
            // quits the display.
            HandleRemoteMessage(WM_STATUSBAR_KEY, static_cast<std::uint32_t>(at - kStatusBarLetters), 0);
            return true;
        }
    return false;
}

void CZulDisplayWindow::HandleRemoteMessage(unsigned message, std::uint32_t wParam, std::int32_t lParam) {
    // Once m_shutDown is set, every message is ignored, whether it came from ForwardKey or from
    // another program.
    if (m_shutDown) return;
    switch (message) {
    case WM_DISPLAY_REMOTE:
        if (lParam == 0) {
            float megahertz;
            // wParam carries the bits of a 32-bit float rather than a number: 0x42C80000 means
            // 100.0 MHz.
            std::memcpy(&megahertz, &wParam, sizeof megahertz);
            // NaN or infinity would reach the sensor and the settings.
            if (!std::isfinite(megahertz)) {
                m_link->Log("Remote control: a frequency that is not a finite number is refused.\r\n");
                break;
            }
            char text[64];
            // "%f" writes six decimals, so 100 MHz shows as "100.000000".
            std::snprintf(text, sizeof text, "%f", static_cast<double>(megahertz));
            // ChangeValue raises no text-change event, so the engine is told of the edit directly
            // before Apply.
            m_frequency->ChangeValue(text);
            m_engine->OnFrequencyEdited(text);
            m_engine->Apply();
        } else if (lParam == 1) {
            // Another program's period is held to the dialog's limits: a
            // period of 0 would keep the display busy for good.
            const int period = static_cast<int>(std::min<std::uint32_t>(wParam, kMaxRefreshMs));
            SetRefreshRate(std::max(period, kMinRefreshMs));
        } else if (lParam == 2) {
            // wParam 0, 1 and 2 select resolution 4, 3 and 2; any other value selects 1.
            m_engine->SetResolution(wParam <= 2 ? 4 - static_cast<int>(wParam) : 1);
        }
        break;
    case WM_DISPLAY_QUIT:
        if (wxWindow* console = GetParent()) {
            // The OK command goes to the parent console's own handler, queued so it runs after
            // this message is done.
            auto* ok = new wxCommandEvent(wxEVT_BUTTON, kIdOk);
            ok->SetEventObject(console);
            console->GetEventHandler()->QueueEvent(ok);
        }
        break;
    case WM_STATUSBAR_KEY: {
        const bool found = m_keys.BringToFront();
        // sizeof counts the terminating zero, so only wParam 0..10 index one of the 11 letters.
        // The letter is typed only when BringToFront answered true.
        if (found && wParam < sizeof kStatusBarLetters - 1)
            m_keys.TypeCtrl(static_cast<unsigned char>(kStatusBarLetters[wParam]));
        // wParam 4 quits whether or not the letter could be typed.
        if (wParam == 4) HandleRemoteMessage(WM_DISPLAY_QUIT, 0, 0);
        break;
    }
    case WM_STATUSBAR_FKEY:
        // Only the low byte is the key; a zero low byte types nothing.
        if (m_keys.BringToFront() && (wParam & 0xFF) != 0) m_keys.TypeCtrl(wParam & 0xFF);
        break;
    case WM_STATUSBAR_FRONT:
        m_keys.BringToFront();
        break;
    case WM_DISPLAY_YIELD: {
        const wxWindow* main = GetParent();
        const std::string skip = main ? main->GetLabel().utf8_string() : std::string();
        // RaiseWindowBelow gets this window's title and the parent's label. Only when it succeeds
        // is the display shown, or hidden when lParam is 0, as Ctrl+H sends.
        if (m_keys.RaiseWindowBelow(GetTitle().utf8_string(), skip)) Show(lParam != 0);
        break;
    }
    default:
        break;
    }
}
