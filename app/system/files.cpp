// Files and folders, on POSIX.
#include "app/system/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

std::string programPath() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string programDir() {
    const std::string exe = programPath();
    const auto slash = exe.find_last_of('/');
    return slash == std::string::npos ? "" : exe.substr(0, slash);
}

std::string parentDir(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool isDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool makeDirs(const std::string& path) {
    if (path.empty() || isDir(path)) return true;
    const std::string parent = parentDir(path);
    if (parent != path && !makeDirs(parent)) return false;
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (isDir(path)) return true;
    errno = ENOTDIR;  // a file of that name is in the way
    return false;
}

std::string checkWritableFile(const std::string& path, const std::string& option) {
    if (isDir(path)) return option + " " + path + ": is a folder, not a file";
    const std::string dir = parentDir(path);
    if (!isDir(dir)) return option + " " + path + ": the folder " + dir + " does not exist";
    if (::access(dir.c_str(), W_OK) != 0) return option + " " + path + ": the folder " + dir + " is not writable";
    if (pathExists(path) && ::access(path.c_str(), W_OK) != 0) return option + " " + path + ": the file is not writable";
    return "";
}

std::string prepareFolder(const std::string& path, const std::string& option, const std::string& hint) {
    if (pathExists(path) && !isDir(path)) return option + " " + path + ": exists and is not a folder" + hint;
    if (!makeDirs(path)) return option + " " + path + ": cannot create the folder: " + std::strerror(errno);
    if (::access(path.c_str(), W_OK) != 0) return option + " " + path + ": the folder is not writable";
    return "";
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        const std::string dir = end > begin ? dirs.substr(begin, end - begin) : ".";
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0 && !isDir(candidate)) return candidate;
        begin = end + 1;
    }
    return "";
}

std::string temporaryFile(const char* what) {
    std::string name = std::string("/tmp/lumivarre-") + what + "-XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    if (fd < 0) return "";
    ::close(fd);
    return name;
}
