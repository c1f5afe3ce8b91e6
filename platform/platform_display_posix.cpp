// Whether a display server can be reached, asked before SDL starts: X11 through
// libX11 (loaded only for the probe, so a headless run does not need it) and
// Wayland by its socket.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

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
    const bool ok = open && close && platformConnectAskingAgain([&] {
        void* connection = open(display);
        if (connection) close(connection);
        return connection != nullptr;
    });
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
