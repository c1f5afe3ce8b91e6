// The data archive: data.pak, a ZIP file, mounted read-only at the root of
// PhysicsFS's search path (a directory mounts the same way, for development).
// Every entry of a ZIP file is checked against its CRC-32 as it opens, so
// damage is named before anything is decoded. Messages name the archive as
// the user gave it.
//
// Opening comes in two halves, so that the entries are read while the window
// and the GL context come up: the file and its directory are looked at at
// once, then a reader thread inflates every entry once, checks it and keeps
// its bytes for whoever takes them (the song's and the pictures' decoders,
// on threads of their own); the main thread meets the reader again before
// any window opens. The reader of a ZIP file reads it through a descriptor
// of its own; that of a folder reads through PhysicsFS, which no one else
// asks anything until it is done.
#include <fcntl.h>
#include <physfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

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

// Waits, with `lock` held on the reader's mutex, until `ready` or the reader
// has stopped; counted, so that stopReader forgets nothing a waiter still holds.
template <class Ready>
void waitForReader(ArchiveReader& r, std::unique_lock<std::mutex>& lock, Ready ready) {
    ++r.waiting;
    r.changed.wait(lock, [&] { return ready() || r.done; });
    if (--r.waiting == 0) r.changed.notify_all();
}

ArchiveReader& reader() { return engine().loading.reader; }

// The names of a ZIP file's entries that the reader keeps: each file once
// (PhysicsFS serves a name the archive holds twice as it sees fit, so such
// a name is left to it).
std::vector<KeptEntry> keptEntriesOf(const ZipDirectory& dir) {
    std::vector<KeptEntry> kept;
    for (const ZipEntry& entry : dir.entries) {
        if (isZipFolder(entry)) continue;
        KeptEntry k;
        k.name = entry.name;
        kept.push_back(std::move(k));
    }
    std::vector<std::string> names;
    for (const KeptEntry& k : kept) names.push_back(k.name);
    std::sort(names.begin(), names.end());
    std::vector<KeptEntry> once;
    for (KeptEntry& k : kept) {
        const auto range = std::equal_range(names.begin(), names.end(), k.name);
        if (range.second - range.first == 1) once.push_back(std::move(k));
    }
    return once;
}

std::vector<uint8_t> readThroughPhysfs(const char* name, std::string& error);

