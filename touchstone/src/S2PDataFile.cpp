/*
 * Reads a Touchstone or uncertainty file into a table of doubles and answers queries on it. The
 * constructor loads the text, refuses byte-order marks, runs ParseS2PText and turns every failure
 * into a thrown error record with a code. The accessors then read m_data, whose option line picks
 * the frequency multiplier and the format converter, and their reads of the table go through
 * GetColumnValue, which throws 105 for any row or column outside it.
 */
#include "touchstone/S2PDataFile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <string_view>

#include "S2PGrammar.h"
#include "suite/FileIO.h"

const CFreqUnit CFreqUnit::Unknown{"unknown unit", 0};
const CFreqUnit CFreqUnit::Hz{"Hz", 1};
const CFreqUnit CFreqUnit::kHz{"kHz", 1000};
const CFreqUnit CFreqUnit::MHz{"MHz", 1000000};
const CFreqUnit CFreqUnit::GHz{"GHz", 1000000000};

const CParamType CParamType::SParameter{"S-Parameter"};
const CParamType CParamType::Uncertainty{"Uncertainty"};
const CParamType CParamType::Other{"Other"};

const CDataFormat CDataFormat::MA{"MA (linear magnitude/phase angle in degrees)", &ConvertMA};
const CDataFormat CDataFormat::DB{"DB (magnitude in dB/phase angle in degrees)", &ConvertDB};
const CDataFormat CDataFormat::RI{"RI (linear real/imaginary part)", &ConvertRI};

namespace {

constexpr double radiansPerDegree = 0.017453292519943295;  // pi / 180
constexpr double dbToLnMagnitude = 0.11512925464970229;    // ln(10) / 20

// Frequencies within one part per million of a file point count as that point.
constexpr double frequencyTolerance = 0.000001;
// The asked frequency is scaled by these factors, 1 minus and 1 plus the tolerance, before it is
// compared with the first and last file points.
constexpr double justBelow = 0.999999;
constexpr double justAbove = 1.000001;

constexpr std::int32_t errorFileRead = 1;
constexpr std::int32_t errorMemory = 101;
constexpr std::int32_t errorTableAccess = 105;
constexpr std::int32_t errorParse = 301;
constexpr std::int32_t errorEncoding = 315;
constexpr std::int32_t errorOptionLine = 401;
constexpr std::int32_t errorParamType = 402;

// Polar to rectangular with the uncertainty left 0; e.g. magnitude 2 at 90 degrees gives about (0,
// 2, 0).
std::tuple<double, double, double> FromPolar(double magnitude, double angleDegrees) {
    const double angle = angleDegrees * radiansPerDegree;
    return {magnitude * std::cos(angle), magnitude * std::sin(angle), 0.0};
}

const CParamType* ParamTypeOfKind(char kind) {
    switch (kind) {
    case 'S':
    case 's':
        return &CParamType::SParameter;
    case 'U':
    case 'u':
        return &CParamType::Uncertainty;
    default:
        return &CParamType::Other;
    }
}

// UTF-8, UTF-16 big-endian and little-endian marks; a text shorter than a mark compares unequal,
// so an empty text has none.
bool StartsWithByteOrderMark(std::string_view content) {
    static const char* const marks[] = {"\xEF\xBB\xBF", "\xFE\xFF", "\xFF\xFE"};
    return std::any_of(std::begin(marks), std::end(marks), [&](const char* mark) {
        return content.compare(0, std::char_traits<char>::length(mark), mark) == 0;
    });
}

}  // namespace

std::tuple<double, double, double> ConvertMA(double magnitude, double angleDegrees) {
    return FromPolar(magnitude, angleDegrees);
}

// dB to linear magnitude by exp(dB * ln(10)/20): 20 dB gives exp(2.3026) = 10, -6 dB about 0.501.
std::tuple<double, double, double> ConvertDB(double magnitudeDb, double angleDegrees) {
    return FromPolar(std::exp(magnitudeDb * dbToLnMagnitude), angleDegrees);
}

