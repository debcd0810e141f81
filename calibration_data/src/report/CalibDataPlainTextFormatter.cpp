/*
 * Renders a CQuorra calibration data set as a plain-text report with CR LF line ends. Write calls
 * the section writers in a fixed order into a classic-locale string stream and copies the finished
 * text to the caller's stream only at the end, so a throw partway through leaves that stream
 * untouched. Most sections print nothing when their data is empty, NaN, flagged invalid or the set
 * has no channels; the S-parameter summary is always written. Table numbers go through
 * boost::format in the classic locale, and text fields are converted from UTF-8 to the set's
 * charset.
 */
#include "report/CalibDataPlainTextFormatter.h"

#include <cmath>
#include <locale>
#include <ostream>
#include <sstream>

#include <boost/algorithm/string/replace.hpp>
#include <boost/format.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "model/Charset.h"

namespace {

// Every report line ends in CR LF, including the XML lines rewritten in WriteProperties.
const char* const eol = "\r\n";

// Number formats of the report (printf rules, classic locale).
const char* const frequencyStart = "%.5e Hz, ";
const char* const frequencyLevelStart = "{%.5e Hz, %10.3e W}, ";
const char* const frequencyTemperatureLevelStart = "{%.5e Hz, %7.3f K, %8.6f FS}, ";
const char* const linearityLevelStart = "%10.8f FS, ";
const char* const linearityCoefficient = "% 11.8f";
const char* const linearitySigma = "%6.4f";
const char* const calibrationFactor = "{%8.6f, %6.4f}";
// The space flag reserves a sign column, so positive and negative real and imaginary parts stay
// aligned.
const char* const complexCoefficient = "{% 12.4e, % 12.4e, %6.4f}";

// Feeds each value to the formatter in argument order through the initializer-list pack expansion.
// boost::format throws when the number of values does not match the format's directives.
template <typename... Values>
std::string Formatted(const char* format, Values... values) {
    // The classic locale keeps '.' as the decimal point whatever the global locale is.
    boost::format formatter(format, std::locale::classic());
    (void)std::initializer_list<int>{((formatter % values), 0)...};
    return formatter.str();
}

std::string Factor(const CQuorra::Pair& factor) {
    return Formatted(calibrationFactor, std::get<0>(factor), std::get<1>(factor));
}

std::string Coefficient(const CQuorra::Triple& coefficient) {
    return Formatted(complexCoefficient, std::get<0>(coefficient), std::get<1>(coefficient),
                     std::get<2>(coefficient));
}

// "32-bit word as 8 lower-case hexadecimal digits and H".
std::string HexWord(std::int32_t word) { return Formatted("%08x", static_cast<std::uint32_t>(word)) + "H"; }

// The title, underlined with as many dashes, after an empty line unless it
// opens the report body.
void Heading(std::ostream& out, const std::string& title, bool emptyLineBefore = true) {
    // Example: title "Properties" yields an empty line, then "Properties", then ten dashes. The
    // dash count is the title's byte size.
    if (emptyLineBefore) {
        out << eol;
    }
    out << title << eol << std::string(title.size(), '-') << eol;
}

// Items separated by ", ".
template <typename Items, typename Print>
void WriteList(std::ostream& out, const Items& items, Print print) {
    // The separator is empty before the first item, so the output has no leading or trailing ", ",
    // and an empty range writes nothing.
    const char* separator = "";
    for (const auto& item : items) {
        out << separator << print(item);
        separator = ", ";
    }
}

// One line per frequency and level, or per frequency while there are no
// levels, opened by the frequency (and the level) and filled by printEntry.
template <typename Row, typename PrintEntry>
void WriteFrequencyLevelLines(std::ostream& out, const std::vector<double>& freqs,
                              const std::vector<double>& levels, const std::vector<Row>& rows,
                              PrintEntry printEntry) {
    // Stops at the shorter of freqs and rows. The entries per line come from rows[f], and
    // levels[l] is read for each of them whenever levels is non-empty, so rows[f] must not be
    // longer than levels. Example: two frequencies, no levels and one entry per row give two lines
    // opened by "1.00000e+09 Hz, ".
    for (std::size_t f = 0; f < freqs.size() && f < rows.size(); ++f) {
        for (std::size_t l = 0; l < rows[f].size(); ++l) {
            out << (levels.empty() ? Formatted(frequencyStart, freqs[f])
                                   : Formatted(frequencyLevelStart, freqs[f], levels[l]));
            printEntry(out, rows[f][l]);
            out << eol;
        }
    }
}

// NaN marks a float field as not set.
bool IsSet(float value) { return !std::isnan(value); }

}  // namespace

