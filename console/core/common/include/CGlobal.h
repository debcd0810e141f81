#pragma once
// Switches the mouse cursor for busy phases.

class CCursorControl {
public:
    static constexpr int kArrow = 0;  // the standard arrow cursor
    virtual ~CCursorControl() = default;
    // Shows the arrow (kArrow) or the program's cursor resource of that id.
    virtual void Show(int cursorId) = 0;
};

class CGlobal {
public:
    static constexpr int kKeepCursor = -1;
    static constexpr int kFirmwareCursor = 113;
    static constexpr int kMeasurementCursor = 119;

    // The held cursor starts as "whatever is shown now" (nothing to show).
    explicit CGlobal(CCursorControl* control = nullptr);
    virtual ~CGlobal();

    void SetArrowCursor();
    // An id other than kKeepCursor holds that cursor; then the held cursor,
    // if any, is shown.
    void SetAppCursor(int resourceId);
    int GetHeldCursor() const { return m_held; }

private:
    static constexpr int kNone = -2;
    CCursorControl* m_control;
    int m_held = kNone;
};
