// The data archive: data.pak, a ZIP file, mounted read-only at the root of
// PhysicsFS's search path (a directory mounts the same way, for development).
// Every entry of a ZIP file is checked against its CRC-32 as it opens, so
// damage is named before anything is decoded. Messages name the archive as
// the user gave it.
#include <fcntl.h>
#include <physfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine_integrity.h"
#include "engine/engine_state.h"
#include "platform/platform.h"

namespace orbisane_detail {

namespace {

[[noreturn]] void failArchive(const std::string& path, const char* why) {
    const std::string text = "cannot open data archive \"" + path + "\": " + why;
    platformMessageBox(nullptr, text.c_str(), "Lumivarre", kBoxIconError);
    platformExit(1);
}

const char* physfsError() {
    const PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
    if (code == PHYSFS_ERR_UNSUPPORTED) return "not a ZIP archive";
    return PHYSFS_getErrorByCode(code);
}

void listInto(const std::string& dir, std::vector<std::string>& out) {
    char** names = PHYSFS_enumerateFiles(dir.c_str());
    if (!names) return;
    for (char** n = names; *n; ++n) {
        const std::string full = dir.empty() ? *n : dir + "/" + *n;
        PHYSFS_Stat st;
        if (PHYSFS_stat(full.c_str(), &st) && st.filetype == PHYSFS_FILETYPE_DIRECTORY)
            listInto(full, out);
        else
            out.push_back(full);
    }
    PHYSFS_freeList(names);
}

}  // namespace

std::string archiveTryOpen(const char* path) {
    EngineState& e = engine();
    const std::string given = path ? path : "";
    if (given.empty()) return "no path given";
    char resolved[PATH_MAX];
    if (!realpath(given.c_str(), resolved)) return std::strerror(errno);
    struct stat st;
    if (::stat(resolved, &st) != 0) return std::strerror(errno);
    // A folder has no directory of CRCs to hold its files against.
    if (!S_ISDIR(st.st_mode)) {
        const int fd = ::open(resolved, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return std::strerror(errno);
        const std::string damaged = checkZipEntries(FileSource(fd));
        ::close(fd);
        if (!damaged.empty()) return damaged;
    }
    if (!PHYSFS_isInit() && !PHYSFS_init(nullptr)) return physfsError();
    e.physfs = true;
    if (!PHYSFS_mount(resolved, "/", 0)) {
        const std::string why = physfsError();
        archiveClose();
        return why;
    }
    e.archivePath = resolved;
    e.archiveShownName = given;
    return "";
}

void archiveOpen(const char* path) {
    const std::string why = archiveTryOpen(path);
    if (!why.empty()) failArchive(path ? path : "", why.c_str());
}

void archiveClose() {
    EngineState& e = engine();
    if (e.physfs) PHYSFS_deinit();
    e.physfs = false;
    e.archivePath.clear();
    e.archiveShownName.clear();
}

const char* archiveName() {
    const std::string& shown = engine().archiveShownName;
    return shown.empty() ? "data.pak" : shown.c_str();
}

bool archiveHas(const char* name) {
    if (!engine().physfs || !name || !*name) return false;
    PHYSFS_Stat st;
    return PHYSFS_stat(name, &st) && st.filetype == PHYSFS_FILETYPE_REGULAR;
}

std::vector<uint8_t> archiveRead(const char* name) {
    if (!name) throwText("%s: an entry without a name was asked for", archiveName());
    if (!archiveHas(name)) throwText("%s: no entry \"%s\"", archiveName(), name);
    PHYSFS_File* file = PHYSFS_openRead(name);
    if (!file) throwText("%s: cannot open entry \"%s\": %s", archiveName(), name, physfsError());
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
    const PHYSFS_sint64 got = bytes.empty() ? 0 : PHYSFS_readBytes(file, bytes.data(), bytes.size());
    PHYSFS_close(file);
    if (length < 0 || got != length)
        throwText("%s: entry \"%s\" is damaged: %s", archiveName(), name, physfsError());
    return bytes;
}

std::vector<std::string> archiveList() {
    std::vector<std::string> names;
    if (engine().physfs) listInto("", names);
    return names;
}

}  // namespace orbisane_detail
