// The sound library under SDL, kept quiet: libasound writes a block of lines
// to stderr at every failed open (no card, no such device), and the show looks
// for a lost or missing device again every second; the engine says it once,
// in one line. Depends on libasound only if SDL loads it (dlopen).
#include <dlfcn.h>

#include "platform/platform.h"

namespace {

void quiet(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void platformQuietSoundLibrary() {
    static const bool done = [] {
        // The same copy SDL loads (by the same name); never closed, so the
        // handler stays for the process's life.
        void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!alsa) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(quiet);
        return true;
    }();
    (void)done;
}
