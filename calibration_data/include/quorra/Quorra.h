#pragma once
// Quorra: one power sensor's calibration data set in memory, its accessors,
// checks and fixed-point conversions, and its buffer, report and S-parameter
// exchange entry points. Every failure is thrown as MorvaneDLLError; index
// errors are code 105 with a null text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree_fwd.hpp>

#include "MorvaneDLLError.h"
#include "quorra/QuorraExport.h"
#include "quorra/QuorraRecords.h"
#include "quorra/QuorraSelectors.h"

namespace quorra_detail {
// Owns one object on the heap and copies it deeply. The object's type may be
// incomplete where the owner is declared; copies are made inside the library.
template <typename T>
class DeepCopyPtr {
public:
    DeepCopyPtr() = default;
    explicit DeepCopyPtr(std::unique_ptr<T> object) : m_object(std::move(object)) {}
    DeepCopyPtr(const DeepCopyPtr& other) : m_object(other.m_object ? new T(*other.m_object) : nullptr) {}
    DeepCopyPtr(DeepCopyPtr&&) noexcept = default;
    DeepCopyPtr& operator=(const DeepCopyPtr& other) {
        DeepCopyPtr copy(other);
        m_object = std::move(copy.m_object);
        return *this;
    }
    DeepCopyPtr& operator=(DeepCopyPtr&&) noexcept = default;
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object.get(); }
    T* get() const { return m_object.get(); }
    explicit operator bool() const { return m_object != nullptr; }

private:
    std::unique_ptr<T> m_object;
};
}  // namespace quorra_detail

class QUORRA_API CQuorra {
public:
    // (value, uncertainty)
    typedef std::tuple<double, double> Pair;
    // (re, im, uncertainty)
    typedef std::tuple<double, double, double> Triple;
    // (fixed-point clip, float clip)
    typedef std::tuple<bool, bool> ClipFlags;
    typedef std::vector<std::pair<std::string, std::string>> PropertyList;

    // Calibration date, laboratory and engineer of one measurement kind (UTF-8).
    struct MeasCalInfo {
        std::string calDate;
        std::string calLab;
        std::string calEng;
    };
    struct LinPoint {
        std::vector<double> coeffs;  // [0 .. degree]
        double sigma;
    };
    struct LinChannel {
        std::vector<double> levels;    // [point]
        std::vector<LinPoint> points;  // [point]
    };
    struct SParaDevice {
        std::int32_t flags;
        double minPower;                            // W
        double maxPower;                            // W
        std::vector<double> freqs;                  // Hz
        std::vector<std::array<Triple, 4>> values;  // [point][SParaType index]
        std::string mnemonic;
    };

    static constexpr std::int32_t maxInfoStringLength = 63;
    static constexpr std::int32_t maxMnemonicLength = 127;
    // Bits of the S-parameter correction flags word.
    static constexpr std::int32_t sParaCorr_activeAfterReset = 1;
    static constexpr std::int32_t sParaCorr_stateLocked = 2;
    static constexpr std::int32_t sParaCorr_deviceLocked = 4;
    static constexpr std::int32_t sParaCorr_useFactoryFlags = static_cast<std::int32_t>(0x80000000u);
    // Bit of an S-parameter device's flags.
    static constexpr std::int32_t sParaDev_writeProtected = 1;
    // Newest version and revision characters of the 2.x buffer format.
    static constexpr char latestQorVersion = '2';
    static constexpr char latestQorRevision = '4';

    // ---- lifecycle ----
    CQuorra();
    CQuorra(const CQuorra& other);
    CQuorra& operator=(const CQuorra& other);
    virtual ~CQuorra();
    // Back to the state of a new set; clip flags and charset are kept.
    void Reinitialize();

    // ---- plain fields ----
    bool GetClipInsteadOfFailForFixedPointConversions() const;
    void SetClipInsteadOfFailForFixedPointConversions(bool clip);
    bool GetClipInsteadOfFailForFloatingPointConversions() const;
    void SetClipInsteadOfFailForFloatingPointConversions(bool clip);
    std::tuple<char, char> GetVersionAndRevision() const;
    // Text interface charset: UTF-8 (true) or ISO-8859-1 (false, default).
    void EnableUtf8Support(bool enable) const;