// Keeps a pointer to the "properties" child of the set's tree, or null when there is none. The
// set's m_properties must not be null, and the set must outlive the formatter.
CalibDataPlainTextFormatter::CalibDataPlainTextFormatter(const CQuorra& set)
    : m_set(set), m_properties(nullptr) {
    const auto found = set.m_properties->find("properties");
    if (found != set.m_properties->not_found()) {
        m_properties = &found->second;
    }
}

CalibDataPlainTextFormatter::~CalibDataPlainTextFormatter() = default;

void CalibDataPlainTextFormatter::Write(std::ostream& out) const {
    std::ostringstream report;
    // Stream-inserted doubles and sizes use the classic locale as well, so they carry no digit
    // grouping and always use '.'.
    report.imbue(std::locale::classic());
    WriteWarnings(report);
    WriteSourceVersion(report);
    WriteIdentity(report);
    WriteCalibrationInfo(report);
    WriteZeroDefaults(report);
    WriteDiodeParameters(report);
    WriteModelParameters(report);
    WriteMiscNumbers(report);
    WriteNoise(report);
    WriteChannelDither(report);
    WriteTemperatureOffset(report);
    WriteProperties(report);
    WriteAbsoluteTable(report);
    WriteReflectionTable(report);
    WriteTemperatureTable(report);
    WriteLinearityTable(report);
    WriteSParaSummary(report);
    WriteSParaDevices(report);
    out << report.str();
}

void CalibDataPlainTextFormatter::WriteWarnings(std::ostream& out) const {
    // Debug warnings come first, each followed by an empty line.
    if (m_set.m_clipInsteadOfFailForFixedPointConversions) {
        out << "Warning: Debug flag m_clipInsteadOfFailForFixedPointConversions is set!" << eol << eol;
    }
    if (m_set.m_clipInsteadOfFailForFloatingPointConversions) {
        out << "Warning: Debug flag m_clipInsteadOfFailForFloatingPointConversions is set!" << eol << eol;
    }
}

void CalibDataPlainTextFormatter::WriteSourceVersion(std::ostream& out) const {
    // A version character of 'x' suppresses the line.
    const char version = std::get<0>(m_set.m_versionAndRevision);
    if (version != 'x') {
        out << "Source Calibration Data Set Version: " << version << '.'
            << std::get<1>(m_set.m_versionAndRevision) << eol << eol;
    }
}

void CalibDataPlainTextFormatter::WriteIdentity(std::ostream& out) const {
    // The warnings and version lines already end with an empty line, so the heading needs none of
    // its own.
    Heading(out, "Sensor Identification", false);
    WriteQuoted(out, "Sensor Name:        ", StoredText(m_set.m_sensorName));
    WriteQuoted(out, "Stock Number:       ", StoredText(m_set.m_stockNumber));
    // Name, stock number and serial number are always printed, even when empty; the attribute and
    // internal serial lines appear only when non-empty.
    if (!m_set.m_attribute.empty()) {
        WriteQuoted(out, "Attr./Int. Stock #: ", StoredText(m_set.m_attribute));
    }
    WriteQuoted(out, "Serial Number:      ", StoredText(m_set.m_serialNumber));
    if (!m_set.m_serialNumberInternal.empty()) {
        WriteQuoted(out, "Internal Serial #:  ", StoredText(m_set.m_serialNumberInternal));
    }
}

void CalibDataPlainTextFormatter::WriteCalibrationInfo(std::ostream& out) const {
    Heading(out, "Calibration Info");
    // Each visited measurement prints its procedure name and three quoted fields. The loop stops
    // at the first entry whose hasNext() is false, and that entry gets no block.
    for (const CMeasurement* meas = CMeasurement::first; meas->hasNext(); meas = meas->next()) {
        const CQuorra::MeasCalInfo& info = m_set.CalInfo(meas);
        out << "[Calibration procedure: " << meas->txt() << "]" << eol;
        WriteQuoted(out, "Calibration Date: ", Text(info.calDate));
        WriteQuoted(out, "Calibration Lab.: ", Text(info.calLab));
        WriteQuoted(out, "Calibration Eng.: ", Text(info.calEng));
    }
    // Both lines print when either value is non-empty; the empty one shows as "".
    if (!m_set.m_expiryDate.empty() || !m_set.m_certificateNo.empty()) {
        out << eol;
        WriteQuoted(out, "Expiry Date:     ", Text(m_set.m_expiryDate));
        WriteQuoted(out, "Certificate No.: ", Text(m_set.m_certificateNo));
    }
}

