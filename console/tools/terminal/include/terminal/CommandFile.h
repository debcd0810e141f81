#pragma once
// A command file read line by line as raw bytes: each line runs up to a
// line feed, which is removed (a carriage return before it stays). The
// file stays open between loop steps and is read again from its start.

#include <cstdio>
#include <string>

class CCommandFile {
public:
    CCommandFile() = default;
    CCommandFile(const CCommandFile&) = delete;
    CCommandFile& operator=(const CCommandFile&) = delete;
    ~CCommandFile() { Close(); }

    // False with the reason in GetError when the file cannot be read.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    // False at the end of the file; a last line without a line feed counts.
    bool ReadLine(std::string& line);
    void Rewind();
    void Close();
    const std::string& GetError() const { return m_error; }

private:
    std::FILE* m_file = nullptr;
    std::string m_error;
};
