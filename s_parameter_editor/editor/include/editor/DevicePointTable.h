#pragma once
// The frequency points of one S-parameter device as grid rows, read from
// the data set only when a cell is shown: column 0 the row number, 1 the
// frequency, then real part, imaginary part and uncertainty of S11, S21,
// S12 and S22 (Touchstone order, mapped by selector).

#include <string>
#include <vector>

#include "editor/FlexGridModel.h"
#include "quorra/Quorra.h"

constexpr int kDevicePointColumns = 14;

// The selector of the S-parameter block that starts at `firstColumn` (2, 5, 8, 11).
const SParaType* SelectorOfColumn(int col);

class DevicePointSource : public CellTextSource {
public:
    // The data set must outlive the source and not change while it is shown.
    DevicePointSource(const CQuorra& dataSet, long deviceIndex) : m_dataSet(dataSet), m_device(deviceIndex) {}
    long GetPointCount() const;
    std::wstring Text(long sourceRow, int col) const override;

private:
    const CQuorra& m_dataSet;
    long m_device;
};

// The grid's header texts and column types (all 1 for a write-protected device).
std::vector<std::wstring> DevicePointHeaders();
std::vector<int> DevicePointColumnTypes(bool writeProtected);

// Sets up `grid` over the points of one device without copying them.
void ShowDevicePoints(FlexGridModel& grid, const CQuorra& dataSet, long deviceIndex, bool writeProtected);