void CalibDataPlainTextFormatter::WriteZeroDefaults(std::ostream& out) const {
    // Skipped when there are no configurations or no channels.
    if (m_set.m_zeroDefaults.empty() || !HasChannels()) {
        return;
    }
    Heading(out, "Zero Defaults");
    out << "Number of Zero Default Configurations: " << m_set.m_zeroDefaults.size() << eol;
    for (std::size_t config = 0; config < m_set.m_zeroDefaults.size(); ++config) {
        out << eol << "[Configuration " << config << "]" << eol;
        // Each channel of the configuration gets one line: both values in FS, each followed by its
        // ConvertToFixedPoint result.
        for (const CQuorra::Pair& zero : m_set.m_zeroDefaults[config]) {
            const double first = std::get<0>(zero);
            const double second = std::get<1>(zero);
            out << first << " FS (" << CQuorra::ConvertToFixedPoint(first, true) << "), " << second << " FS ("
                << CQuorra::ConvertToFixedPoint(second, true) << ")" << eol;
        }
    }
}

void CalibDataPlainTextFormatter::WriteDiodeParameters(std::ostream& out) const {
    // The whole section depends on the single validity flag. The capacitance c_j is multiplied by
    // 1e12 to print in pF.
    if (!m_set.m_diodeParamsValid || !HasChannels()) {
        return;
    }
    Heading(out, "Diode Parameters (r_null, r_ser, n_ref, a_therm, b_therm, c_therm, d_therm, c_j)");
    for (const DiodeParam& d : m_set.m_diodeParams) {
        out << d.r_null_ref << " Ohm, " << d.r_ser_ref << " Ohm, " << d.n_ref << ", " << d.a_therm << ", "
            << d.tc_r_null << ", " << d.c_therm << ", " << d.d_therm << ", " << d.c_j * 1e12 << " pF" << eol;
    }
}

void CalibDataPlainTextFormatter::WriteModelParameters(std::ostream& out) const {
    // The global parameters are printed only together with the per-channel section.
    if (!m_set.m_modelParamsValid || !HasChannels()) {
        return;
    }
    Heading(out, "Per-channel Model Parameters (c_a, c_b, c_c, r_a, r_b)");
    for (const PerChannelModelParam& m : m_set.m_perChannelModelParams) {
        out << m.c_a * 1e12 << " pF, " << m.c_b * 1e12 << " pF, " << m.c_c * 1e12 << " pF, " << m.r_a
            << " Ohm, " << m.r_b << " Ohm" << eol;
    }
    const GlobalModelParam& g = m_set.m_globalModelParam;
    Heading(out, "Global Model Parameters");
    out << "Coupling Capacitance: " << g.c_k * 1e12 << " pF" << eol;
    out << "a_lin:                " << g.a_lin << eol;
    out << "b_lin:                " << g.b_lin << eol;
}

void CalibDataPlainTextFormatter::WriteMiscNumbers(std::ostream& out) const {
    const MiscNum& misc = m_set.m_miscNum;
    // Skipped when any of the four float fields is NaN; ditherSlope is not tested. Dither is
    // printed raw and through ConvertFromFixedPoint.
    if (!IsSet(misc.refTemperature) || !IsSet(misc.refFrequency) || !IsSet(misc.lowerPowerLimit) ||
        !IsSet(misc.upperPowerLimit) || !HasChannels()) {
        return;
    }
    Heading(out, "Miscellaneous Numerical Content");
    out << "Dither Slope:          " << misc.ditherSlope << " ("
        << CQuorra::ConvertFromFixedPoint(misc.ditherSlope) << ")" << eol;
    out << "Reference Temperature: " << misc.refTemperature << " K" << eol;
    out << "Reference Frequency:   " << misc.refFrequency << " Hz" << eol;
    out << "Lower Power Limit:     " << misc.lowerPowerLimit << " W" << eol;
    out << "Upper Power Limit:     " << misc.upperPowerLimit << " W" << eol;
}

