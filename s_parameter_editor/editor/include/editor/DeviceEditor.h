#pragma once
// The device editor's grid without any window: the points of one device as
// rows (column 0 the row number, 1 the frequency, then S11, S21, S12, S22 as
// real part, imaginary part and uncertainty), the row operations, and OK,
// which writes the edited copy back into the data set.

#include <string>

#include "editor/DevicePointTable.h"
#include "editor/FlexGridModel.h"
#include "quorra/Quorra.h"

// A new point: 0 Hz and an ideal through connection (S21 = S12 = 1).
extern const wchar_t* const kDefaultPointRow;

// The selection's rows and data columns (column 0, the row number, is never part of it).
struct PointSelection {
    long firstRow;
    long lastRow;
    int firstCol;
    int lastCol;
};
PointSelection SelectionOf(const FlexGridModel& grid);

// The grid over the device's points (nothing is copied: the texts are made
// when shown). An empty device leaves the heading row only.
void ShowDevice(FlexGridModel& grid, const CQuorra& dataSet, long deviceIndex, bool writeProtected);

// The "Device: %d" title number: index + 1 in a factory data set, + 1001 in a user data set.
long DeviceTitleNumber(const CQuorra& dataSet, long deviceIndex);

void AppendPoint(FlexGridModel& grid);
// `count` default rows before the selection (its rows move down); Append on an empty grid.
void InsertPointsBeforeSelection(FlexGridModel& grid);
void DeleteSelectedPoints(FlexGridModel& grid);
// Whole rows selected: they are deleted; else every selected cell becomes "0".
void DeleteKeyOnPoints(FlexGridModel& grid);
void SelectAllPoints(FlexGridModel& grid);
// A fresh grid of `count` default rows.
void SetPointCount(FlexGridModel& grid, long count);

// "Use S11 for S22" and "Use S21 for S12": the copied block is not edited while checked.
void LockColumnBlock(FlexGridModel& grid, int firstColumn, bool locked);

// What the edit fields and check boxes hold at OK.
struct DeviceEdits {
    std::wstring mnemonic;
    std::wstring lowerLimit;
    std::wstring upperLimit;
    bool useS21ForS12 = false;
    bool useS11ForS22 = false;
};

// Whether OK must first ask about the power limits (lower >= upper).
bool PowerLimitsNeedQuestion(const DeviceEdits& edits);

// Writes limits, mnemonic and every grid row into device `deviceIndex`. The
// edit is made on a copy that replaces the data set only when complete, so
// a library error (thrown to the caller) leaves the data set as it was.
void WriteDeviceBack(CQuorra& dataSet, long deviceIndex, const FlexGridModel& grid, const DeviceEdits& edits);
