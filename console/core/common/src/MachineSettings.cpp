/*
 * Reads a key=value settings file whose path comes from an environment variable, or from a default
 * when that variable is unset or empty. A file that is missing or unreadable gives empty settings.
 * Keys are trimmed and stored in lower case, so every lookup ignores case. Values are trimmed, and
 * for each key the first line wins. Blank lines, lines starting with # or ;, and lines without '='
 * are skipped.
 */
#include "MachineSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "suite/FileIO.h"

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // A line of only whitespace becomes empty and is then skipped as blank.
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string CMachineSettings::GetPath() {
    const char* path = std::getenv(kPathVariable);
    return (path && *path) ? std::string(path) : std::string(kDefaultPath);
}

CMachineSettings CMachineSettings::Load() { return LoadFrom(GetPath()); }

CMachineSettings CMachineSettings::LoadFrom(const std::string& path) {
    std::string text;
    if (!suite::ReadWholeFile(path.c_str(), text)) return CMachineSettings();
    return FromText(text);
}

CMachineSettings CMachineSettings::FromText(const std::string& text) {
    CMachineSettings settings;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Example: "  ServiceCode = AB12 " gives the key "servicecode" and the value "AB12".
        const std::string key = Lower(Trim(line.substr(0, equals)));
        // The first line of a key counts, as elsewhere in the console.
        if (!key.empty()) settings.m_values.emplace(key, Trim(line.substr(equals + 1)));
    }
    return settings;
}

std::string CMachineSettings::Get(const std::string& key) const {
    const auto it = m_values.find(Lower(key));
    // An absent key and an empty value both give an empty string; use Has to tell them apart.
    return it == m_values.end() ? std::string() : it->second;
}

bool CMachineSettings::Has(const std::string& key) const { return m_values.count(Lower(key)) != 0; }

std::string CMachineSettings::GetServiceCode() const {
    // Uses Has rather than an empty check, so "ServiceCode=" gives an empty code instead of the
    // default.
    return Has("ServiceCode") ? Get("ServiceCode") : std::string(kDefaultServiceCode);
}
