#pragma once
// Where the measurement display draws: the size of its background picture
// and the places of its drawn fields, buttons and edits, for the standard
// layout and the alternative one (machine setting ScreenLayout "Parvix").
#include <array>

struct DisplayRect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct DisplayFieldSpec {
    int control;  // the field's control id
    DisplayRect rect;
    const char* face;  // font face
    int points;        // font size
    int weight;
    unsigned colour;  // text colour at construction (0x00BBGGRR)
    unsigned align;   // 0 left, 1 centre, 2 right
    const char* caption;
};

struct DisplayButtonSpec {
    int control;
    const char* caption;
    DisplayRect rect;
    int bitmapSet;
};

struct DisplayLayout {
    int width, height;  // the background picture
    std::array<DisplayFieldSpec, 14> fields;
    std::array<DisplayButtonSpec, 11> buttons;
    DisplayRect frequency, offset, count;  // the three edits
    // Panels of the picture: behind the reading, the analog bar, the three
    // switches and the three entries.
    std::array<DisplayRect, 4> panels;
    // Where the focus rests after a minute without input: a control that
    // shows nothing and does nothing (0: the layout has none).
    int idleFocus;
};

// The resting place of the focus in the alternative layout.
constexpr int kIdleFocusControl = 1213;

const DisplayLayout& GetDisplayLayout(bool alternative);

// Field indexes.
namespace DisplayField {
constexpr int kValue = 0, kSign = 1, kUnit = 2, kMessage = 9, kSensor = 10, kBarLeft = 11, kBarRight = 12,
              kBar = 13;
}