    std::int32_t GetChannelNumber() const;
    std::int32_t GetIntPolyType() const;
    void SetIntPolyType(std::int32_t type);
    std::int32_t GetIntPolyDegree() const;
    std::int32_t GetLinCalPointNumber() const;
    const MiscNum& GetMiscNum() const;
    void SetMiscNum(const MiscNum& misc);
    const Noise& GetNoise() const;
    void SetNoise(const Noise& noise);
    float GetTempOffset() const;
    void SetTempOffset(float offset);
    bool IsChannelDependentDitherImplemented() const;
    void SetChannelDependentDitherImplemented(bool implemented);
    std::int32_t GetSParaCorrDef() const;
    void SetSParaCorrDef(std::int32_t flags);
    std::int32_t GetSParaDefaultDevice() const;
    void SetSParaDefaultDevice(std::int32_t device);
    const GlobalModelParam& GetGlobalModelParam() const;
    void SetGlobalModelParam(const GlobalModelParam& param);

    // ---- identity strings: stored unchanged, first 63 bytes ----
    const std::string& GetSensorName() const;
    void SetSensorName(const std::string& name);
    const std::string& GetStockNumber() const;
    void SetStockNumber(const std::string& number);
    const std::string& GetAttribute() const;
    void SetAttribute(const std::string& attribute);
    const std::string& GetSerialNumber() const;
    void SetSerialNumber(const std::string& number);
    const std::string& GetSerialNumberInternal() const;
    void SetSerialNumberInternal(const std::string& number);

    // ---- calibration information: converted from and to the interface charset ----
    std::string GetCalDate(const CMeasurement* meas) const;
    void SetCalDate(const CMeasurement* meas, const std::string& date);
    std::string GetCalLab(const CMeasurement* meas) const;
    void SetCalLab(const CMeasurement* meas, const std::string& lab);
    std::string GetCalEng(const CMeasurement* meas) const;
    void SetCalEng(const CMeasurement* meas, const std::string& engineer);
    std::string GetExpiryDate() const;
    void SetExpiryDate(const std::string& date);
    std::string GetCertificateNo() const;
    void SetCertificateNo(const std::string& number);

    // ---- counts ----
    std::int32_t GetAbsoFreqNumber() const;
    std::int32_t GetAbsoLevelNumber() const;
    std::int32_t GetReflFreqNumber() const;
    std::int32_t GetReflLevelNumber() const;
    std::int32_t GetTempFreqNumber() const;
    std::int32_t GetTempTempNumber() const;
    std::int32_t GetTempLevelNumber() const;
    std::int32_t GetZeroDefaultConfigNumber() const;
    std::int32_t GetSParaDeviceNumber() const;
    std::int32_t GetSParaFreqNumber(std::int32_t device) const;

    // ---- resizing setters (coupled table sizes stay consistent) ----
    void SetChannelNumber(std::int32_t channels);
    void SetAbsoCalPointNumber(std::int32_t freqs, std::int32_t levels);
    void SetReflCalPointNumber(std::int32_t freqs, std::int32_t levels);
    void SetTempCalPointNumber(std::int32_t freqs, std::int32_t temps, std::int32_t levels);
    void SetIntPolyDegree(std::int32_t degree);
    void SetLinCalPointNumber(std::int32_t points);
    void SetZeroDefaultConfigNumber(std::int32_t configs);
    void SetSParaDeviceNumber(std::int32_t devices);
    void SetSParaFreqNumber(std::int32_t device, std::int32_t points);

    // ---- absolute table ----
    double GetAbsoFreq(std::int32_t f) const;
    void SetAbsoFreq(std::int32_t f, double freq);
    double GetAbsoLevel(std::int32_t l) const;
    void SetAbsoLevel(std::int32_t l, double level);
    const Pair& GetAbsoCF(std::int32_t f, std::int32_t l, std::int32_t c) const;
    void SetAbsoCF(std::int32_t f, std::int32_t l, std::int32_t c, const Pair& cf);

    // ---- reflection table ----
    double GetReflFreq(std::int32_t f) const;
    void SetReflFreq(std::int32_t f, double freq);
    double GetReflLevel(std::int32_t l) const;
    void SetReflLevel(std::int32_t l, double level);
    const Triple& GetReflCoeff(std::int32_t f, std::int32_t l) const;
    void SetReflCoeff(std::int32_t f, std::int32_t l, const Triple& coeff);

