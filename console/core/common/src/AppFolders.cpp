/*
 * Finds the per-user data folder: XDG_DATA_HOME when it holds an absolute path, else the home
 * folder's .local/share, with a Tessaly subfolder under it.
 */
#include "AppFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

// HOME when set and non-empty, then the password database entry, finally /tmp.
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()))
        if (entry->pw_dir) return entry->pw_dir;
    return "/tmp";
}

}  // namespace

std::string GetLocalAppDataFolder() {
    // The XDG rules ignore a relative path in the variable.
    const char* data = std::getenv("XDG_DATA_HOME");
    // Trailing slashes are then cut, except a lone "/", so "/data/" gives "/data".
    std::string folder = (data && data[0] == '/') ? std::string(data) : HomeFolder() + "/.local/share";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string GetTessalyDataFolder() { return GetLocalAppDataFolder() + "/Tessaly/"; }
