#pragma once
// The folder choice: existing folders only, starting in the given folder
// (the current directory when empty).

class wxWindow;

constexpr unsigned kMaxPathBuffer = 260;

// False at once for a buffer that is null or shorter than 260 bytes; the
// result starts empty and holds the chosen folder (at most size - 1
// characters) when the user chose one.
bool BrowseForFolder(wxWindow* owner, const char* startFolder, char* result, unsigned size);