void CalibDataPlainTextFormatter::WriteNoise(std::ostream& out) const {
    const Noise& noise = m_set.m_noise;
    if (!IsSet(noise.voltage) || !IsSet(noise.cornerFrequency) || !HasChannels()) {
        return;
    }
    Heading(out, "Noise Parameters");
    out << "Noise Voltage:              " << noise.voltage << " V" << eol;
    out << "1/f Noise Corner Frequency: " << noise.cornerFrequency << " Hz" << eol;
}

void CalibDataPlainTextFormatter::WriteChannelDither(std::ostream& out) const {
    // Printed only when channel-dependent dither is flagged; each value is followed by its
    // fixed-point form.
    if (!m_set.m_channelDependentDither || !HasChannels()) {
        return;
    }
    Heading(out, "Channel-dependent Dither Slopes");
    for (double dither : m_set.m_dither) {
        out << dither << " (" << CQuorra::ConvertToFixedPoint(dither, true) << ")" << eol;
    }
}

void CalibDataPlainTextFormatter::WriteTemperatureOffset(std::ostream& out) const {
    // Unlike most sections, this one does not require any channels.
    if (!IsSet(m_set.m_tempOffset)) {
        return;
    }
    Heading(out, "Temperature Offset");
    out << m_set.m_tempOffset << " K" << eol;
}

void CalibDataPlainTextFormatter::WriteProperties(std::ostream& out) const {
    // The check looks only at the "properties" child, but write_xml below writes the set's whole
    // tree. It uses one tab per level and declares the set's charset as the XML encoding.
    if (m_properties == nullptr || m_properties->empty()) {
        return;
    }
    Heading(out, "Properties");
    std::ostringstream xml;
    boost::property_tree::write_xml(
        xml, *m_set.m_properties,
        boost::property_tree::xml_writer_make_settings<std::string>('\t', 1, m_set.m_charset));
    std::string text = xml.str();
    // write_xml ends lines with '\n'; they are replaced so the XML matches the report's CR LF
    // lines before the text is converted from UTF-8.
    boost::algorithm::replace_all(text, "\n", eol);
    out << Text(text);
}

void CalibDataPlainTextFormatter::WriteAbsoluteTable(std::ostream& out) const {
    // The absolute table needs channels because each entry lists one factor per channel; the
    // reflection table below has no such requirement.
    if (!HasChannels() || m_set.m_absoFreqs.empty() || m_set.m_absoCF.empty()) {
        return;
    }
    Heading(out, "Absolute Calibration Data");
    WriteFrequencyLevelLines(out, m_set.m_absoFreqs, m_set.m_absoLevels, m_set.m_absoCF,
                             [](std::ostream& line, const std::vector<CQuorra::Pair>& factors) {
                                 WriteList(line, factors, Factor);
                             });
}

void CalibDataPlainTextFormatter::WriteReflectionTable(std::ostream& out) const {
    if (m_set.m_reflFreqs.empty() || m_set.m_reflCoeffs.empty()) {
        return;
    }
    Heading(out, "Reflection Coefficient");
    WriteFrequencyLevelLines(
        out, m_set.m_reflFreqs, m_set.m_reflLevels, m_set.m_reflCoeffs,
        [](std::ostream& line, const CQuorra::Triple& coefficient) { line << Coefficient(coefficient); });
}

void CalibDataPlainTextFormatter::WriteTemperatureTable(std::ostream& out) const {
    // All four lists must be non-empty. m_tempCF[f][t] is indexed over the full frequency and
    // temperature counts, so m_tempCF must have at least those dimensions.
    if (m_set.m_tempFreqs.empty() || m_set.m_tempTemps.empty() || m_set.m_tempLevels.empty() ||
        m_set.m_tempCF.empty()) {
        return;
    }
    Heading(out, "Temperature Calibration");
    for (std::size_t f = 0; f < m_set.m_tempFreqs.size(); ++f) {
        for (std::size_t t = 0; t < m_set.m_tempTemps.size(); ++t) {
            const auto& channels = m_set.m_tempCF[f][t];
            for (std::size_t l = 0; l < m_set.m_tempLevels.size(); ++l) {
                out << Formatted(frequencyTemperatureLevelStart, m_set.m_tempFreqs[f], m_set.m_tempTemps[t],
                                 m_set.m_tempLevels[l]);
                // channels holds one level vector per channel; the lambda picks level l from each.
                // Example: two channels give "{f, T, L}, {a, b}, {c, d}".
                WriteList(out, channels,
                          [l](const std::vector<CQuorra::Pair>& levels) { return Factor(levels[l]); });
                out << eol;
            }
        }
    }
}

