// Counts, index checks, element access and index search of the calibration
// tables and per-channel parameters.

#include <cmath>
#include <limits>

#include "model/TableIndex.h"
#include "quorra/Quorra.h"

using namespace quorra_table;
using quorra_error::Throw;

namespace {

// True as soon as one of the eight float fields is NaN. RecomputeDiodeParamsValid applies it to
// every channel, so a single unset field in any channel marks the whole diode parameter set
// invalid.
bool HasNaN(const DiodeParam& p) {
    const float fields[] = {p.r_null_ref, p.r_ser_ref, p.n_ref,   p.a_therm,
                            p.tc_r_null,  p.c_therm,   p.d_therm, p.c_j};
    for (float f : fields) {
        if (std::isnan(f)) return true;
    }
    return false;
}

}  // namespace

// ---- counts ----

std::int32_t CQuorra::GetAbsoFreqNumber() const { return Count(m_absoFreqs.size()); }
// The counts give the stored list sizes. An empty level list therefore reports 0 levels, even
// though the level index checks below accept index 0 for it.
std::int32_t CQuorra::GetAbsoLevelNumber() const { return Count(m_absoLevels.size()); }
std::int32_t CQuorra::GetReflFreqNumber() const { return Count(m_reflFreqs.size()); }
std::int32_t CQuorra::GetReflLevelNumber() const { return Count(m_reflLevels.size()); }
std::int32_t CQuorra::GetTempFreqNumber() const { return Count(m_tempFreqs.size()); }
std::int32_t CQuorra::GetTempTempNumber() const { return Count(m_tempTemps.size()); }
std::int32_t CQuorra::GetTempLevelNumber() const { return Count(m_tempLevels.size()); }
// One configuration per row of m_zeroDefaults; each row holds one Pair per channel.
std::int32_t CQuorra::GetZeroDefaultConfigNumber() const { return Count(m_zeroDefaults.size()); }

// ---- index checks ----

void CQuorra::CheckAbsoFrequencyIndexRange(std::int32_t f) const { RequireIndex(f, m_absoFreqs.size()); }
// Uses LevelCount, so an empty level list still admits index 0, the single level row of a
// level-independent table in m_absoCF. Example: no levels means l = 0 passes and l = 1 throws
// indexOutOfRange.
void CQuorra::CheckAbsoLevelIndexRange(std::int32_t l) const { RequireIndex(l, LevelCount(m_absoLevels)); }
// Frequency is checked before level, and the first failing index throws, so the later indices are
// never tested.
void CQuorra::CheckAbsoIndexRange(std::int32_t f, std::int32_t l) const {
    CheckAbsoFrequencyIndexRange(f);
    CheckAbsoLevelIndexRange(l);
}
// Adds the channel check, matching the frequency, level, channel nesting of m_absoCF.
void CQuorra::CheckAbsoIndexRange(std::int32_t f, std::int32_t l, std::int32_t c) const {
    CheckAbsoIndexRange(f, l);
    CheckChannelRange(c);
}
void CQuorra::CheckReflFrequencyIndexRange(std::int32_t f) const { RequireIndex(f, m_reflFreqs.size()); }
void CQuorra::CheckReflLevelIndexRange(std::int32_t l) const { RequireIndex(l, LevelCount(m_reflLevels)); }
void CQuorra::CheckReflIndexRange(std::int32_t f, std::int32_t l) const {
    CheckReflFrequencyIndexRange(f);
    CheckReflLevelIndexRange(l);
}
void CQuorra::CheckTempFreqIndexRange(std::int32_t f) const { RequireIndex(f, m_tempFreqs.size()); }
void CQuorra::CheckTempTempIndexRange(std::int32_t t) const { RequireIndex(t, m_tempTemps.size()); }
// Unlike the absolute and reflection tables, this uses the plain size. A temperature table with no
// levels therefore accepts no level index at all, and every CheckTempIndexRange call fails.
void CQuorra::CheckTempLevelIndexRange(std::int32_t l) const { RequireIndex(l, m_tempLevels.size()); }
// Arguments come in the order f, t, c, l, which is also the nesting order of m_tempCF used by
// GetTempCF and SetTempCF.
void CQuorra::CheckTempIndexRange(std::int32_t f, std::int32_t t, std::int32_t c, std::int32_t l) const {
    CheckTempFreqIndexRange(f);
    CheckTempTempIndexRange(t);
    CheckChannelRange(c);
    CheckTempLevelIndexRange(l);
}
// A negative channel count is clamped to 0 so the size_t conversion cannot wrap to a huge bound;
// with 0 channels every index throws.
void CQuorra::CheckChannelRange(std::int32_t c) const {
    RequireIndex(c, static_cast<std::size_t>(std::max(m_channelNumber, 0)));
}
void CQuorra::CheckConfigRange(std::int32_t config) const { RequireIndex(config, m_zeroDefaults.size()); }
// Points are bounded by m_linCalPointNumber, not by the vector sizes. Each channel's levels and
// points must hold at least that many entries for the accessors below to stay in bounds.
void CQuorra::CheckLinIndexRange(std::int32_t p) const {
    RequireIndex(p, static_cast<std::size_t>(std::max(m_linCalPointNumber, 0)));
}
// A degree d polynomial has d + 1 coefficients. Example: degree 3 admits k = 0..3, and k = 4
// throws; a negative degree clamps to 0 and leaves only k = 0.
void CQuorra::CheckLinIndexRange(std::int32_t p, std::int32_t k) const {
    CheckLinIndexRange(p);
    RequireIndex(k, static_cast<std::size_t>(std::max(m_intPolyDegree, 0)) + 1);
}

