// The S-parameter devices: element access, resizing, insertion, deletion.

#include <utility>

#include "model/TableIndex.h"
#include "quorra/Quorra.h"

using namespace quorra_table;
using namespace quorra_error;

namespace {

const CQuorra::Triple zeroTriple(0.0, 0.0, 0.0);
// A point holds four triples, one per S-parameter, indexed by SParaType's idx().
const std::array<CQuorra::Triple, 4> zeroPoint{zeroTriple, zeroTriple, zeroTriple, zeroTriple};

// An ideal through: one point at 0 Hz, S11 = S22 = 0 and S12 = S21 = 1.
CQuorra::SParaDevice NewThroughDevice() {
    const CQuorra::Triple one(1.0, 0.0, 0.0);
    std::array<CQuorra::Triple, 4> through{};
    through[static_cast<std::size_t>(SParaType::S11.idx())] = zeroTriple;
    through[static_cast<std::size_t>(SParaType::S12.idx())] = one;
    through[static_cast<std::size_t>(SParaType::S21.idx())] = one;
    through[static_cast<std::size_t>(SParaType::S22.idx())] = zeroTriple;
    // The new device has one frequency and one point, so freqs and values start with equal length.
    return CQuorra::SParaDevice{0, 0.0, 0.0, {0.0}, {through}, std::string()};
}

}  // namespace

// The checks build on each other: device, then point within that device, then S-parameter type.
void CQuorra::CheckSParaIndexRange(std::int32_t d) const { RequireIndex(d, m_sParaDevices.size()); }

void CQuorra::CheckSParaIndexRange(std::int32_t d, std::int32_t p) const {
    CheckSParaIndexRange(d);
    // Points are checked against values only; the resizing, insert and delete methods keep freqs
    // the same length as values.
    RequireIndex(p, m_sParaDevices[At(d)].values.size());
}

void CQuorra::CheckSParaIndexRange(std::int32_t d, std::int32_t p, const SParaType* s) const {
    CheckSParaIndexRange(d, p);
    // A null type is rejected before idx() is called on it.
    if (s == nullptr) {
        Throw(indexOutOfRange);
    }
    RequireIndex(s->idx(), zeroPoint.size());
}

std::int32_t CQuorra::GetSParaDeviceNumber() const { return Count(m_sParaDevices.size()); }

std::int32_t CQuorra::GetSParaFreqNumber(std::int32_t device) const {
    CheckSParaIndexRange(device);
    return Count(m_sParaDevices[At(device)].freqs.size());
}

void CQuorra::SetSParaDeviceNumber(std::int32_t devices) {
    if (devices < 0) {
        return;
    }
    ReportingHeapExhaustion(
        [&] { m_sParaDevices.resize(static_cast<std::size_t>(devices), NewThroughDevice()); });
}

void CQuorra::SetSParaFreqNumber(std::int32_t device, std::int32_t points) {
    CheckSParaIndexRange(device);
    if (points < 0) {
        return;
    }
    SParaDevice& dev = m_sParaDevices[At(device)];
    ReportingHeapExhaustion([&] {
        auto freqs = dev.freqs;
        // The non-negative check above makes this At conversion safe to use as a size.
        freqs.resize(At(points), 0.0);
        auto values = dev.values;
        // Points that are added are all zero, unlike the through value of a new device.
        values.resize(At(points), zeroPoint);
        // Both lists are swapped in only after both copies are resized, so the two lengths stay
        // equal.
        dev.freqs.swap(freqs);
        dev.values.swap(values);
    });
}