std::tuple<double, double, double> ConvertRI(double real, double imaginary) { return {real, imaginary, 0.0}; }

void ThrowMorvaneError(std::int32_t code, const char* text) { throw MorvaneDLLError{code, text}; }

bool ReadWholeFile(const char* path, std::string& content) {
    return bool(suite::ReadWholeFile(path, content));
}

CS2PDataFile::CS2PDataFile(char kind, const char* path, const ParseErrorCallback& onParseError,
                           const SyntaxErrorCallback& onSyntaxError)
    : m_expectedType(ParamTypeOfKind(kind)), m_data() {
    bool parsed = false;
    try {
        // A FIFO or a device is refused at once: it could block or never end.
        suite::MappedFile mapped;
        const bool isMapped = bool(mapped.Open(path));
        const std::string_view mappedText(mapped.Data(), mapped.Size());
        if (isMapped && StartsWithByteOrderMark(mappedText)) {
            ThrowMorvaneError(errorEncoding, path);
        }
        // The grammar wants a line end behind the last line. A text that has
        // one parses in place as it would with one more, and most texts do.
        if (isMapped && !mappedText.empty() && mappedText.back() == '\n') {
            // This first pass gets no callbacks, so a syntax error here describes nothing; the
            // copy below parses again with them.
            parsed = ParseS2PText(mappedText, m_data, ParseErrorCallback(), SyntaxErrorCallback());
        }
        if (!parsed) {
            // Without a final line end, or to describe a syntax error, the
            // text is parsed again from a copy that ends with one.
            m_data = s2p_data_t();
            std::string content;
            if (isMapped) {
                // Two bytes of room for the appended line end, so the += below does not
                // reallocate.
                content.reserve(mappedText.size() + 2);
                content.assign(mappedText);
            } else {
                const suite::FileResult read = suite::ReadWholeFile(path, content, 2);
                if (read.failure == suite::FileFailure::outOfMemory) {
                    ThrowMorvaneError(errorMemory, nullptr);
                }
                if (!read) {
                    ThrowMorvaneError(errorFileRead, path);
                }
                if (StartsWithByteOrderMark(content)) {
                    ThrowMorvaneError(errorEncoding, path);
                }
            }
            content += "\r\n";
            parsed = ParseS2PText(content, m_data, onParseError, onSyntaxError);
        }
    } catch (const std::bad_alloc&) {
        // Reported like every other failure, also when it struck inside the parse.
        ThrowMorvaneError(errorMemory, nullptr);
    }
    // option_line_missing turns false as soon as a '#' is read, so 401 means no '#' was reached
    // and a fault after it gives 301.
    if (!parsed) {
        ThrowMorvaneError(m_data.option_line.option_line_missing ? errorOptionLine : errorParse, path);
    }
    // Compared by address: kind 'S' with a file whose option line says U throws 402 after a
    // successful parse.
    if (m_data.option_line.param_type != m_expectedType) {
        ThrowMorvaneError(errorParamType, nullptr);
    }
}

CS2PDataFile::~CS2PDataFile() = default;

unsigned CS2PDataFile::GetRowCount() const { return static_cast<unsigned>(m_data.data_lines.size()); }

// Column 0 is the frequency; a data row holds 9 numbers, or 5 in an uncertainty file.
double CS2PDataFile::GetColumnValue(unsigned row, unsigned column) const {
    if (row >= m_data.data_lines.size() || column >= m_data.data_lines[row].size()) {
        ThrowMorvaneError(errorTableAccess, nullptr);
    }
    return m_data.data_lines[row][column];
}

// Scales the file's unit to Hz: 1.5 in a GHz file gives 1.5e9.
double CS2PDataFile::GetFrequency(unsigned row) const {
    return GetColumnValue(row, 0) * m_data.option_line.frequency_unit->multiplier;
}

