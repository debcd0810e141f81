/*
 * Keeps the console's settings as an INI file in memory: CIniSections parses text into ordered
 * sections of keys, each keeping the comment lines above it, and formats them back, while CIniFile
 * loads one file in its constructor, takes changes through SetValue and writes the whole text on
 * Save, Close or destruction, only when something changed. A file that cannot be read, or does not
 * look like settings, is either renamed aside or left in place and then never written, and a
 * notice says which. One global store is made lazily by IniStore at the path GetIniPath gives; the
 * IniRead and IniWrite helpers format numbers by the "C" locale's rules and escape line breaks and
 * blanks in strings.
 */
#include "CIniFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <sys/stat.h>

#include "AppFolders.h"
#include "CFormat.h"
#include "CLocaleNumber.h"
#include "MessageBox.h"
#include "suite/FileIO.h"

namespace {

constexpr const char* kKeyTypeSection = "KeyType";
constexpr char kValueEnd = '\xFE';
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// The content without a UTF-8 byte-order mark in front (editors of other
// systems put one there).
std::string WithoutByteOrderMark(const std::string& content) {
    // A text shorter than three bytes cannot match and comes back unchanged.
    return content.compare(0, 3, kByteOrderMark) == 0 ? content.substr(3) : content;
}

bool Exists(const std::string& path) {
    struct stat info {};
    // lstat, not stat: a name held by a symbolic link counts as taken even when the link points
    // nowhere.
    return ::lstat(path.c_str(), &info) == 0;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so text the replacement brings in is never
    // matched again.
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

std::string TrimBlanks(const std::string& text) {
    // Only spaces are trimmed; tabs stay part of the key or value.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> SplitLines(const std::string& content) {
    std::vector<std::string> lines;
    std::istringstream stream(content);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

// An empty line, also when it ends in a carriage return (CRLF files).
bool IsEmptyLine(const std::string& raw) { return raw.empty() || raw == "\r"; }

// The failed step with the file it concerned and the system's reason.
std::string SystemError(const suite::FileResult& result, const suite::AtomicFileWriter& file) {
    // Create, write and sync failures name the temporary file; any later step names the target it
    // was to replace.
    switch (result.step) {
    case suite::FileStep::create:
        return "Cannot create '" + file.Temporary() + "': " + result.Text();
    case suite::FileStep::write:
    case suite::FileStep::sync:
        return "Cannot write '" + file.Temporary() + "': " + result.Text();
    default:
        return "Cannot replace '" + file.Target() + "': " + result.Text();
    }
}

}  // namespace

// ---------------------------------------------------------------- CSection

CSection::~CSection() = default;

KEY_STRUCT* CSection::FindKey(const std::string& key) {
    for (KEY_STRUCT& entry : keys)
        if (entry.key == key) return &entry;
    return nullptr;
}

const KEY_STRUCT* CSection::FindKey(const std::string& key) const {
    return const_cast<CSection*>(this)->FindKey(key);
}

// ------------------------------------------------------------ CIniSections

void CIniSections::TrimLine(std::string& line) {
    // One trailing '\n', then one '\r', then any trailing spaces (not tabs) are removed.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    while (!line.empty() && line.back() == ' ') line.pop_back();
}

std::string CIniSections::ExtractBracketed(const std::string& line) {
    // Only a line whose first non-blank character is '[' is a header, so a
    // value holding brackets stays a value.
    const std::size_t open = line.find_first_not_of(" \t");
    if (open == std::string::npos || line[open] != '[') return std::string();
    std::string name;
    // The name runs to the first ']' or the line end and every further '[' is dropped, so
    // "[[Main]]" gives "Main"; "[]" gives empty text and is not a header.
    for (std::size_t i = open + 1; i < line.size() && line[i] != ']'; ++i)
        if (line[i] != '[') name += line[i];
    return name;
}

std::string CIniSections::GetField(const std::string& text, char separator, std::size_t& rest) {
    bool inQuotes = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Double quotes toggle a span in which the separator does not split; the quotes stay in
        // the field.
        if (text[i] == '"')
            inQuotes = !inQuotes;
        else if (text[i] == separator && !inQuotes) {
            rest = i + 1;
            return TrimBlanks(text.substr(0, i));
        }
    }
    // Without a separator outside quotes, rest is npos and the whole text is the field, so a line
    // without '=' becomes a key with an empty value.
    rest = std::string::npos;
    return TrimBlanks(text);
}

std::string CIniSections::PackComment(const std::string& gathered) {
    // gathered holds the comment lines run together, each starting with ';', plus a '\n' for each
    // empty line between them; with no ';' or '\n' after the first character it is one comment
    // line and is kept as it is.
    if (gathered.size() <= 1 ||
        (gathered.find(';', 1) == std::string::npos && gathered.find('\n', 1) == std::string::npos))
        return gathered;
    // The loop starts after the first character, so the result always starts with ';'; each later
    // ';' gets a two-character \n before it and each '\n' becomes one, so ";a;b" packs to ";a\n;b"
    // in a single stored string.
    std::string packed = ";";
    for (std::size_t i = 1; i < gathered.size(); ++i) {
        if (gathered[i] == '\n')
            packed += "\\n";
        else if (gathered[i] == ';')
            packed += "\\n;";
        else
            packed += gathered[i];
    }
    return packed == ";" ? std::string() : packed;
}

std::string CIniSections::UnpackComment(const std::string& stored) {
    std::string text = stored;
    // Each two-character \n becomes a blank and a real line break, so ";a\n;b" is written back as
    // the lines ";a " and ";b".
    ReplaceAll(text, "\\n", " \n");
    return text;
}

CSection* CIniSections::Find(const std::string& name) {
    // The first section of that name wins; a file that repeats a header keeps both sections, but
    // lookups reach only the first.
    for (auto& section : m_sections)
        if (section->name == name) return section.get();
    return nullptr;
}

const CSection* CIniSections::Find(const std::string& name) const {
    return const_cast<CIniSections*>(this)->Find(name);
}

CSection& CIniSections::Append(const std::string& name) {
    m_sections.push_back(std::make_unique<CSection>());
    m_sections.back()->name = name;
    return *m_sections.back();
}

bool CIniSections::Read(const std::string& path) {
    std::string content;
    if (!suite::ReadWholeFile(path.c_str(), content)) return false;
    Parse(content);
    return true;
}

// Unreadable means a NUL byte anywhere, or no section header together with at least one line that
// is neither blank nor starts with ';'; an empty or comment-only file counts as readable.
bool CIniSections::IsUnreadable(const std::string& content) {
    const std::string text = WithoutByteOrderMark(content);
    if (text.find('\0') != std::string::npos) return true;
    bool settingLines = false;
    for (std::string line : SplitLines(text)) {
        TrimLine(line);
        // One header anywhere makes the whole file readable, whatever lines come before it.
        if (!ExtractBracketed(line).empty()) return false;
        if (line.find_first_not_of(" \t") != std::string::npos && line[0] != ';') settingLines = true;
    }
    return settingLines;
}

// Two passes over the same lines: the first creates the sections in file order, the second fills
// in their keys by counting headers. Sections are appended after any already held, starting at
// firstSection.
void CIniSections::Parse(const std::string& content) {
    const std::vector<std::string> lines = SplitLines(WithoutByteOrderMark(content));

    // Pass 1: the sections with the comment lines above their headers.
    const std::size_t firstSection = m_sections.size();
    std::string pending;
    std::string headerName;
    std::string headerComment;
    bool haveHeader = false;
    const auto appendHeader = [&] {
        CSection& section = Append(headerName);
        section.comment = PackComment(headerComment);
        section.state = kKeyFromFile;
    };
    for (std::string line : lines) {
        TrimLine(line);
        // Comment lines collect until a header takes them; a key line in between drops them, while
        // blank lines do not, so only comments directly above a header belong to it.
        if (!line.empty() && line[0] == ';') {
            pending += line;
            continue;
        }
        if (line.empty()) continue;
        const std::string name = ExtractBracketed(line);
        if (name.empty()) {
            pending.clear();
            continue;
        }
        // A section is appended only when the next header or the end is reached, once its comment
        // is known.
        if (haveHeader) appendHeader();
        headerComment = pending;
        pending.clear();
        headerName = name;
        haveHeader = true;
    }
    // Without any header nothing is added, key lines included.
    if (!haveHeader) return;
    appendHeader();

    // Pass 2: the keys, each with the comment lines above it. Key lines
    // above the first header belong to the first section.
    std::size_t current = firstSection;
    bool seenHeader = false;
    pending.clear();
    for (const std::string& raw : lines) {
        // Only a ';' in the first column marks a comment, tested before trimming, as in pass 1; an
        // indented ';' line becomes a key.
        if (!raw.empty() && raw[0] == ';') {
            std::string line = raw;
            TrimLine(line);
            pending += line;
            continue;
        }
        // Empty lines go into the gathered comment as '\n' so PackComment can keep them.
        if (IsEmptyLine(raw)) {
            pending += '\n';
            continue;
        }
        std::string line = raw;
        TrimLine(line);
        if (!ExtractBracketed(line).empty()) {
            pending.clear();
            // The first header keeps current at firstSection and each later one moves to the next
            // appended section, the order pass 1 made them in; key lines above the first header go
            // to the first section.
            if (seenHeader) ++current;
            seenHeader = true;
            continue;
        }
        KEY_STRUCT entry;
        std::size_t rest = std::string::npos;
        // The key is the text before the first unquoted '=', the value the text after it up to the
        // first unquoted kValueEnd character, both with spaces trimmed: "Name = Bob" gives "Name"
        // and "Bob".
        entry.key = GetField(line, '=', rest);
        if (rest != std::string::npos) {
            std::size_t unused;
            entry.value = GetField(line.substr(rest), kValueEnd, unused);
        }
        entry.comment = pending.empty() ? std::string() : PackComment(pending);
        entry.state = kKeyFromFile;
        m_sections[current]->keys.push_back(std::move(entry));
        pending.clear();
    }
}

std::string CIniSections::Format() {
    std::string text;
    for (auto& section : m_sections) {
        if (!section->comment.empty()) {
            // Comments are unpacked in the stored entries too, and unpacking again changes
            // nothing, so a second Format writes the same lines.
            section->comment = UnpackComment(section->comment);
            text += section->comment + "\n";
        }
        text += "[" + section->name + "]\n";
        for (KEY_STRUCT& entry : section->keys) {
            if (!entry.comment.empty()) {
                entry.comment = UnpackComment(entry.comment);
                text += entry.comment + "\n";
            }
            // Every key is written as key=value with no blanks around '=' and the value as stored,
            // without added quotes.
            text += entry.key + "=" + entry.value + "\n";
        }
    }
    return text;
}

bool CIniSections::Write(const std::string& path, std::string* error) {
    const std::string text = Format();
    // A symbolic link is followed: the file it points to is replaced.
    suite::AtomicFileWriter file;
    suite::FileResult result = file.Open(path.c_str());
    // Each step runs only after the one before succeeded, so result holds the first failure and
    // its step for SystemError.
    if (result) result = file.Write(text.data(), text.size());
    if (result) result = file.Commit();
    if (!result && error) *error = SystemError(result, file);
    return bool(result);
}

// ---------------------------------------------------------------- CIniFile

const char* GetKeyTypeName(int type) {
    static const char* const names[] = {"CHARACTER", "BOOLEAN", "INTEGER", "FILENAME", "DIRECTORY",
                                        "LIST",      "COLOR",   "FONT",    "LINK"};
    // A key type's number indexes the name table; any number outside it gives null.
    if (type < 0 || type >= static_cast<int>(sizeof names / sizeof names[0])) return nullptr;
    return names[type];
}

CIniFile::CIniFile(std::string path) : m_path(std::move(path)) {
    std::string content;
    const suite::FileResult read = suite::ReadWholeFile(m_path.c_str(), content);
    if (read.failure == suite::FileFailure::notFound) return;  // a new store
    // A folder or FIFO by that name: no save replaces it either.
    if (read.failure == suite::FileFailure::notRegular) return;
    if (!read) {
        // Its permissions, for example: the file may hold the user's
        // settings, so no save may replace it with defaults.
        m_keptInPlace = true;
        m_setAsideNotice =
            "The settings file '" + m_path + "' could not be read (" + read.Text() +
            "). It is left as it is; the settings start from their defaults and are not saved.";
        return;
    }
    // Text that does not look like settings is renamed aside instead of parsed, and the store
    // starts empty.
    if (CIniSections::IsUnreadable(content))
        SetAsideUnreadable();
    else
        m_sections.Parse(content);
}

void CIniFile::SetAsideUnreadable() {
    // Renamed, never overwritten: the user may still want what it holds.
    std::string aside;
    bool free = false;
    // Tries path.unreadable, then path.unreadable-2 up to path.unreadable-999, taking the first
    // name nothing occupies.
    for (int n = 1; n < 1000 && !free; ++n) {
        aside = m_path + ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
        free = !Exists(aside);
    }
    if (free && std::rename(m_path.c_str(), aside.c_str()) == 0) {
        m_setAsideNotice = "The settings file '" + m_path +
                           "' could not be read as settings. It was kept as '" + aside +
                           "'; the settings start from their defaults.";
        return;
    }
    // Reached when every name is taken or the rename failed; m_keptInPlace then makes every later
    // Save fail for a changed store.
    const std::string reason = free ? std::strerror(errno) : "no free name beside it";
    m_keptInPlace = true;
    m_setAsideNotice = "The settings file '" + m_path +
                       "' could not be read as settings and could not be renamed (" + reason +
                       "). It is left as it is; the settings start from their defaults and are not saved.";
}

CIniFile::~CIniFile() {
    // Skipped after Close, which has saved already; a failure here is not reported, so callers
    // that need the error call Close.
    if (!m_closed) Save();
}

void CIniFile::SetValue(const std::string& section, const std::string& key, const std::string& value) {
    CSection* target = m_sections.Find(section);
    // A missing section is added at the end and marked changed.
    if (!target) {
        target = &m_sections.Append(section);
        target->state = kKeyChanged;
    }
    KEY_STRUCT* entry = target->FindKey(key);
    const bool added = entry == nullptr;
    bool changed = added;
    if (added) {
        KEY_STRUCT created;
        created.state = kKeyChanged;
        created.key = key;
        created.value = value;
        target->keys.push_back(std::move(created));
        target->state = kKeyChanged;
    } else {
        // Also for the value it has: the comment goes and the key counts as
        // written, as in every file the console writes.
        changed = entry->value != value || !entry->comment.empty();
        entry->value = value;
        entry->state = kKeyChanged;
        entry->comment.clear();
    }
    // KeyType bookkeeping can change the text even when the value did not.
    if (UpdateKeyType(section, key, added)) changed = true;
    // A store that leaves the file's text as it was does not rewrite it.
    if (changed) m_changed = true;
}

bool CIniFile::UpdateKeyType(const std::string& section, const std::string& key, bool added) {
    // Only a file brings a "KeyType" section; the store never makes one.
    CSection* types = m_sections.Find(kKeyTypeSection);
    if (!types) return false;
    // Type entries are named section{key}, so section "Display" and key "Font" give
    // "Display{Font}", and every key stored here is recorded as type 0, "CHARACTER".
    const std::string entryKey = section + "{" + key + "}";
    const std::string typeName = GetKeyTypeName(0);
    // An existing type entry is set to "CHARACTER" whether the key is new or not; a missing one is
    // added only for a newly created key.
    if (KEY_STRUCT* entry = types->FindKey(entryKey)) {
        if (entry->value == typeName) return false;
        entry->value = typeName;
        return true;
    }
    if (!added) return false;
    KEY_STRUCT entry;
    entry.state = kKeyChanged;
    entry.key = entryKey;
    entry.value = typeName;
    types->keys.push_back(std::move(entry));
    return true;
}

bool CIniFile::GetValue(const std::string& section, const std::string& key, const char* defaultValue,
                        char* buffer, std::size_t size) const {
    // The buffer is zeroed and gets at most size-1 characters, so it always ends in a NUL;
    // "abcdef" into size 4 gives "abc". The result says whether the key was found, not whether it
    // fit.
    if (!buffer || size == 0) return false;
    std::memset(buffer, 0, size);
    std::string text;
    const bool found = GetValueString(section, key, defaultValue ? defaultValue : "", text);
    std::memcpy(buffer, text.data(), std::min(text.size(), size - 1));
    return found;
}

bool CIniFile::GetValueString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, std::string& out) const {
    // A missing section or key gives the default and false.
    if (const CSection* found = m_sections.Find(section)) {
        if (const KEY_STRUCT* entry = found->FindKey(key)) {
            out = entry->value;
            return true;
        }
    }
    out = defaultValue;
    return false;
}

