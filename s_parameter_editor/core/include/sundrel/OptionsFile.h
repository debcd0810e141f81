#pragma once
// The editor's six options, kept between runs in one small text file per user
// ($XDG_CONFIG_HOME/Velto-Marrune/Sundrel.cfg). Reading and writing are
// silent: a missing file gives the defaults, a faulty one leaves the values
// the caller started with, and a file that cannot be written is skipped.

#include <string>

struct SundrelOptions {
    std::string calLab;                    // cal.lab, UTF-8
    std::string calEng;                    // cal.eng, UTF-8
    int timeout = 1000;                    // rc.timeout, ms
    int calDataTimeout = 60000;            // rc.calDataTimeout, ms
    bool includeNetworkResources = false;  // rc.includeNetworkResources
    bool alwaysUseFactoryDataSet = false;  // rc.alwaysUseFactoryDataSet
};

// The options file's path; creates the config folder and "Velto-Marrune"
// below it when they are missing.
std::string ConfigFilePath();

// Sets all six options from the file at `path`, the missing keys to their
// defaults. On any syntax or value error no option is changed.
void ReadOptions(SundrelOptions& options, const std::string& path);
void ReadOptions(SundrelOptions& options);

// Writes the eight lines of the file; does nothing when it cannot be written.
void WriteOptions(const SundrelOptions& options, const std::string& path);
void WriteOptions(const SundrelOptions& options);
