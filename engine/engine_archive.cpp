// The data archive: data.pak, a ZIP file (a folder of the same files serves
// too, for development). Every entry of a ZIP file is checked against its
// CRC-32 as it opens, so damage is named before anything is decoded. Messages
// name the archive as the user gave it. Depends on the ZIP reading and checks
// of engine_integrity (zlib) and the standard library's file system; no
// archive library, so that both systems read archives with the same code.
//
// Opening comes in two halves, so that the entries are read while the window
// and the GL context come up: the file and its directory (or the folder's
// listing) are looked at at once, then a reader thread reads every entry
// once, checks it and keeps its bytes for whoever takes them (the song's and
// the pictures' decoders, on threads of their own); the main thread meets the
// reader again before any window opens. An entry read a second time is read
// afresh from the file, through a descriptor of its own, and checked again.
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "engine/engine_integrity.h"
#include "engine/engine_state.h"
#include "platform/platform.h"

namespace orbisane_detail {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void failArchive(const std::string& path, const char* why) {
    const std::string text = "cannot open data archive \"" + path + "\": " + why;
    platformMessageBox(nullptr, text.c_str(), "Lumivarre", kBoxIconError);
    platformExit(1);
}

// The archive's file, for reading only and kept from child processes.
int openForReading(const fs::path& path) {
#ifdef _WIN32
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
#else
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
}

void closeFile(int fd) {
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
}

// Names as the archive's listing orders them: folder by folder, each folder's
// names in byte order, a subfolder's files where the subfolder's name falls.
bool listedBefore(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const size_t ai = std::min(a.find('/', i), a.size());
        const size_t bj = std::min(b.find('/', j), b.size());
        const int order = a.compare(i, ai - i, b, j, bj - j);
        if (order != 0) return order < 0;
        i = ai + 1;
        j = bj + 1;
    }
    return a.size() - std::min(i, a.size()) < b.size() - std::min(j, b.size());
}

// The files under a folder, as names relative to it with '/' between parts.
// Symbolic links are passed over: a folder serves only what lies in it. Any
// other entry that is no folder is a file to serve (a named pipe as well).
std::string listFolder(const fs::path& root, std::vector<std::string>& names) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (!fs::is_directory(st) && !fs::is_symlink(st)) names.push_back(it->path().lexically_relative(root).generic_u8string());
    }
    return ec ? ec.message() : "";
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

// The entries of a ZIP file that the reader keeps: each file once, the last
// of a name it holds twice (an archive that was added to holds the newer copy
// later), in the directory's order.
std::vector<KeptEntry> keptEntriesOf(const ZipDirectory& dir) {
    std::map<std::string, size_t> last;
    for (size_t i = 0; i < dir.entries.size(); ++i)
        if (!isZipFolder(dir.entries[i])) last[dir.entries[i].name] = i;
    std::vector<KeptEntry> kept;
    for (size_t i = 0; i < dir.entries.size(); ++i) {
        const auto at = last.find(dir.entries[i].name);
        if (at == last.end() || at->second != i) continue;
        KeptEntry k;
        k.name = dir.entries[i].name;
        k.at = i;
        kept.push_back(std::move(k));
    }
    return kept;
}

// A folder's file whole, or empty with `error` (the whole message).
std::vector<uint8_t> readFolderFile(const fs::path& root, const std::string& name, const char* shown,
                                    std::string& error) {
    std::ifstream in(root / fs::u8path(name), std::ios::binary);
    std::vector<uint8_t> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in) {
        error = std::string(shown) + ": cannot read entry \"" + name + "\": " + std::strerror(errno);
        bytes.clear();
    }
    return bytes;
}