std::tuple<double, double, double> CS2PDataFile::GetSParameterAtColumn(unsigned row,
                                                                       unsigned firstColumn) const {
    // firstColumn 0 is what FirstColumnOf gives for a foreign selector; a column past a short row,
    // such as S22 of a 5-number row, gets the same 105 from GetColumnValue.
    if (row >= GetRowCount() || firstColumn == 0) {
        ThrowMorvaneError(errorTableAccess, nullptr);
    }
    return m_data.option_line.data_format->convert(GetColumnValue(row, firstColumn),
                                                   GetColumnValue(row, firstColumn + 1));
}

// Largest |S21|^2 over the rows as a linear power ratio: RI 0.5, 0.5 gives 0.5. With no rows the
// result is -infinity; a NaN gain never wins, since std::max keeps its first argument when the
// comparison is false.
float CS2PDataFile::GetMaxS21PowerGain() const {
    constexpr unsigned s21FirstColumn = 3;
    double largest = -std::numeric_limits<double>::infinity();
    for (unsigned row = 0; row < GetRowCount(); ++row) {
        const auto s21 = GetSParameterAtColumn(row, s21FirstColumn);
        const double gain = std::get<0>(s21) * std::get<0>(s21) + std::get<1>(s21) * std::get<1>(s21);
        largest = std::max(largest, gain);
    }
    return static_cast<float>(largest);
}

void CS2PDataFile::CopyUncertaintyRow(unsigned row, double& u11, double& u12, double& u21,
                                      double& u22) const {
    // The file holds them in Touchstone order u11, u21, u12, u22; the outputs take selector order.
    u11 = GetColumnValue(row, 1);
    u21 = GetColumnValue(row, 2);
    u12 = GetColumnValue(row, 3);
    u22 = GetColumnValue(row, 4);
}

void CS2PDataFile::GetUncertainties(double frequency, double& u11, double& u12, double& u21,
                                    double& u22) const {
    if (m_expectedType != &CParamType::Uncertainty) {
        u11 = u12 = u21 = u22 = 0.0;
        return;
    }
    const unsigned n = GetRowCount();
    if (n == 0) {
        ThrowMorvaneError(errorTableAccess, nullptr);
    }
    // Clamps at the ends: a frequency at or below the first point, within the tolerance, takes the
    // first row, one at or above the last point the last row.
    if (GetFrequency(0) >= frequency * justBelow) {
        CopyUncertaintyRow(0, u11, u12, u21, u22);
        return;
    }
    if (frequency * justAbove >= GetFrequency(n - 1)) {
        CopyUncertaintyRow(n - 1, u11, u12, u21, u22);
        return;
    }
    if (n == 1) {
        ThrowMorvaneError(errorTableAccess, nullptr);  // only reachable for a negative frequency
    }
    unsigned below = 0;
    // Finds the last row not above the frequency, stopping at n - 2 so that below + 1 stays a row;
    // with two rows below stays 0. E.g. rows at 1, 2, 3 GHz and 2.5 GHz: j = 1 gives below = 1 = n
    // - 2 and the loop stops.
    for (unsigned j = 1; n > 2 && GetFrequency(j) <= frequency * justAbove; ++j) {
        below = j;
        if (below == n - 2) {
            break;
        }
    }
    // Within one part per million of the lower row that row is taken as is; 2.5 GHz against 2 GHz
    // differs by 0.25 and goes on to the neighbours.
    if (std::fabs(frequency / GetFrequency(below) - 1.0) <= frequencyTolerance) {
        CopyUncertaintyRow(below, u11, u12, u21, u22);
        return;
    }
    double lower[4];
    double upper[4];
    CopyUncertaintyRow(below, lower[0], lower[1], lower[2], lower[3]);
    CopyUncertaintyRow(below + 1, upper[0], upper[1], upper[2], upper[3]);
    double* results[4] = {&u11, &u12, &u21, &u22};
    for (int k = 0; k < 4; ++k) {
        // The more conservative neighbour; NaN on either side keeps the lower row's value.
        const bool comparable = !std::isnan(lower[k]) && !std::isnan(upper[k]);
        *results[k] = comparable ? std::max(lower[k], upper[k]) : lower[k];
    }
}
