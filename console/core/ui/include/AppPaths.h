#pragma once
// The application's folders and files: the program folder, the data folder
// with the settings and scratch files, and the backup folder.

#include <string>

class CAppPaths {
public:
    static constexpr const char* kIniName = "Tessaly.ini";
    static constexpr const char* kTempName = "tmp!.tmp";
    static constexpr const char* kHelpName = "Tessaly.hlp";

    // programFile: the program's own path; dataFolder ends with '/'.
    void Init(const std::string& programFile, const std::string& dataFolder);

    const std::string& GetProgramDir() const { return m_programDir; }
    const std::string& GetDataDir() const { return m_dataDir; }
    const std::string& GetIniPath() const { return m_iniPath; }
    const std::string& GetTempFilePath() const { return m_tempPath; }
    std::string GetDefaultHelpPath() const { return m_programDir + "/" + kHelpName; }

    const std::string& GetBackupPath() const { return m_backupPath; }
    void SetBackupPath(const std::string& path) { m_backupPath = path; }
    // The backup path as the settings file keeps it ("Ardeno", "BackupPath").
    void LoadBackupPath();
    void StoreBackupPath() const;
    // The backup path, or the data folder's "Backup" when it is empty;
    // created when missing ("Cannot create backup directory" otherwise).
    std::string GetBackupDirectory() const;

    // The folder of a program path: the text before its last separator.
    static std::string FolderOf(const std::string& path);
    // Creates the folder level by level; answers whether it exists now.
    static bool CreateFolderPath(const std::string& path);
    // The running program's own file (/proc/self/exe), or argv0 when that
    // cannot be read.
    static std::string RunningProgramFile(const char* argv0);

private:
    std::string m_programDir;
    std::string m_dataDir;
    std::string m_backupPath;
    std::string m_iniPath;
    std::string m_tempPath;
};

// The paths of the running application (one object per process).
CAppPaths& AppPaths();
