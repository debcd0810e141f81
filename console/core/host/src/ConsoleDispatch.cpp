/*
 * Turns the machine's Config letters and the parsed command-line switches into console decisions.
 * These are which tools are allowed, which tool opens at start, whether that start runs
 * unattended, and the text for leftover switches. CToolPermissions answers the letter checks. Each
 * chooser builds on the one before: DecideRunMode calls ChooseUnattendedTool, which calls
 * ChooseStartupTool.
 */
#include "ConsoleDispatch.h"

#include "CCommandSwitches.h"

CToolPermissions::CToolPermissions(const std::string& config) : m_config(config) {}

char CToolPermissions::Letter(ConsoleTool tool) {
    switch (tool) {
    case ConsoleTool::Display:
        return 'P';
    case ConsoleTool::Terminal:
        return 'T';
    case ConsoleTool::FirmwareUpdate:
        return 'F';
    case ConsoleTool::SParameterUpdate:
        return 'S';
    case ConsoleTool::Calibration:
        return 'C';
    case ConsoleTool::None:
    case ConsoleTool::Debug:
        break;
    }
    // None and Debug have no letter. Because of this, Allows refuses them even when the Config
    // value is empty.
    return '\0';
}

bool CToolPermissions::Allows(ConsoleTool tool) const {
    const char letter = Letter(tool);
    if (letter == '\0') return false;
    // Config "PT" allows Display and Terminal only, while an empty Config allows all five lettered
    // tools.
    return m_config.empty() || m_config.find(letter) != std::string::npos;
}

ConsoleTool ChooseStartupTool(const CCommandSwitches& sw, const CToolPermissions& allowed,
                              const std::string& serviceCode) {
    // The first allowed match wins. TERMINAL plus UPDATE with Config "F" gives FirmwareUpdate,
    // because Terminal is not allowed.
    if (sw.IsTerminal() && allowed.Allows(ConsoleTool::Terminal)) return ConsoleTool::Terminal;
    if (sw.IsVZul() && allowed.Allows(ConsoleTool::Display)) return ConsoleTool::Display;
    if (sw.IsUpdate() && allowed.Allows(ConsoleTool::FirmwareUpdate)) return ConsoleTool::FirmwareUpdate;
    if (sw.IsSParameter() && allowed.Allows(ConsoleTool::SParameterUpdate))
        return ConsoleTool::SParameterUpdate;
    if (sw.IsCalibrationCodeValid(serviceCode) && allowed.Allows(ConsoleTool::Calibration))
        return ConsoleTool::Calibration;
    return ConsoleTool::None;
}

ConsoleTool ChooseUnattendedTool(const CCommandSwitches& sw, const CToolPermissions& allowed,
                                 const std::string& serviceCode) {
    if (!sw.IsAutoClose() || sw.IsQuery() || sw.IsDebug()) return ConsoleTool::None;
    // The tool must be the one ChooseStartupTool would open anyway. If TERMINAL is also given and
    // allowed, Terminal wins, so the result is None.
    const ConsoleTool tool = ChooseStartupTool(sw, allowed, serviceCode);
    if (tool == ConsoleTool::FirmwareUpdate && sw.HasUpdateFile()) return tool;
    if (tool == ConsoleTool::SParameterUpdate && sw.HasSParamFile()) return tool;
    return ConsoleTool::None;
}

RunMode DecideRunMode(const CCommandSwitches& sw, const CToolPermissions& allowed,
                      const std::string& serviceCode, bool display) {
    if (ChooseUnattendedTool(sw, allowed, serviceCode) == ConsoleTool::None) return RunMode::Interactive;
    return display ? RunMode::UnattendedWithWindow : RunMode::UnattendedWithoutWindow;
}

std::string UnknownSwitchMessage(const CCommandSwitches& sw) {
    if (!sw.HasUnknownSwitch()) return std::string();
    // The unknown text follows the fixed heading after a CR LF.
    return "Unknown command line switch:\r\n" + sw.GetUnknownText();
}
