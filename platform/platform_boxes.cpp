// Modal message boxes (the system's own: platform_box_*.cpp), always echoed to
// stderr; only stderr when headless or when no display can be reached, so
// nothing ever waits for a click that cannot come.
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/platform_state.h"

namespace {

bool canShowBoxes() {
    const PlatformState& p = platformState();
    if (p.boxesToStderrOnly || p.headless || !platformHasDisplay()) return false;
    // The offscreen and dummy drivers have no screen to put a box on.
    const char* forced = SDL_getenv("SDL_VIDEODRIVER");
    if (forced && (std::strcmp(forced, "offscreen") == 0 || std::strcmp(forced, "dummy") == 0)) return false;
    const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    return !(driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0));
}

}  // namespace

void platformMessageBox(void* owner, const char* text, const char* caption, unsigned style) {
    const char* body = text ? text : "";
    const char* title = caption ? caption : "";
    const size_t length = std::strlen(body);
    std::fprintf(stderr, "%s: %s%s", title, body, length && body[length - 1] == '\n' ? "" : "\n");
    std::fflush(stderr);
    if (platformState().boxObserver) {
        platformState().boxObserver(PlatformBoxRecord{body, title, style});
        return;
    }
    if (!canShowBoxes()) return;
    platformShowBox(owner, body, title, style);
}

void platformSetBoxObserver(std::function<void(const PlatformBoxRecord&)> observer) {
    platformState().boxObserver = std::move(observer);
}

void platformSetBoxesToStderrOnly(bool onlyStderr) { platformState().boxesToStderrOnly = onlyStderr; }

void platformSetHeadless(bool headless) { platformState().headless = headless; }
