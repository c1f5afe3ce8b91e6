// Files and folders: what every system shares, on top of the system's own
// calls (files_posix.cpp, files_win32.cpp).
#include "app/system/files.h"

#include <cerrno>
#include <cstring>

#include "app/system/files_system.h"

// "/opt/show/bin/show" gives "/opt/show/bin"; a path with no separator gives "".
std::string programDir() {
    const std::string exe = programPath();
    const auto slash = exe.find_last_of(kPathSeparators);
    return slash == std::string::npos ? "" : exe.substr(0, slash);
}

// "a/b/c" gives "a/b" and "c" gives "."; a last separator inside the root (rootLength) returns the
// root, keeping its separator.
std::string parentDir(const std::string& path) {
    const auto slash = path.find_last_of(kPathSeparators);
    if (slash == std::string::npos) return ".";
    const size_t root = rootLength(path);
    if (slash < root) return path.substr(0, root);
    return path.substr(0, slash);
}

// Parents are created first, recursively; the parent != path test ends the recursion at the root.
bool makeDirs(const std::string& path) {
    if (path.empty() || isDir(path)) return true;
    const std::string parent = parentDir(path);
    if (parent != path && !makeDirs(parent)) return false;
    // EEXIST alone is not a failure; the isDir check below decides.
    if (!makeOneDir(path) && errno != EEXIST) return false;
    if (isDir(path)) return true;
    errno = ENOTDIR;  // a file of that name is in the way
    return false;
}

// An empty string when writing looks possible, else a message starting with the option and path;
// the folder is tested by creating something in it, and an existing file by opening it.
std::string checkWritableFile(const std::string& path, const std::string& option) {
    if (isDir(path)) return option + " " + path + ": is a folder, not a file";
    const std::string dir = parentDir(path);
    if (!isDir(dir)) return option + " " + path + ": the folder " + dir + " does not exist";
    std::string why = tryCreatingIn(dir);
    if (!why.empty()) return option + " " + path + ": the folder " + dir + " is not writable (" + why + ")";
    if (pathExists(path) && !(why = tryOpeningForWriting(path)).empty())
        return option + " " + path + ": the file is not writable (" + why + ")";
    return "";
}

// The hint is added only to the not-a-folder message; an empty string means the folder exists and
// accepts new files.
std::string prepareFolder(const std::string& path, const std::string& option, const std::string& hint) {
    if (pathExists(path) && !isDir(path)) return option + " " + path + ": exists and is not a folder" + hint;
    if (!makeDirs(path)) return option + " " + path + ": cannot create the folder: " + std::strerror(errno);
    const std::string why = tryCreatingIn(path);
    if (!why.empty()) return option + " " + path + ": the folder is not writable (" + why + ")";
    return "";
}
