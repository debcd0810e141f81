#pragma once
// A fresh folder below the system's temporary folder, removed with its
// content when the object goes.

#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Writes `content` byte for byte into a file of the folder; returns its path.
    std::string WriteFile(const std::string& name, const std::string& content) const;

private:
    std::string m_path;
};

// The whole content of a file, byte for byte ("" when it cannot be read).
std::string ReadFileBytes(const std::string& path);