std::int32_t CQuorra::GetSParaDeviceFlags(std::int32_t d) const {
    CheckSParaIndexRange(d);
    return m_sParaDevices[At(d)].flags;
}
void CQuorra::SetSParaDeviceFlags(std::int32_t d, std::int32_t flags) {
    CheckSParaIndexRange(d);
    m_sParaDevices[At(d)].flags = flags;
}
double CQuorra::GetSParaMinPower(std::int32_t d) const {
    CheckSParaIndexRange(d);
    return m_sParaDevices[At(d)].minPower;
}
void CQuorra::SetSParaMinPower(std::int32_t d, double watts) {
    CheckSParaIndexRange(d);
    m_sParaDevices[At(d)].minPower = watts;
}
double CQuorra::GetSParaMaxPower(std::int32_t d) const {
    CheckSParaIndexRange(d);
    return m_sParaDevices[At(d)].maxPower;
}
void CQuorra::SetSParaMaxPower(std::int32_t d, double watts) {
    CheckSParaIndexRange(d);
    m_sParaDevices[At(d)].maxPower = watts;
}
const std::string& CQuorra::GetSPDMnemonic(std::int32_t d) const {
    CheckSParaIndexRange(d);
    return m_sParaDevices[At(d)].mnemonic;
}
void CQuorra::SetSPDMnemonic(std::int32_t d, const std::string& mnemonic) {
    CheckSParaIndexRange(d);
    // The mnemonic is cut to maxMnemonicLength bytes.
    m_sParaDevices[At(d)].mnemonic = ReportingHeapExhaustion(
        [&] { return mnemonic.substr(0, static_cast<std::size_t>(maxMnemonicLength)); });
}
double CQuorra::GetSParaFreq(std::int32_t d, std::int32_t p) const {
    CheckSParaIndexRange(d, p);
    return m_sParaDevices[At(d)].freqs[At(p)];
}
void CQuorra::SetSParaFreq(std::int32_t d, std::int32_t p, double freq) {
    CheckSParaIndexRange(d, p);
    m_sParaDevices[At(d)].freqs[At(p)] = freq;
}
const CQuorra::Triple& CQuorra::GetSParaValue(std::int32_t d, std::int32_t p, const SParaType* s) const {
    CheckSParaIndexRange(d, p, s);
    return m_sParaDevices[At(d)].values[At(p)][At(s->idx())];
}
void CQuorra::SetSParaValue(std::int32_t d, std::int32_t p, const SParaType* s, const Triple& value) {
    CheckSParaIndexRange(d, p, s);
    m_sParaDevices[At(d)].values[At(p)][At(s->idx())] = value;
}

void CQuorra::InsertSParaDeviceBefore(std::int32_t d) {
    CheckSParaIndexRange(d);
    // d must be an existing index, so this cannot append at the end; SetSParaDeviceNumber does
    // that.
    ReportingHeapExhaustion([&] { m_sParaDevices.insert(m_sParaDevices.begin() + d, NewThroughDevice()); });
    // Keeps the default pointing at the same device. With default 2, inserting before 1 makes it
    // 3, while inserting before 3 leaves it at 2.
    if (m_sParaDefaultDevice >= d) {
        ++m_sParaDefaultDevice;
    }
}

void CQuorra::DeleteSParaDevice(std::int32_t d) {
    CheckSParaIndexRange(d);
    m_sParaDevices.erase(m_sParaDevices.begin() + d);
    // With default 2, deleting device 1 or 2 makes it 1. With default 0, deleting device 0 leaves
    // it 0.
    if (m_sParaDefaultDevice > 0 && m_sParaDefaultDevice >= d) {
        --m_sParaDefaultDevice;
    }
}

void CQuorra::SwapSParaDevices(std::int32_t a, std::int32_t b) {
    CheckSParaIndexRange(a);
    CheckSParaIndexRange(b);
    // The default device index is not adjusted, so it now refers to whichever device sits at that
    // position.
    std::swap(m_sParaDevices[At(a)], m_sParaDevices[At(b)]);
}

void CQuorra::InsertSParaFreqBefore(std::int32_t d, std::int32_t p) {
    CheckSParaIndexRange(d, p);
    SParaDevice& dev = m_sParaDevices[At(d)];
    // Room first, so the two inserts below cannot fail halfway.
    ReportingHeapExhaustion([&] {
        dev.freqs.reserve(dev.freqs.size() + 1);
        dev.values.reserve(dev.values.size() + 1);
    });
    // p must be an existing point, so insertion always lands before a point; with the reserved
    // capacity, neither insert needs to allocate.
    dev.freqs.insert(dev.freqs.begin() + p, 0.0);
    dev.values.insert(dev.values.begin() + p, zeroPoint);
}

void CQuorra::DeleteSParaFreq(std::int32_t d, std::int32_t p) {
    CheckSParaIndexRange(d, p);
    SParaDevice& dev = m_sParaDevices[At(d)];
    // Both lists are erased at the same index, so their lengths stay equal; deleting the last
    // point leaves the device with no points.
    dev.freqs.erase(dev.freqs.begin() + p);
    dev.values.erase(dev.values.begin() + p);
}

std::int32_t CQuorra::GetSParaFreqIndex(std::int32_t d, double x) const {
    CheckSParaIndexRange(d);
    // The search runs over this device's frequency axis only.
    return LastIndexAtOrBelow(m_sParaDevices[At(d)].freqs, x);
}