    // ---- temperature table ----
    double GetTempFreq(std::int32_t f) const;
    void SetTempFreq(std::int32_t f, double freq);
    double GetTempTemp(std::int32_t t) const;
    void SetTempTemp(std::int32_t t, double temp);
    double GetTempLevel(std::int32_t l) const;
    void SetTempLevel(std::int32_t l, double level);
    const Pair& GetTempCF(std::int32_t f, std::int32_t t, std::int32_t c, std::int32_t l) const;
    void SetTempCF(std::int32_t f, std::int32_t t, std::int32_t c, std::int32_t l, const Pair& cf);

    // ---- per-channel parameters ----
    const Pair& GetZeroDefault(std::int32_t config, std::int32_t c) const;
    void SetZeroDefault(std::int32_t config, std::int32_t c, const Pair& zero);
    const DiodeParam& GetDiodeParam(std::int32_t c) const;
    void SetDiodeParam(std::int32_t c, const DiodeParam& param);
    const PerChannelModelParam& GetPerChannelModelParam(std::int32_t c) const;
    void SetPerChannelModelParam(std::int32_t c, const PerChannelModelParam& param);
    double GetDitherParam(std::int32_t c) const;
    void SetDitherParam(std::int32_t c, double dither);

    // ---- linearity table ----
    double GetLinLevel(std::int32_t c, std::int32_t p) const;
    void SetLinLevel(std::int32_t c, std::int32_t p, double level);
    double GetLinSigma(std::int32_t c, std::int32_t p) const;
    void SetLinSigma(std::int32_t c, std::int32_t p, double sigma);
    double GetLinCoeff(std::int32_t c, std::int32_t p, std::int32_t k) const;
    void SetLinCoeff(std::int32_t c, std::int32_t p, std::int32_t k, double coeff);

    // ---- S-parameter devices ----
    std::int32_t GetSParaDeviceFlags(std::int32_t d) const;
    void SetSParaDeviceFlags(std::int32_t d, std::int32_t flags);
    double GetSParaMinPower(std::int32_t d) const;
    void SetSParaMinPower(std::int32_t d, double watts);
    double GetSParaMaxPower(std::int32_t d) const;
    void SetSParaMaxPower(std::int32_t d, double watts);
    const std::string& GetSPDMnemonic(std::int32_t d) const;
    void SetSPDMnemonic(std::int32_t d, const std::string& mnemonic);
    double GetSParaFreq(std::int32_t d, std::int32_t p) const;
    void SetSParaFreq(std::int32_t d, std::int32_t p, double freq);
    const Triple& GetSParaValue(std::int32_t d, std::int32_t p, const SParaType* s) const;
    void SetSParaValue(std::int32_t d, std::int32_t p, const SParaType* s, const Triple& value);
    void InsertSParaDeviceBefore(std::int32_t d);
    void DeleteSParaDevice(std::int32_t d);
    void SwapSParaDevices(std::int32_t a, std::int32_t b);
    void InsertSParaFreqBefore(std::int32_t d, std::int32_t p);
    void DeleteSParaFreq(std::int32_t d, std::int32_t p);

    // ---- index search: last entry <= x, -1 when below the first or empty ----
    std::int32_t GetAbsoFreqIndex(double x) const;
    std::int32_t GetAbsoLevelIndex(double x) const;
    std::int32_t GetReflFreqIndex(double x) const;
    std::int32_t GetReflLevelIndex(double x) const;
    std::int32_t GetLinLevelIndex(std::int32_t c, double x) const;
    std::int32_t GetSParaFreqIndex(std::int32_t d, double x) const;

    // ---- user properties below the node "properties"; keys separated by "." ----
    void SetPropertyValue(const std::string& key, const std::string& value);
    std::string GetPropertyValue(const std::string& key) const;
    void DeleteProperties();
    PropertyList GetPropertiesFlattened() const;

