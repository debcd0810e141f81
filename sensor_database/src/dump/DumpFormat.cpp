/*
 * Low-level writers for the dump: space indentation, quoted keys, quoted strings and numbers with
 * optional marker texts for NaN and the infinities. RecordBlock writes an opening brace line when
 * constructed, puts a comma before every field but the first, and closes the brace on End.
 */
#include "dump/DumpFormat.h"

#include <cmath>
#include <sstream>

namespace vellix {
namespace dump {

// Formatting in a fresh stream keeps the caller's flags and precision out of the result, so the
// default six significant digits apply.
std::string DefaultFormatted(double value) {
    std::ostringstream fresh;
    fresh << value;
    return fresh.str();
}

void WriteValue(std::ostream& os, const std::string& value) { os << '"' << value << '"'; }

void WriteValue(std::ostream& os, const MarkedNumber& number) {
    const double v = number.value;
    // Each marker text is used only when it is non-null; otherwise the number is formatted
    // normally.
    if (std::isnan(v) && number.nanText) {
        os << number.nanText;
    } else if (std::isinf(v) && v < 0 && number.negInfText) {
        os << number.negInfText;
    } else if (std::isinf(v) && v > 0 && number.posInfText) {
        os << number.posInfText;
    } else {
        os << DefaultFormatted(v);
    }
}

void WriteIndent(std::ostream& os, int indent) {
    for (int i = 0; i < indent; ++i) os << ' ';
}

void WriteKey(std::ostream& os, int indent, const char* key) {
    WriteIndent(os, indent);
    os << '"' << key << "\":";
}

RecordBlock::RecordBlock(std::ostream& os, const char* name, int indent) : m_os(os), m_indent(indent) {
    if (name) {
        WriteKey(m_os, m_indent, name);
        m_os << kEol;
    }
    WriteIndent(m_os, m_indent);
    m_os << '{' << kEol;
}

// The first field gets no leading comma; each later field closes the previous line with ",\r\n".
void RecordBlock::StartField(const char* key) {
    if (!m_firstField) m_os << ',' << kEol;
    m_firstField = false;
    WriteKey(m_os, m_indent + 2, key);
}

void RecordBlock::End() {
    m_os << kEol;
    WriteIndent(m_os, m_indent);
    m_os << '}';
}

}  // namespace dump
}  // namespace vellix
