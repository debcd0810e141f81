#pragma once
// Where unpacked items go: names are joined to the base folder and may not
// leave it.

#include <string>

// Backslashes become slashes (names written on Windows use them).
std::string ZipWithSlashes(std::string path);

// True for an empty name, an absolute path, a drive prefix ("C:") or a ".."
// step: such a name would leave (or is not below) the base folder.
bool ZipNameLeavesFolder(const std::string& name);

// Creates every folder level of path below base, parents first; levels that
// exist already are fine. False when a level could not be created.
bool ZipEnsureFolder(const std::string& base, const std::string& path);
