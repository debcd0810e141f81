/*
 * Keeps the program's folder, the data folder with a trailing slash, the settings and temporary
 * file paths built from it, and a backup folder the settings may override. Init must run before
 * any path is read, and it clears the backup path, so LoadBackupPath has to come after it.
 * AppPaths hands every caller the same function-static instance.
 */
#include "AppPaths.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include "CIniFile.h"
#include "MessageBox.h"

namespace fs = std::filesystem;

void CAppPaths::Init(const std::string& programFile, const std::string& dataFolder) {
    m_programDir = FolderOf(programFile);
    m_backupPath.clear();
    m_dataDir = dataFolder;
    // The slash lets kIniName and kTempName join as files in the folder, e.g. "/d" becomes "/d/"
    // and the ini path becomes "/d/" + kIniName. An empty data folder stays empty, so both paths
    // are bare file names.
    if (!m_dataDir.empty() && m_dataDir.back() != '/') m_dataDir += '/';
    m_iniPath = m_dataDir + kIniName;
    m_tempPath = m_dataDir + kTempName;
}

// Splits at the last '/' or '\\' and drops the separator: "a/b/c" gives "a/b", while a bare name
// gives "".
std::string CAppPaths::FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool CAppPaths::CreateFolderPath(const std::string& path) {
    std::string folder = path;
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty()) return false;
    std::error_code error;
    // Errors land in `error` instead of throwing. Success is judged by whether the folder exists
    // afterwards, so a folder that already existed also answers true.
    fs::create_directories(folder, error);
    return fs::is_directory(folder, error);
}

std::string CAppPaths::RunningProgramFile(const char* argv0) {
    char buffer[PATH_MAX];
    // readlink writes no terminator and may truncate, hence size - 1 and a string built from n. If
    // it fails, argv0 is used instead, or "" when argv0 is null.
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
    return argv0 ? argv0 : "";
}

void CAppPaths::LoadBackupPath() { m_backupPath = IniReadString("Ardeno", "BackupPath", ""); }

void CAppPaths::StoreBackupPath() const { IniWriteString("Ardeno", "BackupPath", m_backupPath); }

std::string CAppPaths::GetBackupDirectory() const {
    std::string folder = m_backupPath;
    // With no stored path the default is "Backup" in the data folder, e.g. "/d/" gives
    // "/d/Backup".
    if (folder.empty()) {
        folder = m_dataDir;
        if (folder.empty() || folder.back() != '/') folder += '/';
        folder += "Backup";
    }
    std::replace(folder.begin(), folder.end(), '\\', '/');
    // A folder that cannot be created only raises an error box; the path is returned anyway.
    if (!CreateFolderPath(folder))
        ShowMessage("Cannot create backup directory\n'" + folder + "'\n", "Error", MbButtons::Ok,
                    MbIcon::Stop);
    return folder;
}

CAppPaths& AppPaths() {
    static CAppPaths paths;
    return paths;
}
