// Opening and reading a data archive: the bytes are the archive, opened from a
// file the way the program opens one. Every entry of one that opens is read
// whole and given to the song or picture checks; what is refused is refused
// with a message, never a crash.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/engine_integrity.h"
#include "engine/engine_state.h"

using namespace orbisane_detail;

namespace {

// One file for the whole run, rewritten for every input and removed at exit.
// Its name is a plain array: a std::string here would be destroyed before the
// exit handler that needs it runs (handlers run in reverse order, and the
// string's destructor is registered after the handler), and the file stayed.
const char* archivePath() {
    static char name[] = "/tmp/lumivarre-fuzz-XXXXXX";
    static const bool made = [] {
        const int fd = ::mkstemp(name);
        if (fd < 0) return false;
        ::close(fd);
        std::atexit([] { std::remove(name); });
        return true;
    }();
    return made ? name : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = archivePath();
    std::FILE* file = path ? std::fopen(path, "wb") : nullptr;
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return 0;

    if (archiveTryOpen(path).empty()) {
        for (const std::string& name : archiveList()) {
            try {
                const std::vector<uint8_t> bytes = archiveRead(name.c_str());
                checkModuleWhole(bytes.data(), bytes.size());
                checkPictureWhole(bytes.data(), bytes.size());
            } catch (const char*) {
                // A refusal with its message: what the show would report.
            }
        }
    }
    archiveClose();
    return 0;
}
