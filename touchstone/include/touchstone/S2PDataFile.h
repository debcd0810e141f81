#pragma once
// Reader of Touchstone two-port files (.s2p) and of the editor's uncertainty
// files, with the accessors and format converters the imports use. Shared by
// the S-parameter editor and the console's S-parameter update; no GUI here.

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "MorvaneDLLError.h"

// Frequency unit of an option line; `multiplier` converts the file's unit to Hz.
struct CFreqUnit {
    const char* name;
    unsigned multiplier;

    static const CFreqUnit Unknown;
    static const CFreqUnit Hz;
    static const CFreqUnit kHz;
    static const CFreqUnit MHz;
    static const CFreqUnit GHz;
};

// Kind of data a file holds. Entries are compared by address.
struct CParamType {
    const char* name;

    static const CParamType SParameter;
    static const CParamType Uncertainty;
    static const CParamType Other;
};

// Number pair format of the data lines, with its converter to
// (real part, imaginary part, uncertainty); the uncertainty is always 0.
struct CDataFormat {
    using Converter = std::tuple<double, double, double> (*)(double first, double second);

    const char* description;
    Converter convert;

    static const CDataFormat MA;
    static const CDataFormat DB;
    static const CDataFormat RI;
};

std::tuple<double, double, double> ConvertMA(double magnitude, double angleDegrees);
std::tuple<double, double, double> ConvertDB(double magnitudeDb, double angleDegrees);
std::tuple<double, double, double> ConvertRI(double real, double imaginary);

// Settings of the option line; the initial values are the Touchstone defaults.
struct s2p_option_line_t {
    bool option_line_missing = true;  // false as soon as the '#' is read
    const CFreqUnit* frequency_unit = &CFreqUnit::GHz;
    const CParamType* param_type = &CParamType::SParameter;
    const CDataFormat* data_format = &CDataFormat::MA;
    double impedance = 50.0;
};

struct s2p_data_t {
    s2p_option_line_t option_line;
    std::vector<std::vector<double>> data_lines;  // numbers as read, one row per data line
};

// Where and why the grammar refused a text: the line (from 1; one past the
// last line when the text ends too soon) and what is wrong there, e.g.
// "the number 1e400 is out of range".
struct S2PSyntaxError {
    unsigned line;
    std::string reason;
};

// Throws the suite's error record by value.
[[noreturn]] void ThrowMorvaneError(std::int32_t code, const char* text);

// Reads a whole regular file byte for byte; false when it cannot be opened or
// read, or is no regular file (a FIFO or a device is refused without waiting).
bool ReadWholeFile(const char* path, std::string& content);

class CS2PDataFile {
public:
    using ParseErrorCallback = std::function<void(const std::string&)>;
    using SyntaxErrorCallback = std::function<void(const S2PSyntaxError&)>;

    // kind 'S'/'s': S-parameter file, 'U'/'u': uncertainty file, else "Other".
    // Throws MorvaneDLLError: 1 (unreadable, text = path), 101 (out of memory),
    // 315 (byte-order mark, path), 401 (option line missing or corrupt, path),
    // 301 (other syntax error, path), 402 (other parameter type than asked for).
    // A syntax error is also described to onParseError (may be empty) and,
    // by its line and reason, to onSyntaxError (may be empty).
    CS2PDataFile(char kind, const char* path, const ParseErrorCallback& onParseError,
                 const SyntaxErrorCallback& onSyntaxError = {});
    virtual ~CS2PDataFile();

    unsigned GetRowCount() const;
    double GetColumnValue(unsigned row, unsigned column) const;
    double GetFrequency(unsigned row) const;  // in Hz

    // One S-parameter of a row through the file's format converter. The
    // selector is one of the program's S-parameter selector objects
    // (S11, S12, S21, S22, compared by address); any other gives error 105.
    template <class Selector>
    std::tuple<double, double, double> GetSParameter(unsigned row, const Selector* which) const {
        return GetSParameterAtColumn(row, FirstColumnOf(which));
    }

    float GetMaxS21PowerGain() const;

    // Uncertainties at `frequency` (Hz) in selector order S11, S12, S21, S22;
    // all zero unless this is an uncertainty file.
    void GetUncertainties(double frequency, double& u11, double& u12, double& u21, double& u22) const;

    const CParamType* m_expectedType;
    s2p_data_t m_data;

private:
    // Touchstone column order: S11 1-2, S21 3-4, S12 5-6, S22 7-8.
    template <class Selector>
    static unsigned FirstColumnOf(const Selector* which) {
        if (which == &Selector::S11) return 1;
        if (which == &Selector::S21) return 3;
        if (which == &Selector::S12) return 5;
        if (which == &Selector::S22) return 7;
        return 0;  // not an S-parameter selector
    }
    std::tuple<double, double, double> GetSParameterAtColumn(unsigned row, unsigned firstColumn) const;
    void CopyUncertaintyRow(unsigned row, double& u11, double& u12, double& u21, double& u22) const;
};
