#pragma once
// The user's folders of the console.

#include <string>

// The user's local application-data folder: $XDG_DATA_HOME when it is an
// absolute path, else $HOME/.local/share (no trailing slash).
std::string GetLocalAppDataFolder();
// The console's data folder: the above + "/Tessaly/" (ends with a slash).
std::string GetTessalyDataFolder();