// ---- absolute table ----

double CQuorra::GetAbsoFreq(std::int32_t f) const {
    CheckAbsoFrequencyIndexRange(f);
    return m_absoFreqs[At(f)];
}
void CQuorra::SetAbsoFreq(std::int32_t f, double freq) {
    CheckAbsoFrequencyIndexRange(f);
    m_absoFreqs[At(f)] = freq;
}
// Level 0 of a level-independent table passes the check but has no stored
// level: it is refused as well.
double CQuorra::GetAbsoLevel(std::int32_t l) const {
    CheckAbsoLevelIndexRange(l);
    RequireIndex(l, m_absoLevels.size());
    return m_absoLevels[At(l)];
}
void CQuorra::SetAbsoLevel(std::int32_t l, double level) {
    CheckAbsoLevelIndexRange(l);
    RequireIndex(l, m_absoLevels.size());
    m_absoLevels[At(l)] = level;
}
// Returns a reference into m_absoCF rather than a copy; elements are laid out by frequency, then
// level, then channel.
const CQuorra::Pair& CQuorra::GetAbsoCF(std::int32_t f, std::int32_t l, std::int32_t c) const {
    CheckAbsoIndexRange(f, l, c);
    return m_absoCF[At(f)][At(l)][At(c)];
}
void CQuorra::SetAbsoCF(std::int32_t f, std::int32_t l, std::int32_t c, const Pair& cf) {
    CheckAbsoIndexRange(f, l, c);
    m_absoCF[At(f)][At(l)][At(c)] = cf;
}

// ---- reflection table ----

double CQuorra::GetReflFreq(std::int32_t f) const {
    CheckReflFrequencyIndexRange(f);
    return m_reflFreqs[At(f)];
}
void CQuorra::SetReflFreq(std::int32_t f, double freq) {
    CheckReflFrequencyIndexRange(f);
    m_reflFreqs[At(f)] = freq;
}
double CQuorra::GetReflLevel(std::int32_t l) const {
    CheckReflLevelIndexRange(l);
    RequireIndex(l, m_reflLevels.size());
    return m_reflLevels[At(l)];
}
void CQuorra::SetReflLevel(std::int32_t l, double level) {
    CheckReflLevelIndexRange(l);
    RequireIndex(l, m_reflLevels.size());
    m_reflLevels[At(l)] = level;
}
// The reflection table has no channel dimension: there is one Triple per frequency and level.
const CQuorra::Triple& CQuorra::GetReflCoeff(std::int32_t f, std::int32_t l) const {
    CheckReflIndexRange(f, l);
    return m_reflCoeffs[At(f)][At(l)];
}
void CQuorra::SetReflCoeff(std::int32_t f, std::int32_t l, const Triple& coeff) {
    CheckReflIndexRange(f, l);
    m_reflCoeffs[At(f)][At(l)] = coeff;
}

// ---- temperature table ----

double CQuorra::GetTempFreq(std::int32_t f) const {
    CheckTempFreqIndexRange(f);
    return m_tempFreqs[At(f)];
}
void CQuorra::SetTempFreq(std::int32_t f, double freq) {
    CheckTempFreqIndexRange(f);
    m_tempFreqs[At(f)] = freq;
}
double CQuorra::GetTempTemp(std::int32_t t) const {
    CheckTempTempIndexRange(t);
    return m_tempTemps[At(t)];
}
void CQuorra::SetTempTemp(std::int32_t t, double temp) {
    CheckTempTempIndexRange(t);
    m_tempTemps[At(t)] = temp;
}
double CQuorra::GetTempLevel(std::int32_t l) const {
    CheckTempLevelIndexRange(l);
    return m_tempLevels[At(l)];
}
void CQuorra::SetTempLevel(std::int32_t l, double level) {
    CheckTempLevelIndexRange(l);
    m_tempLevels[At(l)] = level;
}
const CQuorra::Pair& CQuorra::GetTempCF(std::int32_t f, std::int32_t t, std::int32_t c,
                                        std::int32_t l) const {
    CheckTempIndexRange(f, t, c, l);
    return m_tempCF[At(f)][At(t)][At(c)][At(l)];
}
void CQuorra::SetTempCF(std::int32_t f, std::int32_t t, std::int32_t c, std::int32_t l, const Pair& cf) {
    CheckTempIndexRange(f, t, c, l);
    m_tempCF[At(f)][At(t)][At(c)][At(l)] = cf;
}