bool CIniFile::Save() {
    m_lastError.clear();
    // Nothing changed: no write and success, also for a kept-in-place file nobody altered.
    if (!m_changed) return true;
    if (m_keptInPlace) {
        m_lastError = "'" + m_path + "' could not be read and is not replaced";
        return false;
    }
    // On failure m_changed stays set, so a later Save or the destructor tries again.
    if (!m_sections.Write(m_path, &m_lastError)) return false;
    m_changed = false;
    return true;
}

bool CIniFile::Close() {
    // Set before saving, so the destructor never saves again, even when this save failed.
    m_closed = true;
    return Save();
}

// ------------------------------------------------------ the global store

namespace {

// The single store behind IniStore: made on first use, destroyed only by DeleteIniStore.
std::unique_ptr<CIniFile> g_store;
std::function<std::string()> g_pathProvider;

}  // namespace

void SetIniPathProvider(std::function<std::string()> provider) { g_pathProvider = std::move(provider); }

std::string GetIniPath() {
    // Read when the store is made, so a provider set afterwards does not move an existing store.
    return g_pathProvider ? g_pathProvider() : GetTessalyDataFolder() + "Tessaly.ini";
}

// Unlike IniStore it never creates the store; null before first use and after DeleteIniStore.
CIniFile* GetIniStore() { return g_store.get(); }

