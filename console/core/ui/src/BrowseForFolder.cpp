/*
 * Shows a directory picker that only accepts existing folders. The chosen path is copied as UTF-8,
 * NUL-terminated, into a caller buffer of at least kMaxPathBuffer bytes.
 */
#include "BrowseForFolder.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include <wx/dirdlg.h>

bool BrowseForFolder(wxWindow* owner, const char* startFolder, char* result, unsigned size) {
    if (!result || size < kMaxPathBuffer) return false;
    // Emptying the buffer first means every later false return leaves "" in it.
    result[0] = '\0';
    std::string start = startFolder ? startFolder : "";
    if (start.empty()) {
        std::error_code error;
        // An empty start folder falls back to the working directory, or "" if that lookup fails.
        start = std::filesystem::current_path(error).string();
    }
    wxDirDialog dialog(owner, wxDirSelectorPromptStr, wxString::FromUTF8(start),
                       wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return false;
    const std::string chosen = dialog.GetPath().utf8_string();
    if (chosen.empty()) return false;
    // A path longer than size - 1 bytes is cut off at that length.
    std::strncpy(result, chosen.c_str(), size - 1);
    result[size - 1] = '\0';
    return true;
}