void CalibDataPlainTextFormatter::WriteLinearityTable(std::ostream& out) const {
    // Each channel prints the common part of its points and levels, whatever m_linCalPointNumber
    // says.
    if (m_set.m_linCalPointNumber <= 0 || m_set.m_linChannels.empty()) {
        return;
    }
    Heading(out, "Linearization");
    out << "Interpolation Polynomial Type:   " << m_set.m_intPolyType << eol;
    out << "Interpolation Polynomial Degree: " << m_set.m_intPolyDegree << eol;
    Heading(out, "Linearity Calibration Data");
    for (std::size_t c = 0; c < m_set.m_linChannels.size(); ++c) {
        const CQuorra::LinChannel& channel = m_set.m_linChannels[c];
        out << eol << "[Channel " << c << "]" << eol;
        for (std::size_t p = 0; p < channel.points.size() && p < channel.levels.size(); ++p) {
            const CQuorra::LinPoint& point = channel.points[p];
            out << Formatted(linearityLevelStart, channel.levels[p]) << "{";
            WriteList(out, point.coeffs, [](double coeff) { return Formatted(linearityCoefficient, coeff); });
            out << "}, " << Formatted(linearitySigma, point.sigma) << eol;
        }
    }
}

void CalibDataPlainTextFormatter::WriteSParaSummary(std::ostream& out) const {
    // Always written, so every report has this section even when there are no devices.
    Heading(out, "S-Parameter Devices");
    // A negative word prints as its unsigned bit pattern. Example: -1 becomes "ffffffffH".
    out << "S-Par. Correction Default: " << HexWord(m_set.m_sParaCorrDef) << eol;
    out << "Number of S-Par. Devices:  " << m_set.m_sParaDevices.size() << eol;
    out << "Default S-Par. Device:     " << m_set.m_sParaDefaultDevice << eol;
}

void CalibDataPlainTextFormatter::WriteSParaDevices(std::ostream& out) const {
    if (m_set.m_sParaDevices.empty()) {
        return;
    }
    Heading(out, "S-Parameter Calibration Data (Frequency, S11, S12, S21, S22)");
    for (std::size_t i = 0; i < m_set.m_sParaDevices.size(); ++i) {
        const CQuorra::SParaDevice& device = m_set.m_sParaDevices[i];
        out << eol << "[Device " << i << ": \"" << StoredText(device.mnemonic) << "\"]" << eol;
        out << "Device Flags:      " << HexWord(device.flags) << eol;
        out << "Lower Power Limit: " << device.minPower << " W" << eol;
        out << "Upper Power Limit: " << device.maxPower << " W" << eol << eol;
        // Only the common part of freqs and values is printed.
        for (std::size_t p = 0; p < device.freqs.size() && p < device.values.size(); ++p) {
            out << Formatted(frequencyStart, device.freqs[p]);
            const char* separator = "";
            // Columns follow the SParaType chain, and idx() selects the value within values[p].
            // The loop stops at the first entry whose hasNext() is false.
            for (const SParaType* s = SParaType::first; s->hasNext(); s = s->next) {
                out << separator << Coefficient(device.values[p][static_cast<std::size_t>(s->idx())]);
                separator = ", ";
            }
            out << eol;
        }
    }
}

void CalibDataPlainTextFormatter::WriteQuoted(std::ostream& out, const char* label,
                                              const std::string& text) const {
    // The text is written between quotes without escaping, so any quotes inside it appear as they
    // are.
    out << label << '"' << text << '"' << eol;
}

std::string CalibDataPlainTextFormatter::Text(const std::string& utf8) const {
    return quorra_charset::FromUtf8(utf8, m_set.m_charset);
}

std::string CalibDataPlainTextFormatter::StoredText(const std::string& stored) const {
    // Text that comes out of a UTF-8-to-UTF-8 conversion unchanged is taken as UTF-8 and converted
    // to the set's charset; anything else is printed with its stored bytes.
    const bool isUtf8 = quorra_charset::FromUtf8(stored, quorra_charset::utf8) == stored;
    return isUtf8 ? Text(stored) : stored;
}

// A zero or negative channel count suppresses every channel-dependent section.
bool CalibDataPlainTextFormatter::HasChannels() const { return m_set.m_channelNumber > 0; }
