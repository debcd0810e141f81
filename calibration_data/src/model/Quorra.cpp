// Lifecycle, plain fields, identity strings and calibration information.

#include "quorra/Quorra.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <boost/property_tree/ptree.hpp>

#include "model/Charset.h"
#include "model/QuorraErrors.h"

using boost::property_tree::ptree;
using namespace quorra_error;

namespace {

const char* const propertiesNode = "properties";

// Counts bytes, not characters; a text shorter than the limit is kept whole.
std::string FirstBytes(const std::string& text, std::int32_t limit) {
    return ReportingHeapExhaustion([&] { return text.substr(0, static_cast<std::size_t>(limit)); });
}

// A root holding the empty node "properties".
std::unique_ptr<ptree> NewPropertyTree() {
    // A bad_alloc becomes code 101 and any other standard exception becomes 114; Throw never
    // returns, so no return is needed after the catches.
    try {
        auto tree = std::make_unique<ptree>();
        tree->push_back(ptree::value_type(propertiesNode, ptree()));
        return tree;
    } catch (const std::bad_alloc&) {
        Throw(outOfMemory);
    } catch (const std::exception&) {
        Throw(propertySetFailed);
    }
}

}  // namespace

// Each new set starts with an empty "properties" node, which the property methods require.
CQuorra::CQuorra() : m_properties(NewPropertyTree()) {}

CQuorra::CQuorra(const CQuorra& other) = default;
CQuorra::~CQuorra() = default;

// Copy-and-swap: the copy is built first, so a copy that throws leaves *this unchanged.
// Self-assignment is skipped entirely.
CQuorra& CQuorra::operator=(const CQuorra& other) {
    if (this != &other) {
        CQuorra copy(other);
        Swap(copy);
    }
    return *this;
}

// Exchanges members one by one. A member added to the class must be added here too, or assignment
// and Reinitialize would silently keep the old value.
void CQuorra::Swap(CQuorra& other) noexcept {
    using std::swap;
    swap(m_clipInsteadOfFailForFixedPointConversions, other.m_clipInsteadOfFailForFixedPointConversions);
    swap(m_clipInsteadOfFailForFloatingPointConversions,
         other.m_clipInsteadOfFailForFloatingPointConversions);
    swap(m_versionAndRevision, other.m_versionAndRevision);
    swap(m_charset, other.m_charset);
    swap(m_sensorName, other.m_sensorName);
    swap(m_stockNumber, other.m_stockNumber);
    swap(m_attribute, other.m_attribute);
    swap(m_serialNumber, other.m_serialNumber);
    swap(m_serialNumberInternal, other.m_serialNumberInternal);
    swap(m_calInfo, other.m_calInfo);
    swap(m_expiryDate, other.m_expiryDate);
    swap(m_certificateNo, other.m_certificateNo);
    swap(m_zeroDefaults, other.m_zeroDefaults);
    swap(m_diodeParams, other.m_diodeParams);
    swap(m_diodeParamsValid, other.m_diodeParamsValid);
    swap(m_perChannelModelParams, other.m_perChannelModelParams);
    swap(m_globalModelParam, other.m_globalModelParam);
    swap(m_modelParamsValid, other.m_modelParamsValid);
    swap(m_miscNum, other.m_miscNum);
    swap(m_noise, other.m_noise);
    swap(m_dither, other.m_dither);
    swap(m_channelDependentDither, other.m_channelDependentDither);
    swap(m_tempOffset, other.m_tempOffset);
    swap(m_channelNumber, other.m_channelNumber);
    swap(m_absoFreqs, other.m_absoFreqs);
    swap(m_absoLevels, other.m_absoLevels);
    swap(m_absoCF, other.m_absoCF);
    swap(m_reflFreqs, other.m_reflFreqs);
    swap(m_reflLevels, other.m_reflLevels);
    swap(m_reflCoeffs, other.m_reflCoeffs);
    swap(m_tempFreqs, other.m_tempFreqs);
    swap(m_tempTemps, other.m_tempTemps);
    swap(m_tempLevels, other.m_tempLevels);
    swap(m_tempCF, other.m_tempCF);
    swap(m_intPolyType, other.m_intPolyType);
    swap(m_intPolyDegree, other.m_intPolyDegree);
    swap(m_linCalPointNumber, other.m_linCalPointNumber);
    swap(m_linChannels, other.m_linChannels);
    swap(m_sParaCorrDef, other.m_sParaCorrDef);
    swap(m_sParaDefaultDevice, other.m_sParaDefaultDevice);
    swap(m_sParaDevices, other.m_sParaDevices);
    swap(m_properties, other.m_properties);
}

