/*
 * A C stdio handle is wrapped together with a file name that is kept split into folder, title and
 * extension. Reads open through OpenForReading, which refuses anything but regular files, while
 * writes use fopen. Failures can be shown to the user through Report, cut to a length limit.
 * SelectFile asks the function installed by SetFileChoiceAnswer when there is one, and otherwise
 * shows a wxFileDialog. Load and Save reset the section numbers and pass a CArchive to the
 * CSerializable object; Save also saves the ini store.
 */
#include "CUserFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#include <wx/filedlg.h>

#include "CFormat.h"
#include "CIniFile.h"
#include "FilePath.h"
#include "MessageBox.h"
#include "ProcessLauncher.h"
#include "SectionNumbers.h"
#include "suite/FileIO.h"

namespace {

// When this holds a function, every SelectFile call asks it instead of showing a dialog.
FileChoiceAnswer g_fileChoiceAnswer;

// A file to read must be a regular one: a FIFO or a device is refused
// without waiting for a writer or reading for ever. 'reason' tells why not.
std::FILE* OpenForReading(const std::string& name, const char* mode, std::string& reason) {
    int fd = -1;
    const suite::FileResult opened = suite::OpenRegularFile(name.c_str(), fd);
    if (!opened) {
        reason = opened.Text();
        return nullptr;
    }
    // If fdopen fails, no FILE owns the descriptor, so it is closed here; the reason is taken from
    // errno before close can change it.
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        reason = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

// The result always ends in '/'. If current_path fails it returns an empty path, so the result is
// "/".
std::string CurrentFolder() {
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

void SetFileChoiceAnswer(FileChoiceAnswer answer) { g_fileChoiceAnswer = std::move(answer); }

// The folder current at construction is kept for ExpandPath and for the chdir after each file
// dialog.
CUserFile::CUserFile(CSerializable* object) : m_baseFolder(CurrentFolder()), m_object(object) {
    SetFileName(kDefaultName);
}

CUserFile::~CUserFile() { Close(); }

// m_name is only ever assigned here, so the name and its three parts always change together.
void CUserFile::SetFileName(const std::string& name) {
    m_name = name;
    const SplitPathResult parts = SplitPath(name);
    m_folder = parts.folder;
    m_title = parts.title;
    m_extension = parts.extension;
}

// Example: with limit 200, a 300-character message shows only its first 200 characters.
void CUserFile::Report(const std::string& text, std::size_t limit) const {
    ShowMessage(text.substr(0, limit), "Tessaly", MbButtons::Ok, MbIcon::Stop);
}

// Any open file is closed first, so one object holds at most one handle. Modes starting with 'r'
// get the regular-file check; others such as "w" create or truncate through fopen. Read errors are
// cut to 255 characters, write errors to 200.
bool CUserFile::Open(const char* mode, bool report, std::size_t limit) {
    Close();
    std::string reason;
    if (mode[0] == 'r') {
        m_file = OpenForReading(m_name, mode, reason);
    } else {
        m_file = std::fopen(m_name.c_str(), mode);
        if (!m_file) reason = std::strerror(errno);
    }
    if (m_file) return true;
    if (report) Report("'" + m_name + "': " + reason, limit);
    return false;
}

bool CUserFile::OpenRead(int binary, bool report) { return Open(binary == 1 ? "rb" : "r", report, 255); }

bool CUserFile::OpenWrite(int binary, bool report) { return Open(binary == 1 ? "wb" : "w", report, 200); }

// This only probes whether the file can be read: m_file is not touched and nothing is reported.
bool CUserFile::OpenText() {
    std::string reason;
    std::FILE* file = OpenForReading(m_name, "r", reason);
    if (!file) return false;
    std::fclose(file);
    return true;
}

void CUserFile::Close() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

// One character is read ahead and pushed back. A closed file or a read error also counts as end of
// file.
bool CUserFile::IsEOF() const {
    if (!m_file) return true;
    const int c = std::fgetc(m_file);
    if (c == EOF) return true;
    std::ungetc(c, m_file);
    return false;
}

// The size is taken by name, not from the open handle, and is 0 when it cannot be read; it may
// differ from what the handle can actually read.
std::uint64_t CUserFile::GetLength() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(m_name, error);
    return error ? 0 : static_cast<std::uint64_t>(size);
}

// A short read at end of file is no error; only a stream error throws.
std::size_t CUserFile::ReadData(void* buffer, unsigned size) {
    if (!m_file) throw CFileException("'" + m_name + "' is not open");
    const std::size_t n = std::fread(buffer, 1, size, m_file);
    if (n < size && std::ferror(m_file)) throw CFileException("'" + m_name + "': " + std::strerror(errno));
    return n;
}

void CUserFile::Write(const void* data, unsigned size) {
    if (!m_file) throw CFileException("'" + m_name + "' is not open");
    if (std::fwrite(data, 1, size, m_file) != size)
        throw CFileException("'" + m_name + "': " + std::strerror(errno));
}

// Examples: "ab\r\n" gives "ab" and true, "\n" gives "" and true, and a last line without a
// newline is still returned with true. At end of file with nothing read, the result is false.
bool CUserFile::ReadLine(std::string& line) {
    line.clear();
    if (!m_file) return false;
    int c;
    bool any = false;
    while ((c = std::fgetc(m_file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += static_cast<char>(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A stream error throws only when nothing was read; a partial line is returned as it stands.
    if (!any && std::ferror(m_file)) throw CFileException("'" + m_name + "': " + std::strerror(errno));
    return any;
}

// No newline is added. A closed file is reported as EBADF.
bool CUserFile::WriteLine(const std::string& text) {
    if (m_file && std::fputs(text.c_str(), m_file) >= 0) return true;
    Report("'" + m_name + "': " + std::strerror(m_file ? errno : EBADF), 200);
    return false;
}

// The offset is relative to the current position, not to the start.
bool CUserFile::Seek(long offset) {
    if (m_file && std::fseek(m_file, offset, SEEK_CUR) == 0) return true;
    Report("'" + m_name + "': " + std::strerror(m_file ? errno : EBADF), 255);
    return false;
}

// The result is true even when no file is open.
bool CUserFile::SeekToBegin() {
    if (m_file) std::rewind(m_file);
    return true;
}

// m_name stays the old name after a successful rename.
bool CUserFile::Rename(const std::string& newName) {
    if (std::rename(m_name.c_str(), newName.c_str()) == 0) return true;
    Report("'" + m_name + "': " + std::strerror(errno), 200);
    return false;
}

// A failure to remove is ignored, and an open handle is not closed.
void CUserFile::Remove() {
    if (!m_name.empty()) std::remove(m_name.c_str());
}

void CUserFile::ExpandPath(std::string& path) const { path = ::ExpandPath(path, m_baseFolder); }

bool CUserFile::SelectFile(const std::string& filter, const char* title, bool save,
                           const char* initialFolder) {
    // The answer gets the current name; an empty optional counts as cancelling.
    if (g_fileChoiceAnswer) {
        const std::optional<std::string> chosen = g_fileChoiceAnswer(m_name);
        if (!chosen) return false;
        SetFileName(*chosen);
        return true;
    }
    // Saving asks before overwriting; opening accepts only existing files.
    const long style = save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    wxString folder =
        initialFolder && *initialFolder ? wxString::FromUTF8(initialFolder) : wxString::FromUTF8(m_folder);
    // The file dialogs end a filter without a trailing separator.
    wxString wildcard = wxString::FromUTF8(filter);
    while (wildcard.EndsWith("|")) wildcard.RemoveLast();
    // Example: "Text (*.txt)|*.txt||" becomes "Text (*.txt)|*.txt", and a filter made only of '|'
    // falls back to all files.
    if (wildcard.empty()) wildcard = "All Files (*.*)|*";
    wxFileDialog dialog(m_parentWindow, title ? wxString::FromUTF8(title) : wxString(), folder,
                        wxString::FromUTF8(m_title), wildcard, style);
    if (dialog.ShowModal() != wxID_OK) return false;
    SetFileName(dialog.GetPath().utf8_string());
    // The working folder is set to the folder captured at construction.
    if (chdir(m_baseFolder.c_str()) != 0) {
        // The base folder is gone; the chosen name is absolute anyway.
    }
    return true;
}

// Width and height are ignored. The name is expanded against the base folder and kept as the file
// name, and the editor command is built from VISUAL or EDITOR.
bool CUserFile::ShowInNotepad(int, int, EditorFailureReport report) {
    std::string name = m_name;
    ExpandPath(name);
    SetFileName(name);
    const std::vector<std::string> command =
        BuildEditorCommand(name, std::getenv("VISUAL"), std::getenv("EDITOR"));
    // errno is cleared so that a launch failure which sets no errno is reported as ENOENT.
    errno = 0;
    // The editor may end long after this file object is gone: the report
    // keeps only what it needs.
    const long pid = LaunchProcess(command, [command, report](int status) {
        const std::string reason = EditorExitText(command, status);
        if (report)
            report(reason);
        else
            ShowMessage(reason, "Tessaly", MbButtons::Ok, MbIcon::Stop);
    });
    if (pid > 0) return true;
    const int error = errno != 0 ? errno : ENOENT;
    if (report) {
        report(EditorFailureText(command, error));
        return false;
    }
    ShowMessage(FormatC("Process creation error (%ld)", static_cast<long>(error)), "Tessaly", MbButtons::Ok,
                MbIcon::Stop);
    return false;
}

// No file is opened here, and the result is always true. A null name or object keeps the current
// one.
bool CUserFile::Load(const char* name, CSerializable* object) {
    if (name) SetFileName(name);
    if (object) m_object = object;
    CArchive ar(CArchive::kLoad);
    ResetSectionNumbers();
    if (m_object) m_object->Serialize(ar);
    return true;
}

// The file is opened in binary mode, which truncates it, and closed before the ini store is saved;
// a store failure makes the whole save fail.
bool CUserFile::Save(bool report) {
    if (!OpenWrite(1, report)) return false;
    CArchive ar(CArchive::kStore);
    ResetSectionNumbers();
    if (m_object) m_object->Serialize(ar);
    Close();
    CIniFile* store = GetIniStore();
    if (store && !store->Save()) {
        if (report)
            ShowMessage(
                "The settings could not be saved to '" + store->GetPath() + "':\n" + store->GetLastError(),
                "Error", MbButtons::Ok, MbIcon::Stop);
        return false;
    }
    return true;
}
