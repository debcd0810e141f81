#pragma once
// The console's command-line switches: keywords in any letter case, each
// recognised at the start of a word; a value switch takes the next word or a
// double-quoted text (in which "" stands for one quote). Values keep the case
// in which they were given.

#include <string>
#include <vector>

class CSwitchParser {
public:
    virtual ~CSwitchParser();

protected:
    void Begin(const std::string& commandLine);
    // Cuts the keyword and its value out; false when the keyword is absent.
    bool TakeValue(const char* keyword, std::string& value);
    // Cuts the keyword out; false when it is absent.
    bool TakeFlag(const char* keyword);
    // What is left, blanks removed, as given.
    std::string Remainder() const;

    std::string m_fullText;

private:
    std::size_t FindKeyword(const std::string& upperKeyword) const;
    void Cut(std::size_t position, std::size_t length);

    std::string m_working;  // upper case, recognised switches cut out
    std::string m_given;    // the same characters in their original case
};

class CCommandSwitches : public CSwitchParser {
public:
    // Joins an argument vector (without the program name) into one command
    // text that Parse takes back to the same values: an argument, or the
    // value after "KEYWORD=", that is empty, holds a blank or a quote or
    // starts with '=' is put in double quotes, and so is the argument after
    // a value keyword given on its own. A value already in the quoted form
    // ("my file.zul": quotes at both ends, none inside) stays as given, so
    // it means the text between the quotes.
    static std::string JoinArguments(const std::vector<std::string>& arguments);

    void Parse(const std::string& commandLine);

    bool IsAutoClose() const { return m_autoClose; }
    bool IsQuery() const { return m_query; }
    bool IsDebug() const { return m_debug; }
    bool HasUnknownSwitch() const { return m_unknown; }
    const std::string& GetUnknownText() const { return m_rest; }
    bool IsUpdate() const { return m_update; }
    bool HasUpdateFile() const { return m_update && !m_updateFile.empty(); }
    bool IsSParameter() const { return m_sParameter; }
    bool HasSParamFile() const { return m_sParameter && !m_sParamFile.empty(); }
    bool IsTerminal() const { return m_terminal; }
    bool IsVZul() const { return m_vzul; }
    bool IsSmu() const { return m_smu; }
    bool IsSOn() const { return m_sOn; }
    bool IsCalib() const { return m_calib; }
    bool IsSUncertainties() const { return m_sUncertainties; }
    bool IsMnemonic() const { return m_mnemonic; }
    // CALIB given and its value equal to the service access code of the
    // machine-wide settings (exact compare; an empty code never matches).
    bool IsCalibrationCodeValid(const std::string& serviceCode) const;

    const std::string& GetFullText() const { return m_fullText; }
    const std::string& GetUpdateFile() const { return m_updateFile; }
    const std::string& GetSParamFile() const { return m_sParamFile; }
    const std::string& GetSUncertaintiesFile() const { return m_sUncertaintiesFile; }
    const std::string& GetMinP() const { return m_minP; }
    const std::string& GetMaxP() const { return m_maxP; }
    const std::string& GetCalibValue() const { return m_calibValue; }
    const std::string& GetMnemonicValue() const { return m_mnemonicValue; }

private:
    std::string m_rest;
    std::string m_updateFile;
    std::string m_sParamFile;
    std::string m_sUncertaintiesFile;
    std::string m_minP;
    std::string m_maxP;
    std::string m_calibValue;
    std::string m_mnemonicValue;

    bool m_sOn = false;
    bool m_unknown = false;
    bool m_debug = false;
    bool m_update = false;
    bool m_autoClose = false;
    bool m_query = false;
    bool m_calib = false;
    bool m_vzul = false;
    bool m_terminal = false;
    bool m_sParameter = false;
    bool m_sUncertainties = false;
    bool m_mnemonic = false;
    bool m_smu = false;
};