// Resets the set to default-constructed state. Both clip flags and the charset are carried over,
// and the existing property tree is kept but emptied.
void CQuorra::Reinitialize() {
    using std::swap;
    CQuorra fresh;
    fresh.m_clipInsteadOfFailForFixedPointConversions = m_clipInsteadOfFailForFixedPointConversions;
    fresh.m_clipInsteadOfFailForFloatingPointConversions = m_clipInsteadOfFailForFloatingPointConversions;
    // fresh takes the current charset and this takes fresh's default; the final Swap hands the
    // carried charset back.
    fresh.m_charset.swap(m_charset);
    // The property tree itself stays (with whatever else its root holds); only
    // the user properties go. A tree that has lost its "properties" node is
    // replaced by a fresh one, so that the set accepts properties again.
    auto node = m_properties->find(propertiesNode);
    if (node != m_properties->not_found()) {
        node->second.clear();
        // The emptied tree moves into fresh, so Swap returns it to this and fresh's new tree is
        // destroyed with fresh. If no node was found, no exchange happens and Swap installs
        // fresh's new tree.
        swap(fresh.m_properties, m_properties);
    }
    // Swap comes last, so the old field values leave with fresh when it goes out of scope.
    Swap(fresh);
}

// ---- plain fields ----

bool CQuorra::GetClipInsteadOfFailForFixedPointConversions() const {
    return m_clipInsteadOfFailForFixedPointConversions;
}
void CQuorra::SetClipInsteadOfFailForFixedPointConversions(bool clip) {
    m_clipInsteadOfFailForFixedPointConversions = clip;
}
bool CQuorra::GetClipInsteadOfFailForFloatingPointConversions() const {
    return m_clipInsteadOfFailForFloatingPointConversions;
}
void CQuorra::SetClipInsteadOfFailForFloatingPointConversions(bool clip) {
    m_clipInsteadOfFailForFloatingPointConversions = clip;
}
std::tuple<char, char> CQuorra::GetVersionAndRevision() const { return m_versionAndRevision; }

void CQuorra::EnableUtf8Support(bool enable) const {
    // Although the method is const, it changes how every later property and
    // calibration-information text is read and written: true selects UTF-8 and false selects
    // ISO-8859-1.
    m_charset = enable ? quorra_charset::utf8 : quorra_charset::isoLatin1;
}

std::int32_t CQuorra::GetChannelNumber() const { return m_channelNumber; }
std::int32_t CQuorra::GetIntPolyType() const { return m_intPolyType; }
void CQuorra::SetIntPolyType(std::int32_t type) { m_intPolyType = type; }
std::int32_t CQuorra::GetIntPolyDegree() const { return m_intPolyDegree; }
std::int32_t CQuorra::GetLinCalPointNumber() const { return m_linCalPointNumber; }
const MiscNum& CQuorra::GetMiscNum() const { return m_miscNum; }
void CQuorra::SetMiscNum(const MiscNum& misc) { m_miscNum = misc; }
const Noise& CQuorra::GetNoise() const { return m_noise; }
void CQuorra::SetNoise(const Noise& noise) { m_noise = noise; }
float CQuorra::GetTempOffset() const { return m_tempOffset; }
void CQuorra::SetTempOffset(float offset) { m_tempOffset = offset; }
bool CQuorra::IsChannelDependentDitherImplemented() const { return m_channelDependentDither; }
void CQuorra::SetChannelDependentDitherImplemented(bool implemented) {
    m_channelDependentDither = implemented;
}
std::int32_t CQuorra::GetSParaCorrDef() const { return m_sParaCorrDef; }
void CQuorra::SetSParaCorrDef(std::int32_t flags) { m_sParaCorrDef = flags; }
std::int32_t CQuorra::GetSParaDefaultDevice() const { return m_sParaDefaultDevice; }
void CQuorra::SetSParaDefaultDevice(std::int32_t device) { m_sParaDefaultDevice = device; }

const GlobalModelParam& CQuorra::GetGlobalModelParam() const {
    // Returned in place of the stored values whenever the model parameters are not marked valid.
    static const GlobalModelParam unset{notSet, notSet, notSet};
    return m_modelParamsValid ? m_globalModelParam : unset;
}

void CQuorra::SetGlobalModelParam(const GlobalModelParam& param) {
    m_globalModelParam = param;
    // The set is valid only if all three fields are non-NaN. A value with any NaN is still stored,
    // but the getter then returns the unset values.
    m_modelParamsValid = !std::isnan(param.c_k) && !std::isnan(param.a_lin) && !std::isnan(param.b_lin);
}

