#pragma once
// The settings of the measurement display (frequency, offset, averaging,
// unit, resolution, reference) and the conversion of a raw reading in watts
// into the text the display shows: unit, rounding to the resolution,
// engineering prefix, decimals with hysteresis and a fixed column for the
// decimal point. Also the labels of the analog bar's scale.
#include <string>

#include "CArchive.h"

class CZulMeasState {
public:
    enum Unit { kWatt = 0, kDbm = 1, kDb = 2, kPercent = 3 };
    static constexpr const char* kSection = "MeasState";
    static constexpr int kUnsetExponent = -20;
    static constexpr int kUnsetDigits = -10;
    // The micro prefix as the display fields' OEM character set codes it.
    static constexpr char kMicroOem = static_cast<char>(0xE6);
    // The micro sign in the UTF-8 texts the windows draw.
    static constexpr const char* kMicroText = "\xC2\xB5";

    CZulMeasState() = default;
    virtual ~CZulMeasState() = default;

    // Section "MeasState" of the settings store.
    void Serialize(CArchive& ar);

    // The magnitude of the reading in the current unit; sets the sign.
    double ConvertValue(double raw);
    // The reading as fixed-column text; true when the watt prefix changed.
    // A reading whose text shows zero takes the sign '+'.
    bool FormatValue(std::string& text, double raw);
    char GetSignChar() const { return m_positive ? '+' : '-'; }
    // "mW", " W", "dBm", "dB", "%": the unit as the display draws it.
    void GetUnitText(std::string& text) const;
    char GetPrefixChar(int exponent) const;
    char GetPrefixChar() const { return GetPrefixChar(m_exponent); }
    // Engineering text of a scale end: sign, number, blank, prefix.
    void FormatScaleLabel(std::string& text, double value, int decimals) const;
    // 0 takes the last formatted reading as the reference.
    void SetReference(double value);
    static const char* OnOffText(bool on) { return on ? "on" : "off"; }

    // The text with `decimals` decimals whose point stands after six characters.
    static std::string FixedColumn(double value, int decimals);
    // Watt rounding step of a resolution index 0..4.
    static double RoundingStep(int resolution);

    bool GetAutoAverage() const { return m_autoAverage; }
    void SetAutoAverage(bool on) { m_autoAverage = on; }
    bool GetOffsetCorrOn() const { return m_offsetCorrOn; }
    void SetOffsetCorrOn(bool on) { m_offsetCorrOn = on; }
    int GetAverageCount() const { return m_averageCount; }
    void SetAverageCount(int count) { m_averageCount = count; }
    double GetFrequency() const { return m_frequency; }
    void SetFrequency(double hz) { m_frequency = hz; }
    double GetIntegrationTime() const { return m_integrationTime; }
    void SetIntegrationTime(double seconds) { m_integrationTime = seconds; }
    double GetOffset() const { return m_offset; }
    void SetOffset(double db) { m_offset = db; }
    double GetRefVal() const { return m_refVal; }
    double GetMinPower() const { return m_minPower; }
    void SetMinPower(double watts) { m_minPower = watts; }
    double GetMaxPower() const { return m_maxPower; }
    void SetMaxPower(double watts) { m_maxPower = watts; }
    int GetUnit() const { return m_unit; }
    void SetUnit(int unit);
    int GetResolution() const { return m_resolution; }
    void SetResolution(int resolution);
    int GetExponent() const { return m_exponent; }
    int GetDigits() const { return m_digits; }
    double GetLastValue() const { return m_lastValue; }
    bool IsPositive() const { return m_positive; }

private:
    void KeepZeroPositive(const std::string& text);
    bool m_autoAverage = true;
    bool m_offsetCorrOn = true;
    int m_averageCount = 16;
    double m_frequency = 50000000.0;
    double m_integrationTime = 0.02;
    double m_offset = 0.0;
    double m_refVal = 1.0;
    double m_minPower = 1e-12;
    double m_maxPower = 10.0;
    int m_digits = kUnsetDigits;
    bool m_positive = true;
    int m_previousExponent = -1;
    int m_exponent = kUnsetExponent;
    int m_resolution = 4;
    int m_unit = kWatt;
    double m_lastValue = 0.0;
};
