/*
 * Defines the device point table's columns: ID, frequency, then Re, Im and Unc for S11, S21, S12
 * and S22 in that order, 3 columns per parameter. DevicePointSource reads each cell's text from
 * the data set only when the grid asks for it. ShowDevicePoints resets the grid's columns and
 * attaches a fresh source with one row per stored point.
 */
#include "editor/DevicePointTable.h"

#include <memory>
#include <tuple>

#include "sundrel/NumberText.h"

// Each parameter has 3 columns starting at column 2. For example, column 9 gives (9-2)/3 = 2,
// which is S12, and (9-2)%3 = 1, which is its Im column. Columns 0, 1 and anything past the table
// give nullptr.
const SParaType* SelectorOfColumn(int col) {
    static const SParaType* const touchstoneOrder[] = {&SParaType::S11, &SParaType::S21, &SParaType::S12,
                                                       &SParaType::S22};
    if (col < 2 || col >= kDevicePointColumns) return nullptr;
    return touchstoneOrder[(col - 2) / 3];
}

long DevicePointSource::GetPointCount() const {
    return m_dataSet.GetSParaFreqNumber(static_cast<std::int32_t>(m_device));
}

std::wstring DevicePointSource::Text(long sourceRow, int col) const {
    const auto d = static_cast<std::int32_t>(m_device);
    const auto p = static_cast<std::int32_t>(sourceRow);
    if (col == 0) return std::to_wstring(sourceRow + 1);
    if (col == 1) return FormatEngineering(m_dataSet.GetSParaFreq(d, p));
    const SParaType* selector = SelectorOfColumn(col);
    if (!selector) return {};
    const CQuorra::Triple& value = m_dataSet.GetSParaValue(d, p, selector);
    switch ((col - 2) % 3) {
    case 0:
        return FormatValue(std::get<0>(value));
    case 1:
        return FormatValue(std::get<1>(value));
    default:
        return FormatValue(std::get<2>(value));
    }
}

std::vector<std::wstring> DevicePointHeaders() {
    std::vector<std::wstring> headers = {L"ID", L"Freq./Hz"};
    for (int col = 2; col < kDevicePointColumns; col += 3) {
        // The header prefix is the first 3 characters of the selector's name.
        const std::wstring name(SelectorOfColumn(col)->name, SelectorOfColumn(col)->name + 3);
        headers.push_back(name + L"-Re");
        headers.push_back(name + L"-Im");
        headers.push_back(name + L"-Unc");
    }
    return headers;
}

// Column 0 is always text. A write-protected device makes every column text. Otherwise the columns
// are numeric and column 1 takes frequency input.
std::vector<int> DevicePointColumnTypes(bool writeProtected) {
    std::vector<int> types(kDevicePointColumns, writeProtected ? kColumnText : kColumnNumber);
    types[0] = kColumnText;
    if (!writeProtected) types[1] = kColumnFrequency;
    return types;
}

void ShowDevicePoints(FlexGridModel& grid, const CQuorra& dataSet, long deviceIndex, bool writeProtected) {
    grid.SetColumns(kDevicePointColumns, DevicePointColumnTypes(writeProtected), DevicePointHeaders());
    auto source = std::make_shared<DevicePointSource>(dataSet, deviceIndex);
    const long count = source->GetPointCount();
    grid.ShowSource(std::move(source), count);
}