// ---- identity strings ----

const std::string& CQuorra::GetSensorName() const { return m_sensorName; }
// Identity strings are only cut to maxInfoStringLength bytes; no charset conversion is applied,
// unlike the calibration information below.
void CQuorra::SetSensorName(const std::string& name) { m_sensorName = FirstBytes(name, maxInfoStringLength); }
const std::string& CQuorra::GetStockNumber() const { return m_stockNumber; }
void CQuorra::SetStockNumber(const std::string& number) {
    m_stockNumber = FirstBytes(number, maxInfoStringLength);
}
const std::string& CQuorra::GetAttribute() const { return m_attribute; }
void CQuorra::SetAttribute(const std::string& attribute) {
    m_attribute = FirstBytes(attribute, maxInfoStringLength);
}
const std::string& CQuorra::GetSerialNumber() const { return m_serialNumber; }
void CQuorra::SetSerialNumber(const std::string& number) {
    m_serialNumber = FirstBytes(number, maxInfoStringLength);
}
const std::string& CQuorra::GetSerialNumberInternal() const { return m_serialNumberInternal; }
void CQuorra::SetSerialNumberInternal(const std::string& number) {
    m_serialNumberInternal = FirstBytes(number, maxInfoStringLength);
}

// ---- calibration information ----

namespace {

// Cut to 63 bytes of the caller's text, then convert it to UTF-8.
std::string InfoToUtf8(const std::string& text, const std::string& charset) {
    // The cut is made on the caller's bytes before conversion, so the stored UTF-8 can be longer:
    // 63 ISO-8859-1 bytes of 'é' become 126 bytes.
    return ReportingHeapExhaustion(
        [&] { return quorra_charset::ToUtf8(text.substr(0, CQuorra::maxInfoStringLength), charset); });
}

}  // namespace

CQuorra::MeasCalInfo& CQuorra::CalInfo(const CMeasurement* meas) {
    // Reuses the const overload's range check; the const_cast only removes the const that the
    // static_cast added to a non-const object.
    return const_cast<MeasCalInfo&>(static_cast<const CQuorra*>(this)->CalInfo(meas));
}

const CQuorra::MeasCalInfo& CQuorra::CalInfo(const CMeasurement* meas) const {
    // The null check comes first, so num() is never called on a null pointer. A valid index lies
    // in [0, numberOfMeas).
    if (meas == nullptr || meas->num() < 0 || meas->num() >= CMeasurement::numberOfMeas) {
        Throw(indexOutOfRange);
    }
    return m_calInfo[static_cast<std::size_t>(meas->num())];
}

std::string CQuorra::GetCalDate(const CMeasurement* meas) const {
    // Stored as UTF-8 and converted to the current charset on read; characters that charset cannot
    // hold are dropped.
    return quorra_charset::FromUtf8(CalInfo(meas).calDate, m_charset);
}
void CQuorra::SetCalDate(const CMeasurement* meas, const std::string& date) {
    // The measurement is validated before any conversion, so an out-of-range measurement fails
    // without converting the text.
    MeasCalInfo& info = CalInfo(meas);
    info.calDate = InfoToUtf8(date, m_charset);
}
std::string CQuorra::GetCalLab(const CMeasurement* meas) const {
    return quorra_charset::FromUtf8(CalInfo(meas).calLab, m_charset);
}
void CQuorra::SetCalLab(const CMeasurement* meas, const std::string& lab) {
    MeasCalInfo& info = CalInfo(meas);
    info.calLab = InfoToUtf8(lab, m_charset);
}
std::string CQuorra::GetCalEng(const CMeasurement* meas) const {
    return quorra_charset::FromUtf8(CalInfo(meas).calEng, m_charset);
}
void CQuorra::SetCalEng(const CMeasurement* meas, const std::string& engineer) {
    MeasCalInfo& info = CalInfo(meas);
    info.calEng = InfoToUtf8(engineer, m_charset);
}
// The expiry date and certificate number are stored and converted like the per-measurement
// calibration information.
std::string CQuorra::GetExpiryDate() const { return quorra_charset::FromUtf8(m_expiryDate, m_charset); }
void CQuorra::SetExpiryDate(const std::string& date) { m_expiryDate = InfoToUtf8(date, m_charset); }
std::string CQuorra::GetCertificateNo() const { return quorra_charset::FromUtf8(m_certificateNo, m_charset); }
void CQuorra::SetCertificateNo(const std::string& number) { m_certificateNo = InfoToUtf8(number, m_charset); }
