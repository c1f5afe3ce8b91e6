// Files and folders, the POSIX calls: /proc/self/exe, stat, mkdir, access,
// mkstemp, mkdtemp.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app/system/files.h"
#include "app/system/files_system.h"

const char* const kPathSeparators = "/";
const char* const kProgramsFrom = "on PATH";
const char* const kFfmpegInstall = "install the ffmpeg package";

size_t rootLength(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

bool makeOneDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

bool isWritable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

std::string programPath() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

bool isDir(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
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

std::string temporaryFolder(const std::string& prefix) {
    std::string name = prefix + "XXXXXX";
    return ::mkdtemp(&name[0]) ? name : "";
}

void setEnvironmentDefault(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 0); }