void readEntries(ArchiveReader& r, std::string shown) {
    if (!r.folder) {
        const FileSource source(r.fd);
        size_t next = 0;  // the next kept entry, in the directory's order
        for (size_t i = 0; i < r.directory.entries.size(); ++i) {
            const ZipEntry& entry = r.directory.entries[i];
            if (isZipFolder(entry)) continue;
            {
                std::lock_guard<std::mutex> lock(r.mutex);
                if (r.stop) break;
            }
            const bool kept = next < r.entries.size() && r.entries[next].at == i;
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
            std::vector<uint8_t> bytes = readFolderFile(r.path, entry.name, shown.c_str(), error);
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
    if (r.fd >= 0) closeFile(r.fd);
    r.fd = -1;
    r.directory = ZipDirectory{};
    r.entries.clear();
    r.running = r.done = r.stop = false;
    r.damage.clear();
}

// The file and its directory, or the folder's listing: what can be told
// without reading the entries, which are left to the reader.
std::string beginOpen(const char* path) {
    EngineState& e = engine();
    archiveClose();
    const std::string given = path ? path : "";
    if (given.empty()) return "no path given";
    std::error_code ec;
    const fs::path resolved = fs::canonical(fs::u8path(given), ec);
    if (ec) return ec.message();
    ArchiveReader& r = reader();
    std::vector<KeptEntry> entries;
    ZipDirectory directory;
    int fd = -1;
    const bool folder = fs::is_directory(resolved, ec);
    if (folder) {
        // A folder has no directory of CRCs to hold its files against.
        std::vector<std::string> names;
        const std::string why = listFolder(resolved, names);
        if (!why.empty()) return why;
        std::sort(names.begin(), names.end(), listedBefore);
        for (std::string& name : names) {
            KeptEntry k;
            k.name = std::move(name);
            entries.push_back(std::move(k));
        }
    } else {
        fd = openForReading(resolved);
        if (fd < 0) return std::strerror(errno);
        const std::string broken = readZipDirectory(FileSource(fd), directory);
        if (!broken.empty()) {
            closeFile(fd);
            return broken;
        }
        entries = keptEntriesOf(directory);
    }
    e.archivePath = resolved.u8string();
    e.archiveShownName = given;
    std::lock_guard<std::mutex> lock(r.mutex);
    r.open = true;
    r.path = resolved;
    r.folder = folder;
    r.fd = fd;
    r.directory = std::move(directory);
    r.entries = std::move(entries);
    r.running = true;
    r.thread = std::thread(readEntries, std::ref(r), given);
    return "";
}

// An entry read afresh, checked as the reader checks it; empty with `error`
// (the whole message) when it cannot be read whole.
std::vector<uint8_t> readAgain(const std::string& name, std::string& error) {
    ArchiveReader& r = reader();
    if (r.folder) return readFolderFile(r.path, name, archiveName(), error);
    std::vector<uint8_t> bytes;
    const ZipEntry* entry = nullptr;
    for (const KeptEntry& k : r.entries)
        if (k.name == name) entry = &r.directory.entries[k.at];
    const int fd = entry ? openForReading(r.path) : -1;
    if (fd < 0) {
        error = std::string(archiveName()) + ": cannot open entry \"" + name + "\": " + std::strerror(errno);
        return bytes;
    }
    const std::string why = checkZipEntry(FileSource(fd), r.directory, *entry, &bytes);
    closeFile(fd);
    if (!why.empty()) {
        error = std::string(archiveName()) + ": " + why;
        bytes.clear();
    }
    return bytes;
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
    if (r.fd >= 0) closeFile(r.fd);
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
    ArchiveReader& r = reader();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        r.open = false;
        r.folder = false;
        r.path.clear();
    }
    e.archivePath.clear();
    e.archiveShownName.clear();
}

const char* archiveName() {
    const std::string& shown = engine().archiveShownName;
    return shown.empty() ? "data.pak" : shown.c_str();
}

void archiveThrowMissing(const char* name) {
    bool folder;
    {
        std::lock_guard<std::mutex> lock(reader().mutex);
        folder = reader().open && reader().folder;
    }
    if (folder) throwText("%s: is a folder, with no file \"%s\" in it", archiveName(), name ? name : "");
    throwText("%s: no entry \"%s\"", archiveName(), name ? name : "");
}

bool archiveHas(const char* name) {
    ArchiveReader& r = reader();
    if (!name || !*name) return false;
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.open && std::any_of(r.entries.begin(), r.entries.end(), [&](const KeptEntry& k) { return k.name == name; });
}

std::vector<uint8_t> archiveRead(const char* name) {
    if (!name) throwText("%s: an entry without a name was asked for", archiveName());
    std::vector<uint8_t> bytes;
    std::string error;
    // What the reader kept is handed over once; a second read goes to the archive.
    if (!archiveTake(name, bytes, error)) {
        if (!archiveHas(name)) archiveThrowMissing(name);
        bytes = readAgain(name, error);
    }
    if (!error.empty()) throwText("%s", error.c_str());
    return bytes;
}

std::vector<std::string> archiveList() {
    ArchiveReader& r = reader();
    std::vector<std::string> names;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        if (r.open)
            for (const KeptEntry& k : r.entries) names.push_back(k.name);
    }
    std::sort(names.begin(), names.end(), listedBefore);
    return names;
}

}  // namespace orbisane_detail
