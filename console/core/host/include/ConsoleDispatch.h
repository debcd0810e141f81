#pragma once
// What the console decides from the machine's Config letters and the
// command line: which tool buttons it shows and which tool it opens at
// start.

#include <string>

#include "RunMode.h"

class CCommandSwitches;

// Debug is the USB debug window: no letter, no button, opened by DEBUG.
enum class ConsoleTool { None, Display, Terminal, FirmwareUpdate, SParameterUpdate, Calibration, Debug };

// The tools the letters allow: P display, T terminal, F firmware update,
// S S-parameter update, C calibration transfer (upper case, anywhere in the
// value); an empty value allows all five.
class CToolPermissions {
public:
    explicit CToolPermissions(const std::string& config);
    bool Allows(ConsoleTool tool) const;
    static char Letter(ConsoleTool tool);

private:
    std::string m_config;
};

// The first tool that applies, at most one: TERMINAL, VZUL, UPDATE,
// S-PARAMETER, then CALIB with the service access code; each only where
// the letters allow it.
ConsoleTool ChooseStartupTool(const CCommandSwitches& switches, const CToolPermissions& permissions,
                              const std::string& serviceCode);

// The start-up tool when it runs unattended: the firmware update with
// UPDATE=<file> or the S-parameter update with S-PARAMETER=<file>, each with
// AUTOCLOSE and without QUERY (the user starts the update) or DEBUG (the
// user watches the link). None otherwise.
ConsoleTool ChooseUnattendedTool(const CCommandSwitches& switches, const CToolPermissions& permissions,
                                 const std::string& serviceCode);

// Who watches the run: unattended where ChooseUnattendedTool finds an update,
// with its window where there is a display; interactive otherwise (which
// needs a display).
RunMode DecideRunMode(const CCommandSwitches& switches, const CToolPermissions& permissions,
                      const std::string& serviceCode, bool display);

// "Unknown command line switch:\r\n" followed by the rest, or empty when
// nothing was left over.
std::string UnknownSwitchMessage(const CCommandSwitches& switches);