void readEntries(ArchiveReader& r) {
    if (r.fd >= 0) {
        const FileSource source(r.fd);
        size_t next = 0;  // the next kept entry, in the directory's order
        for (const ZipEntry& entry : r.directory.entries) {
            if (isZipFolder(entry)) continue;
            {
                std::lock_guard<std::mutex> lock(r.mutex);
                if (r.stop) break;
            }
            const bool kept = next < r.entries.size() && r.entries[next].name == entry.name;
            std::vector<uint8_t> bytes;
            const std::string why = checkZipEntry(source, r.directory, entry, kept ? &bytes : nullptr);
            std::lock_guard<std::mutex> lock(r.mutex);
            if (!why.empty()) {
                r.damage = why;
                break;
            }
            if (kept) {
                r.entries[next].bytes = std::move(bytes);
                r.entries[next].ready = true;
                ++next;
                r.changed.notify_all();
            }
        }
    } else {
        for (KeptEntry& entry : r.entries) {
            {
                std::lock_guard<std::mutex> lock(r.mutex);
                if (r.stop) break;
            }
            std::string error;
            std::vector<uint8_t> bytes = readThroughPhysfs(entry.name.c_str(), error);
            std::lock_guard<std::mutex> lock(r.mutex);
            entry.bytes = std::move(bytes);
            entry.error = std::move(error);
            entry.ready = true;
            r.changed.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(r.mutex);
    r.done = true;
    r.changed.notify_all();
}

void askReaderToStop() {
    ArchiveReader& r = reader();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.stop = true;
}

// Stops the reader (at the next entry) and forgets what it kept.
void stopReader() {
    ArchiveReader& r = reader();
    askReaderToStop();
    if (r.thread.joinable()) r.thread.join();
    // The reader is done, so each waiter is on its way out; what it looks at
    // stays until the last has gone.
    std::unique_lock<std::mutex> lock(r.mutex);
    r.changed.wait(lock, [&] { return r.waiting == 0; });
    if (r.fd >= 0) ::close(r.fd);
    r.fd = -1;
    r.directory = ZipDirectory{};
    r.entries.clear();
    r.running = r.done = r.stop = false;
    r.damage.clear();
}

// The file and its directory, then PhysicsFS: what can be told without
// reading the entries. A ZIP file's entries are left to the reader.
std::string beginOpen(const char* path) {
    EngineState& e = engine();
    loaderStop();
    const std::string given = path ? path : "";
    if (given.empty()) return "no path given";
    char resolved[PATH_MAX];
    if (!realpath(given.c_str(), resolved)) return std::strerror(errno);
    struct stat st;
    if (::stat(resolved, &st) != 0) return std::strerror(errno);
    ArchiveReader& r = reader();
    // A folder has no directory of CRCs to hold its files against.
    if (!S_ISDIR(st.st_mode)) {
        r.fd = ::open(resolved, O_RDONLY | O_CLOEXEC);
        if (r.fd < 0) return std::strerror(errno);
        const std::string broken = readZipDirectory(FileSource(r.fd), r.directory);
        if (!broken.empty()) {
            stopReader();
            return broken;
        }
    }
    if (!PHYSFS_isInit() && !PHYSFS_init(nullptr)) {
        stopReader();
        return physfsError();
    }
    e.physfs = true;
    if (!PHYSFS_mount(resolved, "/", 0)) {
        std::string why = physfsError();
        // Damage inside is named first, as when the entries are checked
        // before the archive is mounted.
        if (r.fd >= 0) {
            const std::string damaged = checkZipEntries(FileSource(r.fd));
            if (!damaged.empty()) why = damaged;
        }
        archiveClose();
        return why;
    }
    e.archivePath = resolved;
    e.archiveShownName = given;
    std::vector<KeptEntry> entries;
    if (r.fd >= 0) {
        entries = keptEntriesOf(r.directory);
    } else {
        for (const std::string& name : archiveList()) {
            KeptEntry k;
            k.name = name;
            entries.push_back(std::move(k));
        }
    }
    std::lock_guard<std::mutex> lock(r.mutex);
    r.entries = std::move(entries);
    r.running = true;
    r.thread = std::thread(readEntries, std::ref(r));
    return "";
}

// A folder's reader has PhysicsFS to itself: others wait until it is done.
void waitForFolderReader() {
    ArchiveReader& r = reader();
    std::unique_lock<std::mutex> lock(r.mutex);
    if (r.running && r.fd < 0) waitForReader(r, lock, [] { return false; });
}

}  // namespace

std::string archiveTryBegin(const char* path) { return beginOpen(path); }

void archiveAskReaderToStop() { askReaderToStop(); }

void archiveStopReader() { stopReader(); }

std::string archiveFinishReading() {
    ArchiveReader& r = reader();
    if (!r.running) return "";
    r.thread.join();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.running = false;
    if (r.fd >= 0) ::close(r.fd);
    r.fd = -1;
    return r.damage;
}

bool archiveTake(const std::string& name, std::vector<uint8_t>& bytes, std::string& error) {
    ArchiveReader& r = reader();
    std::unique_lock<std::mutex> lock(r.mutex);
    const auto at = std::find_if(r.entries.begin(), r.entries.end(), [&](const KeptEntry& k) { return k.name == name; });
    if (at == r.entries.end() || at->taken) return false;
    if (r.running) waitForReader(r, lock, [&] { return at->ready; });
    if (!at->ready) return false;
    at->taken = true;
    bytes = std::move(at->bytes);
    error = std::move(at->error);
    return true;
}

std::string archiveTryOpen(const char* path) {
    std::string why = archiveTryBegin(path);
    if (!why.empty()) return why;
    why = archiveFinishReading();
    if (!why.empty()) archiveClose();
    return why;
}

void archiveOpen(const char* path) {
    const std::string why = archiveTryBegin(path);
    if (!why.empty()) failArchive(path ? path : "", why.c_str());
}

void archiveFinishOpen() {
    const std::string why = archiveFinishReading();
    if (!why.empty()) {
        const std::string shown = engine().archiveShownName;
        archiveClose();
        failArchive(shown, why.c_str());
    }
}

void archiveClose() {
    EngineState& e = engine();
    loaderStop();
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
    waitForFolderReader();
    if (!engine().physfs || !name || !*name) return false;
    PHYSFS_Stat st;
    return PHYSFS_stat(name, &st) && st.filetype == PHYSFS_FILETYPE_REGULAR;
}

namespace {

// Empty with `error` (the whole message) when the file cannot be read whole.
std::vector<uint8_t> readThroughPhysfs(const char* name, std::string& error) {
    PHYSFS_File* file = PHYSFS_openRead(name);
    if (!file) {
        error = std::string(archiveName()) + ": cannot open entry \"" + name + "\": " + physfsError();
        return {};
    }
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
    const PHYSFS_sint64 got = bytes.empty() ? 0 : PHYSFS_readBytes(file, bytes.data(), bytes.size());
    PHYSFS_close(file);
    if (length < 0 || got != length) {
        error = std::string(archiveName()) + ": entry \"" + name + "\" is damaged: " + physfsError();
        return {};
    }
    return bytes;
}

}  // namespace

std::vector<uint8_t> archiveRead(const char* name) {
    if (!name) throwText("%s: an entry without a name was asked for", archiveName());
    std::vector<uint8_t> bytes;
    std::string error;
    // What the reader kept is handed over once; a second read goes to the archive.
    if (!archiveTake(name, bytes, error)) {
        if (!archiveHas(name)) throwText("%s: no entry \"%s\"", archiveName(), name);  // waits for a folder's reader
        bytes = readThroughPhysfs(name, error);
    }
    if (!error.empty()) throwText("%s", error.c_str());
    return bytes;
}

std::vector<std::string> archiveList() {
    waitForFolderReader();
    std::vector<std::string> names;
    if (engine().physfs) listInto("", names);
    return names;
}

}  // namespace orbisane_detail
