// GL entry points, buffer swap and the desktop's displays (the display probe
// is per system: platform_display_*.cpp).
#include <SDL2/SDL.h>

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

bool platformStartVideo() {
    return platformConnectAskingAgain([] { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; });
}

namespace {

// SDL's video for a query, started and stopped around it when nobody else has
// it running (the setup dialog asks before the engine starts).
template <typename F>
auto withVideo(F query) {
    const bool started = !SDL_WasInit(SDL_INIT_VIDEO);
    if (started && !platformStartVideo()) return query(false);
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