    // ---- conversions to and from the sensor's narrow forms ----
    static std::int32_t ConvertToFixedPoint(double x, bool clip);
    static std::uint32_t ConvertToFixedPointU(double x, bool clip);
    static float ConvertToFloat(double x, bool clip);
    static double ConvertFromFixedPoint(std::int32_t n);
    static double ConvertFromFixedPointU(std::uint32_t n);
    static KAtt ConvertToKAtt(const Pair& v, const ClipFlags& clip);
    static UKAtt ConvertToUKAtt(const Pair& v, const ClipFlags& clip);
    static FKAtt ConvertToFKAtt(const Pair& v, bool clip);
    static ComplexFloat ConvertToComplexFloat(const Triple& v, bool clip);
    static ZeroOffset ConvertToZeroOffset(const Pair& v, bool clip);
    static Pair ConvertFromKAtt(const KAtt& v);
    static Pair ConvertFromUKAtt(const UKAtt& v);
    static Pair ConvertFromFKAtt(const FKAtt& v);
    static Triple ConvertFromComplexFloat(const ComplexFloat& v);
    static Pair ConvertFromZeroOffset(const ZeroOffset& v);

    // ---- calibration data buffers ----
    // The string forms write into the string's present bytes and cut it to the
    // length written; the pointer forms return the number of bytes written.
    void FormatBuffer_2_x(std::string& buffer) const;
    void FormatBuffer_3_0(std::string& buffer) const;
    void FormatBuffer_3_1(std::string& buffer) const;
    void FormatBuffer_4_0(std::string& buffer) const;
    std::size_t FormatBuffer_2_x(char* buffer, std::size_t size) const;
    std::size_t FormatBuffer_3_0(char* buffer, std::size_t size) const;
    std::size_t FormatBuffer_3_1(char* buffer, std::size_t size) const;
    std::size_t FormatBuffer_4_0(char* buffer, std::size_t size) const;
    void ParseBuffer_2_x(const std::string& buffer);
    void ParseBuffer_2_x(const char* buffer, std::size_t size);
    void ParseBuffer_3_0(const std::string& buffer);
    void ParseBuffer_3_0(const char* buffer, std::size_t size);
    void ParseBuffer_3_1(const std::string& buffer);
    void ParseBuffer_3_1(const char* buffer, std::size_t size);
    void ParseBuffer_4_x(const std::string& buffer);
    void ParseBuffer_4_x(const char* buffer, std::size_t size);
    static void ValidateBuffer(const std::string& buffer);
    static void ValidateBuffer(const char* buffer, std::size_t size);
    static bool HasArHeader(const std::string& buffer);
    static bool HasArHeader(const char* buffer, std::size_t size);

    // ---- plain-text report ----
    std::string Visualize() const;
    void Write(std::ostream& out) const;

    // ---- S-parameter XML exchange ----
    void ExportSPara(std::ostream& out) const;
    void ImportSPara(std::istream& in);

private:
    // Friends: the codecs, report and exchange classes work on the members.
    friend class CalibDataBufferCommon;
    friend class CalibDataBufferFormatter;
    friend class CalibDataBufferParser;
    friend class CalibDataBufferFormatterV2;
    friend class CalibDataBufferParserV2;
    friend class CalibDataBufferFormatterV3;
    friend class CalibDataBufferFormatterV30;
    friend class CalibDataBufferFormatterV31;
    friend class CalibDataBufferParserV3;
    friend class CalibDataBufferParserV30;
    friend class CalibDataBufferParserV31;
    friend class CalibDataBufferFormatterV4;
    friend class CalibDataBufferParserV4;
    friend class CalibDataPlainTextFormatter;
    friend class SParameterCommon;
    friend class SParameterExporter;
    friend class SParameterImporter;
    friend class CQuorraUtil;
    friend class CQuorraTestPeer;  // white-box tests

    // Throws 109, 110 or 111 on the first axis that is not strictly increasing.
    void CheckMonotonicity() const;

