#pragma once
// Paths of the console's file objects and how a text file or the help file
// reaches a viewer.

#include <string>
#include <vector>

struct SplitPathResult {
    std::string folder;     // with its trailing separator
    std::string title;      // after the last separator
    std::string extension;  // after the last '.' of the title, empty without one
};

// '/' and '\' both separate folders.
SplitPathResult SplitPath(const std::string& name);
// A path starting with "./" or ".\" gets the base folder in place of those
// two characters; other paths stay.
std::string ExpandPath(const std::string& path, const std::string& baseFolder);

// The argument vector that shows a text file for editing: $VISUAL, else
// $EDITOR, else the desktop's default application (xdg-open). A variable's
// value is split at blanks into program and arguments; no shell sees it.
std::vector<std::string> BuildEditorCommand(const std::string& file, const char* visual, const char* editor);
// Why an editor command could not be started (`error` is the errno value),
// as the user reads it: two lines, apart by a line feed.
std::string EditorFailureText(const std::vector<std::string>& command, int error);
// Why an editor command that started ended without showing the file (its
// exit status was not 0), in the same form.
std::string EditorExitText(const std::vector<std::string>& command, int status);
// The argument vector that opens a document (the help file) in the
// desktop's default viewer.
std::vector<std::string> BuildViewerCommand(const std::string& file);
