#pragma once
// The keyboard front end under SMU: keys typed into the top-level window
// titled "StatusBar" of another program, through the X server's test
// extension. Without an X display (or the extension) nothing is typed and
// the reason is told once.
#include <functional>
#include <string>

class CStatusBarKeys {
public:
    static constexpr const char* kTitle = "StatusBar";
    // The single message when keys cannot be forwarded.
    std::function<void(const std::string&)> report;

    CStatusBarKeys();
    ~CStatusBarKeys();
    CStatusBarKeys(const CStatusBarKeys&) = delete;
    CStatusBarKeys& operator=(const CStatusBarKeys&) = delete;

    // Raises and focuses the "StatusBar" window; false when there is none.
    bool BringToFront();
    // Keys are given as Windows virtual-key codes (letters and digits are
    // their characters, F1 = 0x70, numpad minus 0x6D, period 0xBE).
    // Ctrl plus the key, typed into the focused window.
    void TypeCtrl(unsigned vk);
    // The key pressed and released once.
    void Type(unsigned vk);
    // A key-down and two key-ups of the key.
    void TypeWithExtraUp(unsigned vk);
    // Within ten windows below the one titled `own` in the stacking order,
    // the first visible one not titled `skip` is raised and focused; false
    // when there is none.
    bool RaiseWindowBelow(const std::string& own, const std::string& skip);

private:
    bool Open();
    struct Display;
    Display* m_display = nullptr;
    bool m_reported = false;
};
