#pragma once
// A command file read line by line as raw bytes: each line runs up to a
// line feed, which is removed (a carriage return before it stays). The
// file stays open between loop steps and is read again from its start.
// The maximum only guards against a file that is no command file: a line
// to be sent that is longer is refused before anything is sent, and no
// line is ever held beyond it. Lines the link passes over (empty, comment
// and blank-first lines) may be longer; they are cut at the maximum.

#include <cstddef>
#include <cstdio>
#include <string>

class CCommandFile {
public:
    explicit CCommandFile(std::size_t maxLineLength) : m_maxLineLength(maxLineLength) {}
    CCommandFile(const CCommandFile&) = delete;
    CCommandFile& operator=(const CCommandFile&) = delete;
    ~CCommandFile() { Close(); }

    // False with the reason in GetError when the file cannot be read or
    // holds a line to be sent that is longer than the maximum (a carriage
    // return that ends the line not counted).
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    // False at the end of the file; a last line without a line feed counts.
    // A line to be sent grown beyond the maximum since the file was opened
    // ends the reading too, with the reason in GetError.
    bool ReadLine(std::string& line);
    void Rewind();
    void Close();
    const std::string& GetError() const { return m_error; }

private:
    bool FitsLine(std::size_t length, bool endsInCarriageReturn) const;
    // The number of the first line to be sent that is too long, or 0.
    std::size_t FirstLongLine();
    void RefuseLine(std::size_t number);

    const std::size_t m_maxLineLength;
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::size_t m_lineNumber = 0;  // lines read since the start of the file
    std::string m_error;
};
