/*
 * Splits file names into folder, title and extension, expands "./" paths against a base folder,
 * and builds the argument lists and error texts for opening a file in a text editor or viewer. The
 * editor comes from the VISUAL words, else the EDITOR words, else the desktop opener xdg-open. The
 * error texts read the program and the file back from the first and last arguments of that same
 * list.
 */
#include "FilePath.h"

#include <cstring>
#include <sstream>

// Both slash kinds separate folders. "/a/b.txt" gives folder "/a/", title "b.txt" and extension
// "txt"; "notes" gives an empty folder and extension; only the last dot counts, so "x.tar.gz"
// gives "gz".
SplitPathResult SplitPath(const std::string& name) {
    SplitPathResult r;
    const std::size_t slash = name.find_last_of("/\\");
    r.title = slash == std::string::npos ? name : name.substr(slash + 1);
    r.folder = name.substr(0, name.size() - r.title.size());
    const std::size_t dot = r.title.rfind('.');
    if (dot != std::string::npos) r.extension = r.title.substr(dot + 1);
    return r;
}

// Only a leading "./" or ".\" is replaced, and the base is joined as is, so it must end with a
// separator: "./x" with "/home/" gives "/home/x".
std::string ExpandPath(const std::string& path, const std::string& baseFolder) {
    if (path.size() >= 2 && path[0] == '.' && (path[1] == '/' || path[1] == '\\'))
        return baseFolder + path.substr(2);
    return path;
}

namespace {

constexpr const char* kDesktopOpener = "xdg-open";

// Words are split on whitespace with no quoting; a null text gives no words.
std::vector<std::string> SplitWords(const char* text) {
    std::vector<std::string> words;
    std::istringstream in(text ? text : "");
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

}  // namespace

// An empty or blank VISUAL falls through to EDITOR. VISUAL "code -w" gives {"code", "-w", file};
// the file is always the last argument.
std::vector<std::string> BuildEditorCommand(const std::string& file, const char* visual, const char* editor) {
    std::vector<std::string> argv = SplitWords(visual);
    if (argv.empty()) argv = SplitWords(editor);
    if (argv.empty()) argv.push_back(kDesktopOpener);
    argv.push_back(file);
    return argv;
}

// With fewer than two arguments the file part is empty. When the opener itself failed, the text
// asks for an editor setting instead of quoting the errno text.
std::string EditorFailureText(const std::vector<std::string>& command, int error) {
    const std::string program = command.empty() ? std::string() : command.front();
    const std::string file = command.size() > 1 ? command.back() : std::string();
    if (program == kDesktopOpener)
        return "No text editor found for '" + file + "'.\nSet $VISUAL or $EDITOR, or install " +
               kDesktopOpener + ".";
    return "The text editor '" + program + "' could not be started for '" + file + "'.\n" +
           std::strerror(error) + ".";
}

// Reads program and file the same way, for a program that started and ended with the given status.
std::string EditorExitText(const std::vector<std::string>& command, int status) {
    const std::string program = command.empty() ? std::string() : command.front();
    const std::string file = command.size() > 1 ? command.back() : std::string();
    const std::string ended = program + " ended with status " + std::to_string(status);
    if (program == kDesktopOpener)
        return "No text editor opened '" + file + "'.\n" + ended + "; set $VISUAL or $EDITOR.";
    return "The text editor '" + program + "' failed for '" + file + "'.\n" + ended + ".";
}

std::vector<std::string> BuildViewerCommand(const std::string& file) { return {kDesktopOpener, file}; }
