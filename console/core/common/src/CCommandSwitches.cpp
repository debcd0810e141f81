#include "CCommandSwitches.h"

#include <algorithm>
#include <cctype>

namespace {

const char* const kValueSwitches[] = {"UPDATE", "S-PARAMETER", "S-UNCERTAINTIES", "MNEMONIC", "CALIB",
                                      "MINP",   "MAXP"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool IsValueSwitch(const std::string& word) {
    const std::string upper = Upper(word);
    return std::any_of(std::begin(kValueSwitches), std::end(kValueSwitches),
                       [&](const char* keyword) { return upper == keyword; });
}

// A word that the parser would not give back as it is: empty, with a blank or
// a quote, or starting with the '=' that the parser passes over.
bool NeedsQuotes(const std::string& word) {
    return word.empty() || word.front() == '=' || word.find_first_of(" \t\"") != std::string::npos;
}

std::string Quoted(const std::string& word) {
    std::string quoted = "\"";
    for (char c : word) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + '"';
}

// A value already in the quoted form of the command line, "text" without a
// quote inside: the caller means the text between the quotes.
bool IsQuotedForm(const std::string& value) {
    return value.size() >= 2 && value.front() == '"' && value.back() == '"' &&
           value.find('"', 1) == value.size() - 1;
}

// A value as Parse takes it back: in the quoted form as given, else quoted
// where it needs to be.
std::string ValueText(const std::string& value) {
    if (IsQuotedForm(value)) return value;
    return NeedsQuotes(value) ? Quoted(value) : value;
}

}  // namespace

// ------------------------------------------------------------ CSwitchParser

CSwitchParser::~CSwitchParser() = default;

void CSwitchParser::Begin(const std::string& commandLine) {
    m_fullText = commandLine;
    m_given = commandLine;
    m_working = Upper(commandLine);
}

std::size_t CSwitchParser::FindKeyword(const std::string& upperKeyword) const {
    for (std::size_t pos = m_working.find(upperKeyword); pos != std::string::npos;
         pos = m_working.find(upperKeyword, pos + 1)) {
        // A keyword starts a word: it follows a blank or the start, with any
        // number of leading dashes ("-debug"), which are left over.
        std::size_t wordStart = pos;
        while (wordStart > 0 && m_working[wordStart - 1] == '-') --wordStart;
        if (wordStart > 0 && !IsBlank(m_working[wordStart - 1])) continue;
        // Text inside double quotes is a value, never a keyword.
        if (std::count(m_working.begin(), m_working.begin() + static_cast<std::ptrdiff_t>(pos), '"') % 2 != 0)
            continue;
        return pos;
    }
    return std::string::npos;
}

void CSwitchParser::Cut(std::size_t position, std::size_t length) {
    m_working.erase(position, length);
    m_given.erase(position, length);
}

bool CSwitchParser::TakeValue(const char* keyword, std::string& value) {
    value.clear();
    const std::string upperKeyword = Upper(keyword);
    const std::size_t pos = FindKeyword(upperKeyword);
    if (pos == std::string::npos) return false;
    const std::size_t size = m_working.size();
    std::size_t i = pos + upperKeyword.size();
    while (i < size && (IsBlank(m_working[i]) || m_working[i] == '=')) ++i;
    std::size_t end = size;
    if (i < size && m_working[i] == '"') {
        // Up to the closing quote; a doubled quote inside stands for one.
        value.clear();
        for (std::size_t from = i + 1;;) {
            const std::size_t close = m_working.find('"', from);
            if (close == std::string::npos) {
                value += m_given.substr(from);
                break;
            }
            value += m_given.substr(from, close - from);
            if (close + 1 < size && m_working[close + 1] == '"') {
                value += '"';
                from = close + 2;
                continue;
            }
            end = close + 1;
            break;
        }
    } else {
        end = i;
        while (end < size && !IsBlank(m_working[end])) ++end;
        value = m_given.substr(i, end - i);
    }
    Cut(pos, end - pos);
    return true;
}

bool CSwitchParser::TakeFlag(const char* keyword) {
    const std::string upperKeyword = Upper(keyword);
    const std::size_t pos = FindKeyword(upperKeyword);
    if (pos == std::string::npos) return false;
    Cut(pos, upperKeyword.size());
    return true;
}

std::string CSwitchParser::Remainder() const {
    std::string rest;
    for (char c : m_given)
        if (!IsBlank(c)) rest += c;
    return rest;
}

// --------------------------------------------------------- CCommandSwitches

std::string CCommandSwitches::JoinArguments(const std::vector<std::string>& arguments) {
    std::string line;
    bool valueNext = false;  // the argument before was a value keyword on its own
    for (const std::string& argument : arguments) {
        if (!line.empty()) line += ' ';
        if (valueNext) {
            // Quoted, so that no keyword inside it is taken for a switch.
            line += IsQuotedForm(argument) ? argument : Quoted(argument);
            valueNext = false;
            continue;
        }
        const std::size_t equals = argument.find('=');
        if (equals != std::string::npos && IsValueSwitch(argument.substr(0, equals))) {
            line += argument.substr(0, equals + 1) + ValueText(argument.substr(equals + 1));
            continue;
        }
        valueNext = IsValueSwitch(argument);
        line += NeedsQuotes(argument) ? Quoted(argument) : argument;
    }
    return line;
}

void CCommandSwitches::Parse(const std::string& commandLine) {
    *this = CCommandSwitches();
    if (commandLine.empty()) return;
    Begin(commandLine);

    m_update = TakeValue("UPDATE", m_updateFile);
    m_sParameter = TakeValue("S-PARAMETER", m_sParamFile);
    m_sUncertainties = TakeValue("S-UNCERTAINTIES", m_sUncertaintiesFile);
    m_mnemonic = TakeValue("MNEMONIC", m_mnemonicValue);
    m_calib = TakeValue("CALIB", m_calibValue);
    TakeValue("MINP", m_minP);
    TakeValue("MAXP", m_maxP);

    m_sOn = TakeFlag("S-ON");
    m_debug = TakeFlag("DEBUG");
    m_vzul = TakeFlag("VZUL");
    m_terminal = TakeFlag("TERMINAL");
    m_autoClose = TakeFlag("AUTOCLOSE");
    m_query = TakeFlag("QUERY");
    m_smu = TakeFlag("SMU");

    m_rest = Remainder();
    m_unknown = !m_rest.empty();
}

bool CCommandSwitches::IsCalibrationCodeValid(const std::string& serviceCode) const {
    return m_calib && !serviceCode.empty() && m_calibValue == serviceCode;
}