    // Index checks; each throws {105, null}.
    void CheckAbsoFrequencyIndexRange(std::int32_t f) const;
    void CheckAbsoLevelIndexRange(std::int32_t l) const;
    void CheckAbsoIndexRange(std::int32_t f, std::int32_t l) const;
    void CheckAbsoIndexRange(std::int32_t f, std::int32_t l, std::int32_t c) const;
    void CheckReflFrequencyIndexRange(std::int32_t f) const;
    void CheckReflLevelIndexRange(std::int32_t l) const;
    void CheckReflIndexRange(std::int32_t f, std::int32_t l) const;
    void CheckTempFreqIndexRange(std::int32_t f) const;
    void CheckTempTempIndexRange(std::int32_t t) const;
    void CheckTempLevelIndexRange(std::int32_t l) const;
    void CheckTempIndexRange(std::int32_t f, std::int32_t t, std::int32_t c, std::int32_t l) const;
    void CheckChannelRange(std::int32_t c) const;
    void CheckConfigRange(std::int32_t config) const;
    void CheckLinIndexRange(std::int32_t p) const;
    void CheckLinIndexRange(std::int32_t p, std::int32_t k) const;
    void CheckSParaIndexRange(std::int32_t d) const;
    void CheckSParaIndexRange(std::int32_t d, std::int32_t p) const;
    void CheckSParaIndexRange(std::int32_t d, std::int32_t p, const SParaType* s) const;

    MeasCalInfo& CalInfo(const CMeasurement* meas);
    const MeasCalInfo& CalInfo(const CMeasurement* meas) const;
    void RecomputeDiodeParamsValid();

    // Exchanges every member with the other set; copies and Reinitialize are
    // built on it so that they either complete or change nothing. A new
    // member must be added here.
    void Swap(CQuorra& other) noexcept;

    static constexpr float notSet = std::numeric_limits<float>::quiet_NaN();

    bool m_clipInsteadOfFailForFixedPointConversions = false;
    bool m_clipInsteadOfFailForFloatingPointConversions = false;
    std::tuple<char, char> m_versionAndRevision{'x', 'x'};  // (version, revision) of the last parsed buffer
    mutable std::string m_charset{"ISO-8859-1"};            // text interface charset
    std::string m_sensorName;
    std::string m_stockNumber;
    std::string m_attribute;
    std::string m_serialNumber;
    std::string m_serialNumberInternal;
    std::vector<MeasCalInfo> m_calInfo = std::vector<MeasCalInfo>(CMeasurement::numberOfMeas);  // [num()]
    std::string m_expiryDate;                                                                   // UTF-8
    std::string m_certificateNo;                                                                // UTF-8
    std::vector<std::vector<Pair>> m_zeroDefaults;              // [config][channel], FS
    std::vector<DiodeParam> m_diodeParams;                      // [channel]
    bool m_diodeParamsValid = false;                            // no channel's record holds a NaN
    std::vector<PerChannelModelParam> m_perChannelModelParams;  // [channel]
    GlobalModelParam m_globalModelParam{0.0f, 0.0f, 0.0f};
    bool m_modelParamsValid = false;  // the global record holds no NaN
    MiscNum m_miscNum{-1, notSet, notSet, notSet, notSet};
    Noise m_noise{notSet, notSet};
    std::vector<double> m_dither;  // [channel]
    bool m_channelDependentDither = false;
    float m_tempOffset = notSet;  // K
    std::int32_t m_channelNumber = 0;
    std::vector<double> m_absoFreqs;
    std::vector<double> m_absoLevels;
    std::vector<std::vector<std::vector<Pair>>> m_absoCF;  // [freq][level, 1 while none][channel]
    std::vector<double> m_reflFreqs;
    std::vector<double> m_reflLevels;
    std::vector<std::vector<Triple>> m_reflCoeffs;  // [freq][level, 1 while none]
    std::vector<double> m_tempFreqs;
    std::vector<double> m_tempTemps;
    std::vector<double> m_tempLevels;
    std::vector<std::vector<std::vector<std::vector<Pair>>>> m_tempCF;  // [freq][temp][channel][level]
    std::int32_t m_intPolyType = 0;
    std::int32_t m_intPolyDegree = 0;
    std::int32_t m_linCalPointNumber = 0;
    std::vector<LinChannel> m_linChannels;  // [channel]
    std::int32_t m_sParaCorrDef = 0;
    std::int32_t m_sParaDefaultDevice = 0;
    std::vector<SParaDevice> m_sParaDevices;
    // Root with the child "properties", below which the user properties live.
    quorra_detail::DeepCopyPtr<boost::property_tree::ptree> m_properties;
};

// Writes the plain-text report of the set.
QUORRA_API std::ostream& operator<<(std::ostream& out, const CQuorra& set);

#include "quorra/QuorraUtil.h"
