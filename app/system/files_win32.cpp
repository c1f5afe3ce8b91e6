// Files and folders, the Windows calls: the wide-character ones, so that paths
// with spaces and letters outside the code page work whatever the manifest
// says. Depends on kernel32.
#include <windows.h>

#include <io.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "app/system/files.h"
#include "app/system/files_system.h"
#include "platform/platform_wide_text.h"

// Both slash kinds end a folder name on Windows; findOnPath uses this list to tell a real
// extension from a dot in a folder name.
const char* const kPathSeparators = "/\\";
const char* const kProgramsFrom = "on PATH or beside this program";
const char* const kFfmpegInstall = "put ffmpeg.exe and ffprobe.exe there";

size_t rootLength(const std::string& path) {
    // "C:\x" and "C:/x" give 3 and "\x" gives 1, while the drive-relative "C:x" gives 0.
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) return 3;
    return !path.empty() && (path[0] == '\\' || path[0] == '/') ? 1 : 0;
}

namespace {

// The UTF-8 path is widened so that names outside the code page reach the wide call intact.
DWORD attributes(const std::string& path) { return GetFileAttributesW(widen(path).c_str()); }

}  // namespace

bool makeOneDir(const std::string& path) {
    if (CreateDirectoryW(widen(path).c_str(), nullptr)) return true;
    const DWORD e = GetLastError();
    // Only two system errors have their own errno value; every other failure is reported as
    // EACCES. temporaryFolder depends on the EEXIST mapping to tell a taken name from a real
    // failure.
    errno = e == ERROR_ALREADY_EXISTS ? EEXIST : e == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
    return false;
}

namespace {

// The system's reason, in the words the Linux program uses for the same.
std::string reasonOf(DWORD error) {
    // The strings match strerror's wording on Linux, so messages built from them read the same on
    // both systems.
    switch (error) {
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_WRITE_PROTECT: return "Read-only file system";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "No space left on device";
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return "No such file or directory";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return "the file is in use";
        // Errors with no mapping are shown by their number.
        default: return "Windows error " + std::to_string(error);
    }
}

// A counter shared by all threads, combined with the process id, so that concurrent probes get
// distinct names.
std::atomic<unsigned> g_probeNames{0};

}  // namespace

// The read-only attribute of a folder does not keep files from being made in
// it (Explorer sets it on folders it has customised), and an access list can
// deny what the attributes allow: only making a file tells.
std::string tryCreatingIn(const std::string& dir) {
    // Only name collisions are retried; after 100 of them the answer is the text for an existing
    // file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = dir + "\\.lumivarre-write-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(g_probeNames.fetch_add(1));
        const std::wstring wide = widen(name);
        // CREATE_NEW fails when the name is taken, so no existing file is ever opened or deleted.
        // Share mode 0 keeps other programs out of the probe for the short time it exists.
        const HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            // The handle is closed before the file is deleted, and nothing is kept.
            DeleteFileW(wide.c_str());
            return "";
        }
        const DWORD error = GetLastError();
        // Both codes mean the name was taken, so both lead to another try with the next counter
        // value.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return reasonOf(error);
    }
    return reasonOf(ERROR_FILE_EXISTS);
}

std::string tryOpeningForWriting(const std::string& path) {
    // OPEN_EXISTING neither creates nor truncates. The wide share flags let a file that another
    // program holds open with sharing still pass, while a file locked against writers answers with
    // its sharing violation.
    const HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // reasonOf gives the Linux-style wording, so a missing file here reads "No such file or
    // directory".
    if (h == INVALID_HANDLE_VALUE) return reasonOf(GetLastError());
    CloseHandle(h);
    return "";
}

std::string programPath() {
    // Starts at MAX_PATH characters. A result that fills the whole buffer means the name was cut
    // short, so the buffer doubles (260, 520, 1040 …) until the name fits.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n == 0) return "";
        // Keeps only the n characters written, dropping the NUL padding left in the buffer.
        if (n < path.size()) return narrow(path.substr(0, n));
        path.resize(path.size() * 2);
    }
}

