/*
 * Checks that CGlobal shows each chosen cursor through the given CCursorControl, repeats the held
 * cursor for kKeepCursor, shows the arrow without changing the held one, and still records a
 * cursor when no control is given.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CGlobal.h"

namespace {

class CRecordingCursor : public CCursorControl {
public:
    void Show(int cursorId) override { shown.push_back(cursorId); }
    std::vector<int> shown;
};

TEST(BusyCursor, HoldsAndShowsTheChosenCursor) {
    CRecordingCursor cursor;
    CGlobal global(&cursor);
    global.SetAppCursor(CGlobal::kKeepCursor);  // nothing held yet: nothing shown
    global.SetAppCursor(CGlobal::kFirmwareCursor);
    global.SetAppCursor(CGlobal::kKeepCursor);
    global.SetArrowCursor();
    global.SetAppCursor(CGlobal::kMeasurementCursor);
    // The first kKeepCursor shows nothing, the second repeats the held cursor, and after the arrow
    // the held cursor becomes the last one chosen.
    EXPECT_EQ(cursor.shown, (std::vector<int>{113, 113, CCursorControl::kArrow, 119}));
    EXPECT_EQ(global.GetHeldCursor(), 119);

    CGlobal headless;  // no cursor control: nothing to do, nothing fails
    headless.SetAppCursor(CGlobal::kFirmwareCursor);
    EXPECT_EQ(headless.GetHeldCursor(), 113);
}

}  // namespace
