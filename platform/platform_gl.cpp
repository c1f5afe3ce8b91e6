// GL entry points, buffer swap, the display probe and the desktop's displays.
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

void* platformGetProcAddress(const char* name) {
    if (!name || !SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    return SDL_GL_GetProcAddress(name);
}

void platformSwapBuffers(void* hdc) {
    if (hdc) SDL_GL_SwapWindow(static_cast<SDL_Window*>(hdc));
}

namespace {

// Opens and closes an X connection through libX11, loaded only for the probe so
// the program does not need it when it runs headless.
bool x11Reachable(const char* display) {
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return false;
    using OpenFn = void* (*)(const char*);
    using CloseFn = int (*)(void*);
    auto open = reinterpret_cast<OpenFn>(dlsym(lib, "XOpenDisplay"));
    auto close = reinterpret_cast<CloseFn>(dlsym(lib, "XCloseDisplay"));
    bool ok = false;
    if (open && close) {
        if (void* connection = open(display)) {
            close(connection);
            ok = true;
        }
    }
    dlclose(lib);
    return ok;
}

bool waylandReachable(const char* name) {
    std::string path = name;
    if (path.empty()) return false;
    if (path[0] != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime) return false;
        path = std::string(runtime) + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

}  // namespace

bool platformHasDisplay() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    return (wayland && *wayland && waylandReachable(wayland)) || (x11 && *x11 && x11Reachable(x11));
}

namespace {

// SDL's video for a query, started and stopped around it when nobody else has
// it running (the setup dialog asks before the engine starts).
template <typename F>
auto withVideo(F query) {
    const bool started = !SDL_WasInit(SDL_INIT_VIDEO);
    if (started && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return query(false);
    auto result = query(true);
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return result;
}

}  // namespace

int platformDisplayCount() {
    return withVideo([](bool ok) { return ok ? std::max(0, SDL_GetNumVideoDisplays()) : 0; });
}

bool platformDisplayBounds(int display, PlatformRect& bounds) {
    return withVideo([&](bool ok) {
        SDL_Rect r;
        if (!ok || SDL_GetDisplayBounds(display, &r) != 0) return false;
        bounds = PlatformRect{r.x, r.y, r.w, r.h};
        return true;
    });
}