CIniFile& IniStore() {
    if (!g_store) {
        g_store = std::make_unique<CIniFile>(GetIniPath());
        // The notice about a renamed or kept file is shown once, when the store is made.
        if (!g_store->GetSetAsideNotice().empty())
            ShowMessage(g_store->GetSetAsideNotice(), "Tessaly", MbButtons::Ok, MbIcon::Exclamation);
    }
    return *g_store;
}

bool DeleteIniStore(std::string* error) {
    if (!g_store) return true;
    // The error text is copied out first, because the store is reset even when its final save
    // failed and its unsaved changes are then lost.
    const bool ok = g_store->Close();
    if (!ok && error) *error = g_store->GetLastError();
    g_store.reset();
    return ok;
}

std::string EscapeIniString(const std::string& text) {
    std::string escaped = text;
    // A newline becomes two backslashes and 'n', a carriage return two backslashes and 'r', a
    // blank two backslashes and '_', so the stored value holds no line breaks or blanks;
    // UnescapeIniString reverses them.
    ReplaceAll(escaped, "\n", "\\\\n");
    ReplaceAll(escaped, "\r", "\\\\r");
    ReplaceAll(escaped, " ", "\\\\_");
    return escaped;
}

std::string UnescapeIniString(const std::string& text) {
    std::string plain = text;
    ReplaceAll(plain, "\\\\n", "\n");
    ReplaceAll(plain, "\\\\r", "\r");
    ReplaceAll(plain, "\\\\_", " ");
    // Forms written by older versions.
    ReplaceAll(plain, "Courier\\_New", "Courier New");
    ReplaceAll(plain, "CourierNew", "Courier New");
    ReplaceAll(plain, "default\\_entry", "default entry");
    return plain;
}

