// Modal message boxes (the system's own: platform_box_*.cpp), always echoed to
// stderr; only stderr when headless or when no display can be reached, so
// nothing ever waits for a click that cannot come, and closed by an interrupt.
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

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

// How often the box's watcher looks for an interrupt, and how long it lets a
// closed box take to return before it ends the process itself (a box the
// system draws in this process, which no child holds, cannot be closed).
constexpr auto kWatchEvery = std::chrono::milliseconds(20);
constexpr auto kCloseWithin = std::chrono::seconds(2);

// Shows the box while a thread of its own watches for an interrupt; true when
// one arrived while it was up (it was closed then).
bool showUnlessInterrupted(void* owner, const char* text, const char* caption, unsigned style) {
    const int before = platformInterruptsReceived();
    const unsigned long thread = platformBoxThread();
    std::atomic<bool> open{true};
    std::thread watcher([&] {
        auto since = std::chrono::steady_clock::time_point{};
        while (open.load()) {
            if (platformInterruptsReceived() != before) {
                const auto now = std::chrono::steady_clock::now();
                if (since == std::chrono::steady_clock::time_point{}) since = now;
                if (now - since > kCloseWithin) std::_Exit(kPlatformExitInterrupted);
                platformCloseBox(thread);
            }
            std::this_thread::sleep_for(kWatchEvery);
        }
    });
    platformShowBox(owner, text, caption, style);
    open.store(false);
    watcher.join();
    return platformInterruptsReceived() != before;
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
    // Counted from here on, whenever the box comes: a signal's default action
    // would end this process and leave the box's child on the screen.
    platformInstallSignalHandlers();
    if (showUnlessInterrupted(owner, body, title, style)) platformExit(kPlatformExitInterrupted);
}

void platformSetBoxObserver(std::function<void(const PlatformBoxRecord&)> observer) {
    platformState().boxObserver = std::move(observer);
}

void platformSetBoxesToStderrOnly(bool onlyStderr) { platformState().boxesToStderrOnly = onlyStderr; }

void platformSetHeadless(bool headless) { platformState().headless = headless; }