bool isDir(const std::string& path) {
    const DWORD a = attributes(path);
    // INVALID_FILE_ATTRIBUTES has every bit set, including FILE_ATTRIBUTE_DIRECTORY, so failure
    // has to be ruled out before the bit test.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool pathExists(const std::string& path) { return attributes(path) != INVALID_FILE_ATTRIBUTES; }

std::string absolutePath(const std::string& path) {
    // With a null buffer, _wfullpath allocates the result with malloc, which is why it is freed
    // below; on failure the path is returned as given.
    wchar_t* full = _wfullpath(nullptr, widen(path).c_str(), 0);
    if (!full) return path;
    const std::string out = narrow(full);
    std::free(full);
    return out;
}

std::string findOnPath(const std::string& name) {
    const auto dot = name.find_last_of('.');
    // A dot counts as an extension only when no separator follows it: "ffprobe.exe" stays as it
    // is, while "ffmpeg" and "tools.d\ffmpeg" get ".exe" added.
    const bool hasExtension = dot != std::string::npos && name.find_first_of(kPathSeparators, dot) == std::string::npos;
    const std::string file = hasExtension ? name : name + ".exe";
    // Where Windows itself looks first: the program's own folder.
    std::string dirs = programDir();
    // 32767 characters is the largest environment value Windows allows. A result of 0 (unset) or
    // one that does not fit leaves only the program's own folder to search.
    std::wstring wide(32767, L'\0');
    const DWORD n = GetEnvironmentVariableW(L"PATH", &wide[0], static_cast<DWORD>(wide.size()));
    if (n > 0 && n < wide.size()) dirs += ";" + narrow(wide.substr(0, n));
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(';', begin);
        if (end == std::string::npos) end = dirs.size();
        std::string dir = dirs.substr(begin, end - begin);
        // A folder may be written in quotes, for the semicolons in its name.
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
        // Empty entries, including an empty programDir(), are skipped; unlike the POSIX search,
        // they do not stand for the current folder.
        if (!dir.empty()) {
            const std::string candidate = dir + "\\" + file;
            // Only existence is checked, not whether the file can be executed.
            if (pathExists(candidate) && !isDir(candidate)) return candidate;
        }
        begin = end + 1;
    }
    return "";
}

namespace {

// Separate from the probe counter; shared by temporaryFile and temporaryFolder.
std::atomic<unsigned> g_temporaryNames{0};

// The name is the prefix followed by "<process id>-<counter>", for example
// "…lumivarre-log-4120-0".
std::string temporaryName(const std::string& prefix) {
    return prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(g_temporaryNames.fetch_add(1));
}

}  // namespace

std::string temporaryFile(const char* what) {
    wchar_t dir[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    // Zero means the call failed, and a value above MAX_PATH means the folder did not fit the
    // buffer. GetTempPathW's result already ends in a backslash, so the prefix is appended
    // directly.
    if (n == 0 || n > MAX_PATH) return "";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(narrow(dir) + "lumivarre-" + what + "-");
        const HANDLE h = CreateFileW(widen(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return name;
        }
        // Any error other than a taken name ends the search with an empty result.
        if (GetLastError() != ERROR_FILE_EXISTS) return "";
    }
    return "";
}

std::string temporaryFolder(const std::string& prefix) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryName(prefix);
        if (makeOneDir(name)) return name;
        // makeOneDir turns ERROR_ALREADY_EXISTS into EEXIST, so only taken names are retried; any
        // other failure returns with errno left as makeOneDir set it.
        if (errno != EEXIST) return "";
    }
    return "";
}

void setEnvironmentDefault(const char* name, const std::string& value) {
    const std::wstring wideName = widen(name);
    // With a null buffer the call returns the needed size, and 0 means the variable is not set; a
    // value that is already set is left alone.
    if (GetEnvironmentVariableW(wideName.c_str(), nullptr, 0) == 0) {
        SetEnvironmentVariableW(wideName.c_str(), widen(value).c_str());
    }
}