void IniWriteDouble(const char* section, const char* key, double value) {
    // %e by the "C" locale's rules, so 0.5 is stored as "5.000000e-01" with six decimals.
    IniStore().SetValue(section, key, FormatC("%e", value));
}

void IniWriteInt(const char* section, const char* key, int value) {
    IniStore().SetValue(section, key, FormatC("%d", value));
}

void IniWriteString(const char* section, const char* key, const std::string& text) {
    IniStore().SetValue(section, key, EscapeIniString(text));
}

double IniReadDouble(const char* section, const char* key, double defaultValue) {
    std::string text;
    // The default is formatted the same way, so it goes through the same parse as a stored value
    // and is rounded like one: a default of 1/3 comes back as 3.333333e-01.
    IniStore().GetValueString(section, key, FormatC("%e", defaultValue), text);
    return CLocaleNumber().TextToDouble(text.c_str());
}

int IniReadInt(const char* section, const char* key, int defaultValue) {
    std::string text;
    IniStore().GetValueString(section, key, FormatC("%d", defaultValue), text);
    // TextToInt clamps, so a stored "99999999999" reads as INT_MAX and text without digits as 0.
    return TextToInt(text.c_str());
}

std::string IniReadString(const char* section, const char* key, const std::string& defaultValue) {
    std::string text;
    IniStore().GetValueString(section, key, defaultValue, text);
    // Unescaping also applies to the default, so a default containing the escape forms comes back
    // unescaped.
    return UnescapeIniString(text);
}