// ---- per-channel parameters ----

const CQuorra::Pair& CQuorra::GetZeroDefault(std::int32_t config, std::int32_t c) const {
    CheckConfigRange(config);
    CheckChannelRange(c);
    return m_zeroDefaults[At(config)][At(c)];
}
void CQuorra::SetZeroDefault(std::int32_t config, std::int32_t c, const Pair& zero) {
    CheckConfigRange(config);
    CheckChannelRange(c);
    m_zeroDefaults[At(config)][At(c)] = zero;
}

// If any channel holds a NaN field, every channel reads as the shared all-notSet record, not just
// the faulty channel. The channel index is still checked first, so an out-of-range index throws
// even then.
const DiodeParam& CQuorra::GetDiodeParam(std::int32_t c) const {
    static const DiodeParam unset{notSet, notSet, notSet, notSet, notSet, notSet, notSet, notSet};
    CheckChannelRange(c);
    return m_diodeParamsValid ? m_diodeParams[At(c)] : unset;
}
// The validity flag is recomputed over all channels after each write, so filling in the last
// missing field makes every channel readable again.
void CQuorra::SetDiodeParam(std::int32_t c, const DiodeParam& param) {
    CheckChannelRange(c);
    m_diodeParams[At(c)] = param;
    RecomputeDiodeParamsValid();
}
void CQuorra::RecomputeDiodeParamsValid() {
    m_diodeParamsValid = std::none_of(m_diodeParams.begin(), m_diodeParams.end(), HasNaN);
}

// Gated by m_modelParamsValid, in the same way as the diode parameters; SetPerChannelModelParam
// leaves that flag unchanged.
const PerChannelModelParam& CQuorra::GetPerChannelModelParam(std::int32_t c) const {
    static const PerChannelModelParam unset{notSet, notSet, notSet, notSet, notSet};
    CheckChannelRange(c);
    return m_modelParamsValid ? m_perChannelModelParams[At(c)] : unset;
}
void CQuorra::SetPerChannelModelParam(std::int32_t c, const PerChannelModelParam& param) {
    CheckChannelRange(c);
    m_perChannelModelParams[At(c)] = param;
}

double CQuorra::GetDitherParam(std::int32_t c) const {
    CheckChannelRange(c);
    return m_dither[At(c)];
}
void CQuorra::SetDitherParam(std::int32_t c, double dither) {
    CheckChannelRange(c);
    m_dither[At(c)] = dither;
}

// ---- linearity table ----

double CQuorra::GetLinLevel(std::int32_t c, std::int32_t p) const {
    CheckChannelRange(c);
    CheckLinIndexRange(p);
    return m_linChannels[At(c)].levels[At(p)];
}
void CQuorra::SetLinLevel(std::int32_t c, std::int32_t p, double level) {
    CheckChannelRange(c);
    CheckLinIndexRange(p);
    m_linChannels[At(c)].levels[At(p)] = level;
}
double CQuorra::GetLinSigma(std::int32_t c, std::int32_t p) const {
    CheckChannelRange(c);
    CheckLinIndexRange(p);
    return m_linChannels[At(c)].points[At(p)].sigma;
}
void CQuorra::SetLinSigma(std::int32_t c, std::int32_t p, double sigma) {
    CheckChannelRange(c);
    CheckLinIndexRange(p);
    m_linChannels[At(c)].points[At(p)].sigma = sigma;
}
// The two-index check covers both the point and the coefficient position.
double CQuorra::GetLinCoeff(std::int32_t c, std::int32_t p, std::int32_t k) const {
    CheckChannelRange(c);
    CheckLinIndexRange(p, k);
    return m_linChannels[At(c)].points[At(p)].coeffs[At(k)];
}
void CQuorra::SetLinCoeff(std::int32_t c, std::int32_t p, std::int32_t k, double coeff) {
    CheckChannelRange(c);
    CheckLinIndexRange(p, k);
    m_linChannels[At(c)].points[At(p)].coeffs[At(k)] = coeff;
}

// ---- index search ----

std::int32_t CQuorra::GetAbsoFreqIndex(double x) const { return LastIndexAtOrBelow(m_absoFreqs, x); }
// With no stored levels this returns -1, although the level checks accept index 0 for such a
// table; callers must handle -1 themselves.
std::int32_t CQuorra::GetAbsoLevelIndex(double x) const { return LastIndexAtOrBelow(m_absoLevels, x); }
std::int32_t CQuorra::GetReflFreqIndex(double x) const { return LastIndexAtOrBelow(m_reflFreqs, x); }
std::int32_t CQuorra::GetReflLevelIndex(double x) const { return LastIndexAtOrBelow(m_reflLevels, x); }
// Each channel has its own ascending level list, so the channel is checked before its list is
// searched.
std::int32_t CQuorra::GetLinLevelIndex(std::int32_t c, double x) const {
    CheckChannelRange(c);
    return LastIndexAtOrBelow(m_linChannels[At(c)].levels, x);
}
