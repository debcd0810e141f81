#pragma once
// A named file with open, read, write and seek operations that report
// failures in a message box, the file choice dialog, the text viewer, and
// the load and save of a whole dialog's settings.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "CArchive.h"

class wxWindow;

// A raw read or write that failed; the text is the system's.
class CFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Answers the file choice dialog in its place (tests): gets the full name
// the dialog would propose and answers the chosen one, or nothing for
// Cancel. nullptr shows the dialog again.
using FileChoiceAnswer = std::function<std::optional<std::string>(const std::string& proposed)>;
void SetFileChoiceAnswer(FileChoiceAnswer answer);

class CUserFile {
public:
    static constexpr const char* kDefaultName = "default.def";

    explicit CUserFile(CSerializable* object = nullptr);
    CUserFile(const CUserFile&) = delete;
    CUserFile& operator=(const CUserFile&) = delete;
    virtual ~CUserFile();

    void SetFileName(const std::string& name);
    void SetFileNameChars(const char* name) { SetFileName(name ? name : ""); }
    void SetObject(CSerializable* object) { m_object = object; }
    // The window over which the file dialogs open.
    void SetParentWindow(wxWindow* window) { m_parentWindow = window; }

    bool OpenRead(int binary, bool report);
    bool OpenWrite(int binary, bool report);
    bool OpenText();
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    bool IsEOF() const;
    std::uint64_t GetLength() const;
    std::FILE* GetStream() const { return m_file; }

    // Raw reads and writes throw CFileException on a failure.
    std::size_t Read(void* buffer, unsigned size) { return ReadData(buffer, size); }
    std::size_t ReadData(void* buffer, unsigned size);
    void Write(const void* data, unsigned size);
    bool ReadLine(std::string& line);
    bool WriteLine(const std::string& text);
    bool Seek(long offset);
    bool SeekToBegin();
    bool Rename(const std::string& newName);
    void Remove();
    void ExpandPath(std::string& path) const;

    // The file choice dialog; filter "Desc|*.ext|..." as the file dialogs
    // take it. False when cancelled.
    bool SelectFile(const std::string& filter, const char* title, bool save, const char* initialFolder);
    // Shows the file in the text editor ($VISUAL, $EDITOR or the desktop's
    // default); width and height are kept for callers, the editor places
    // its own window. False when no editor starts. Why no editor starts, or
    // (later, on the GUI thread) why the started one ended unsuccessfully,
    // goes to `report` when given, else into a message box.
    using EditorFailureReport = std::function<void(const std::string& reason)>;
    bool ShowInNotepad(int width, int height, EditorFailureReport report = nullptr);

    // Loads or saves the object's settings: the section counters restart,
    // the object's Serialize runs, and a save writes the settings file.
    bool Load(const char* name, CSerializable* object);
    // False, reported when asked, when the scratch file or the settings
    // file cannot be written.
    bool Save(bool report);

    const std::string& GetFileName() const { return m_name; }
    const std::string& GetFolder() const { return m_folder; }
    const std::string& GetFileTitle() const { return m_title; }
    const std::string& GetExtension() const { return m_extension; }
    const std::string& GetBaseFolder() const { return m_baseFolder; }

private:
    bool Open(const char* mode, bool report, std::size_t limit);
    void Report(const std::string& text, std::size_t limit) const;

    std::string m_baseFolder;
    std::FILE* m_file = nullptr;
    std::string m_folder;
    std::string m_extension;
    std::string m_title;
    std::string m_name;
    CSerializable* m_object;
    wxWindow* m_parentWindow = nullptr;
};
