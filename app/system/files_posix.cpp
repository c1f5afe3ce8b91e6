// Files and folders, the POSIX calls: /proc/self/exe, stat, mkdir, open,
// access, mkstemp, mkdtemp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/system/files.h"
#include "app/system/files_system.h"

const char* const kPathSeparators = "/";
const char* const kProgramsFrom = "on PATH";
const char* const kFfmpegInstall = "install the ffmpeg package";

// Only a leading '/' counts as a root: "/usr/bin" gives 1 and "usr/bin" gives 0.
size_t rootLength(const std::string& path) { return !path.empty() && path[0] == '/' ? 1 : 0; }

// Makes a single level, so a missing parent fails with ENOENT; the 0777 mode is further narrowed
// by the process umask.
bool makeOneDir(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

namespace {

// Shared by every thread of the process, so two probes running at once never pick the same name;
// the process id in the name keeps different processes apart.
std::atomic<unsigned> g_probeNames{0};

}  // namespace

std::string tryCreatingIn(const std::string& dir) {
    // Retries only while the name is taken, for example by a probe an earlier run left behind.
    // After 100 collisions the reason reported is EEXIST's text.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = dir + "/.lumivarre-write-test-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(g_probeNames.fetch_add(1));
        // O_EXCL makes the open fail rather than reuse a file that is already there, so the unlink
        // below only ever removes the probe this call created.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name.c_str());
            return "";
        }
        // Any failure other than a name collision, such as EACCES or EROFS, is the answer itself,
        // worded as strerror words it.
        if (errno != EEXIST) return std::strerror(errno);
    }
    return std::strerror(EEXIST);
}

std::string tryOpeningForWriting(const std::string& path) {
    struct stat st;
    // A pipe or a device is asked, not opened: opening a pipe would wait for
    // its reader.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return ::access(path.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
    // With neither O_CREAT nor O_TRUNC, the file must already exist and its contents are left as
    // they are.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return "";
}

std::string programPath() {
    char path[PATH_MAX];
    // readlink writes no terminating NUL, so the string is built from the returned length n; a
    // result of -1 (no /proc, for instance) falls through to the empty path.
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
    // When getcwd fails the relative path comes back unchanged. Nothing is normalised: "out/x" run
    // from /home/u becomes "/home/u/out/x".
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to the two usual system folders.
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    // The `<=` lets a final empty entry be visited: "/bin:" is searched as "/bin" and then ".".
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos) end = dirs.size();
        // An empty entry, such as the gap in "a::b" or a leading ':', stands for the current
        // folder.
        const std::string dir = end > begin ? dirs.substr(begin, end - begin) : ".";
        const std::string candidate = dir + "/" + name;
        // X_OK also holds for a searchable folder, so folders are ruled out separately.
        if (::access(candidate.c_str(), X_OK) == 0 && !isDir(candidate)) return candidate;
        begin = end + 1;
    }
    return "";
}

std::string temporaryFile(const char* what) {
    // mkstemp replaces the six X's in place and creates the file exclusively, which is why a
    // writable buffer is passed instead of c_str().
    std::string name = std::string("/tmp/lumivarre-") + what + "-XXXXXX";
    const int fd = ::mkstemp(&name[0]);
    if (fd < 0) return "";
    ::close(fd);
    return name;
}

std::string temporaryFolder(const std::string& prefix) {
    // `prefix` carries its own folder; mkdtemp fills in the X's and creates the folder with mode
    // 0700.
    std::string name = prefix + "XXXXXX";
    return ::mkdtemp(&name[0]) ? name : "";
}

// An overwrite flag of 0 makes setenv leave any value that is already set, including an empty one.
void setEnvironmentDefault(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 0); }
