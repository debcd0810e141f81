#pragma once
// The machine-wide settings of the console (what an administrator sets for
// every user): a small text file of Key=Value lines.
//
//   Config=PTFSC          tool letters offered by the console (empty: all)
//   ScreenLayout=Parvix   alternative layout of the measurement display
//   FirmwareFolder=/srv/firmware   default folder of firmware files
//   ServiceCode=8062      service access code (default 8062)
//
// Keys are matched ignoring letter case; blanks around keys and values are
// removed; lines starting with '#' or ';' are comments. The file is
// /etc/tessaly/tessaly.conf unless TESSALY_MACHINE_SETTINGS names another.
// The console reads it once at start-up and hands it to its tools.

#include <map>
#include <string>

class CMachineSettings {
public:
    static constexpr const char* kPathVariable = "TESSALY_MACHINE_SETTINGS";
    static constexpr const char* kDefaultPath = "/etc/tessaly/tessaly.conf";
    static constexpr const char* kDefaultServiceCode = "8062";

    static std::string GetPath();
    // Reads the file at GetPath(); a missing or unreadable file gives no keys.
    static CMachineSettings Load();
    static CMachineSettings LoadFrom(const std::string& path);
    static CMachineSettings FromText(const std::string& text);

    // The value, or empty text when the key is missing.
    std::string Get(const std::string& key) const;
    bool Has(const std::string& key) const;

    std::string GetConfig() const { return Get("Config"); }
    std::string GetScreenLayout() const { return Get("ScreenLayout"); }
    std::string GetFirmwareFolder() const { return Get("FirmwareFolder"); }
    // "8062" when the key is missing.
    std::string GetServiceCode() const;

private:
    std::map<std::string, std::string> m_values;  // key in lower case
};
