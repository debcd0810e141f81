/*
 * Maps archive entry names onto a base folder. Backslashes are turned into slashes first. A name
 * is rejected when it is empty, absolute, drive-prefixed or has a ".." step. Then each folder
 * level of an accepted name is created in turn below the base.
 */
#include "ZipTargetPath.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <sys/stat.h>

std::string ZipWithSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool ZipNameLeavesFolder(const std::string& rawName) {
    const std::string name = ZipWithSlashes(rawName);
    if (name.empty() || name.front() == '/') return true;
    if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))) return true;
    std::size_t start = 0;
    // The bound `<=` also visits the last segment after the final slash. The segment must equal
    // ".." exactly, so "a/..b" passes while "a/.." is refused.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

bool ZipEnsureFolder(const std::string& base, const std::string& rawPath) {
    const std::string path = ZipWithSlashes(rawPath);
    bool created = true;
    // Every prefix up to each slash, and finally the whole path (substr to npos), is made a
    // folder. With base "/out/" and path "a/b", that gives "/out/a" and then "/out/a/b". base is
    // joined with no separator, so it must end in one.
    for (std::size_t slash = path.find('/');; slash = path.find('/', slash + 1)) {
        const std::string level = path.substr(0, slash);
        // Empty levels and levels ending in a slash come from a leading or doubled slash; they
        // name a level already handled.
        if (!level.empty() && level.back() != '/') {
            const std::string folder = base + level;
            struct stat info {};
            // An existing directory counts as success, but an existing non-directory does not. A
            // failed level does not stop the loop, so later levels are still attempted.
            if (mkdir(folder.c_str(), 0777) != 0 &&
                !(errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
                created = false;
        }
        if (slash == std::string::npos) break;
    }
    return created;
}
