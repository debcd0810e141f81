#pragma once
// The plain-text report of a whole data set: identity, calibration
// information, every scalar part that is present, the user properties as XML
// and every table. Lines end with CR LF; texts are printed in the set's
// interface charset.

#include <iosfwd>
#include <string>

#include <boost/property_tree/ptree.hpp>

#include "quorra/Quorra.h"

class CalibDataPlainTextFormatter {
public:
    explicit CalibDataPlainTextFormatter(const CQuorra& set);
    CalibDataPlainTextFormatter(const CalibDataPlainTextFormatter&) = delete;
    CalibDataPlainTextFormatter& operator=(const CalibDataPlainTextFormatter&) = delete;
    virtual ~CalibDataPlainTextFormatter();

    // Writes the whole report. The numbers do not depend on the stream's
    // flags or locale: the report is composed in the classic locale first.
    void Write(std::ostream& out) const;

private:
    void WriteWarnings(std::ostream& out) const;
    void WriteSourceVersion(std::ostream& out) const;
    void WriteIdentity(std::ostream& out) const;
    void WriteCalibrationInfo(std::ostream& out) const;
    void WriteZeroDefaults(std::ostream& out) const;
    void WriteDiodeParameters(std::ostream& out) const;
    void WriteModelParameters(std::ostream& out) const;
    void WriteMiscNumbers(std::ostream& out) const;
    void WriteNoise(std::ostream& out) const;
    void WriteChannelDither(std::ostream& out) const;
    void WriteTemperatureOffset(std::ostream& out) const;
    void WriteProperties(std::ostream& out) const;
    void WriteAbsoluteTable(std::ostream& out) const;
    void WriteReflectionTable(std::ostream& out) const;
    void WriteTemperatureTable(std::ostream& out) const;
    void WriteLinearityTable(std::ostream& out) const;
    void WriteSParaSummary(std::ostream& out) const;
    void WriteSParaDevices(std::ostream& out) const;

    // A label followed by the text in double quotes and a line end.
    void WriteQuoted(std::ostream& out, const char* label, const std::string& text) const;
    // From the set's UTF-8 to its interface charset.
    std::string Text(const std::string& utf8) const;
    // Identity strings and mnemonics are stored as the caller gave them:
    // UTF-8 is converted like every other text, while other bytes (a name
    // set in ISO-8859-1) are printed as stored instead of losing characters.
    std::string StoredText(const std::string& stored) const;
    bool HasChannels() const;

    const CQuorra& m_set;
    // The child "properties" of the set's property tree; null when absent.
    const boost::property_tree::ptree* m_properties;
};
