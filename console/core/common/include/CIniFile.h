#pragma once
// The console's settings store: one text file of [section] lines, key=value
// lines and ';' comment lines, read once into memory and rewritten whole on
// every save. Free accessors reach the one global store.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum KeyState { kKeyFromFile = 0, kKeyChanged = 1 };

struct KEY_STRUCT {
    int state = kKeyFromFile;
    std::string comment;  // comment lines above the key, in stored form
    std::string key;
    std::string value;  // as written in the file (escaped strings stay escaped)
};

class CSection {
public:
    virtual ~CSection();

    int state = kKeyFromFile;
    std::string comment;  // stored form; empty when none
    std::string name;     // without brackets
    std::vector<KEY_STRUCT> keys;

    // First key of that name (exact compare), or nullptr.
    KEY_STRUCT* FindKey(const std::string& key);
    const KEY_STRUCT* FindKey(const std::string& key) const;
};

class CIniSections {
public:
    // Reads the file; false when it cannot be opened (nothing is added).
    bool Read(const std::string& path);
    // Adds the sections and keys of a file's content (a leading UTF-8
    // byte-order mark is skipped).
    void Parse(const std::string& content);
    // Content that Parse would lose as a whole: a NUL byte (not a text), or
    // lines other than comments without any section header.
    static bool IsUnreadable(const std::string& content);
    // Writes a temporary file next to `path` and renames it over `path`, so
    // that an interrupted save never leaves a truncated file. On failure the
    // old file stays and `error` (optional) receives the reason.
    bool Write(const std::string& path, std::string* error = nullptr);
    // The text Write puts into the file.
    std::string Format();

    // First section of that name (exact compare), or nullptr.
    CSection* Find(const std::string& name);
    const CSection* Find(const std::string& name) const;
    CSection& Append(const std::string& name);

    std::size_t GetSize() const { return m_sections.size(); }
    CSection& operator[](std::size_t i) { return *m_sections[i]; }
    const CSection& operator[](std::size_t i) const { return *m_sections[i]; }

    // Comment helpers of the file format.
    static std::string PackComment(const std::string& gathered);
    static std::string UnpackComment(const std::string& stored);
    // Section name of a header line, or empty when the line is none.
    static std::string ExtractBracketed(const std::string& line);
    // First field up to `separator` outside double quotes, blanks trimmed;
    // `rest` receives the position after the separator, or npos.
    static std::string GetField(const std::string& text, char separator, std::size_t& rest);
    static void TrimLine(std::string& line);

private:
    std::vector<std::unique_ptr<CSection>> m_sections;
};

// Key type names 0..8; nullptr for other numbers.
const char* GetKeyTypeName(int type);

class CIniFile {
public:
    // Reads the file. A file whose content cannot be read as settings is
    // renamed aside (GetSetAsideNotice says where), so that the next save
    // does not destroy it; a file that cannot be read at all (its
    // permissions) is left in place and never replaced.
    explicit CIniFile(std::string path);
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;
    // Saves unless Close has saved already.
    virtual ~CIniFile();

    // Adds the key, or replaces the value of the first key of that name and
    // drops its comment (also when the value is the same); then the key's
    // entry of a "KeyType" section reads CHARACTER. The store counts as
    // changed only when the file's text changes.
    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    // Copies at most size-1 characters of the value (or of the default when
    // the key is missing) into the zero-filled buffer; answers whether the
    // key was found.
    bool GetValue(const std::string& section, const std::string& key, const char* defaultValue, char* buffer,
                  std::size_t size) const;
    bool GetValueString(const std::string& section, const std::string& key, const std::string& defaultValue,
                        std::string& out) const;

    // Writes the file when a write changed its text (a value, a dropped
    // comment, a key type) since it was read or last written; a store that
    // changed nothing leaves the file alone. False when it could not be
    // written, GetLastError says why.
    bool Save();
    // Save, and no further save when the object is destroyed.
    bool Close();
    bool IsChanged() const { return m_changed; }
    // What happened to an unreadable file (empty when nothing did).
    const std::string& GetSetAsideNotice() const { return m_setAsideNotice; }
    const std::string& GetLastError() const { return m_lastError; }
    const std::string& GetPath() const { return m_path; }
    const CIniSections& GetSections() const { return m_sections; }

private:
    // Answers whether the "KeyType" section changed.
    bool UpdateKeyType(const std::string& section, const std::string& key, bool added);
    void SetAsideUnreadable();

    std::string m_path;
    CIniSections m_sections;
    std::string m_lastError;
    std::string m_setAsideNotice;
    bool m_changed = false;
    bool m_keptInPlace = false;  // not read and not renamed: never replaced
    bool m_closed = false;
};

// The store's file. Until set, the settings file of the user's data folder
// (AppFolders.h). Takes effect for the next store made.
void SetIniPathProvider(std::function<std::string()> provider);
std::string GetIniPath();

// The global store: nullptr until the first accessor call.
CIniFile* GetIniStore();
// Makes the store on first use (reads the file; a file set aside is told
// through the message box).
CIniFile& IniStore();
// Writes the file (when a value changed), then frees the store; answers
// whether the write worked (true when there was no store); `error`
// (optional) receives the reason of a failure.
bool DeleteIniStore(std::string* error = nullptr);

void IniWriteDouble(const char* section, const char* key, double value);
void IniWriteInt(const char* section, const char* key, int value);
void IniWriteString(const char* section, const char* key, const std::string& text);
double IniReadDouble(const char* section, const char* key, double defaultValue);
int IniReadInt(const char* section, const char* key, int defaultValue);
std::string IniReadString(const char* section, const char* key, const std::string& defaultValue);

// The escapes that keep line ends and blanks of a string intact in the file.
std::string EscapeIniString(const std::string& text);
std::string UnescapeIniString(const std::string& text);
