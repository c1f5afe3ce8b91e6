// The data archive: data.pak, a ZIP file, mounted read-only at the root of
// PhysicsFS's search path (a directory mounts the same way, for development).
#include <physfs.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine_state.h"
#include "platform/platform.h"

namespace orbisane_detail {

namespace {

[[noreturn]] void failArchive(const std::string& path, const char* why) {
    const std::string text = "cannot open data archive \"" + path + "\": " + why;
    platformMessageBox(nullptr, text.c_str(), "Lumivarre", kBoxIconError);
    std::exit(1);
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

void archiveOpen(const char* path) {
    EngineState& e = engine();
    const std::string given = path ? path : "";
    if (given.empty()) failArchive(given, "no path given");
    char resolved[PATH_MAX];
    if (!realpath(given.c_str(), resolved)) failArchive(given, std::strerror(errno));
    if (!PHYSFS_isInit() && !PHYSFS_init(nullptr)) failArchive(given, physfsError());
    e.physfs = true;
    if (!PHYSFS_mount(resolved, "/", 0)) {
        const std::string why = physfsError();
        PHYSFS_deinit();
        e.physfs = false;
        failArchive(given, why.c_str());
    }
    e.archivePath = resolved;
}

void archiveClose() {
    EngineState& e = engine();
    if (e.physfs) PHYSFS_deinit();
    e.physfs = false;
    e.archivePath.clear();
}

bool archiveHas(const char* name) {
    if (!engine().physfs || !name || !*name) return false;
    PHYSFS_Stat st;
    return PHYSFS_stat(name, &st) && st.filetype == PHYSFS_FILETYPE_REGULAR;
}

std::vector<uint8_t> archiveRead(const char* name) {
    if (!name) throwText("data.pak: an entry without a name was asked for");
    if (!archiveHas(name)) throwText("data.pak: no entry \"%s\"", name);
    PHYSFS_File* file = PHYSFS_openRead(name);
    if (!file) throwText("data.pak: cannot open entry \"%s\": %s", name, physfsError());
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
    const PHYSFS_sint64 got = bytes.empty() ? 0 : PHYSFS_readBytes(file, bytes.data(), bytes.size());
    PHYSFS_close(file);
    if (length < 0 || got != length) throwText("data.pak: entry \"%s\" is damaged: %s", name, physfsError());
    return bytes;
}

std::vector<std::string> archiveList() {
    std::vector<std::string> names;
    if (engine().physfs) listInto("", names);
    return names;
}

}  // namespace orbisane_detail
