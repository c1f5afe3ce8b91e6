// The message pump on SDL events, with interrupts (platform_interrupts_*.cpp)
// folded in as quit messages: closing the window, Ctrl-C and a polite kill
// all start the show's fade-out the same way.
#include <SDL2/SDL.h>

#include <string>

#include "platform/platform_state.h"

namespace {

int keyCodeOf(SDL_Keycode key) {
    if (key == SDLK_ESCAPE) return kPlatformKeyEscape;
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return kPlatformKeyReturn;
    if (key == SDLK_F11) return kPlatformKeyF11;
    // Letters as upper-case codes, the way key-down messages name them.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    return static_cast<int>(key);
}

}  // namespace

bool platformPeekMessage(PlatformMessage& message) {
    message = PlatformMessage{};
    PlatformState& p = platformState();
    const int received = platformInterruptsReceived();
    if (p.signalsReported != received) {
        p.signalsReported = received;
        message.kind = PlatformMessageKind::Quit;
        return true;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    SDL_Event event;
    if (!SDL_PollEvent(&event)) return false;
    switch (event.type) {
        case SDL_QUIT:  // also what closing the show's only window sends
            message.kind = PlatformMessageKind::Quit;
            break;
        case SDL_KEYDOWN:
            message.kind = PlatformMessageKind::KeyDown;
            message.key = keyCodeOf(event.key.keysym.sym);
            message.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
            break;
        case SDL_KEYUP:
            message.kind = PlatformMessageKind::KeyUp;
            message.key = keyCodeOf(event.key.keysym.sym);
            break;
        default:
            message.kind = PlatformMessageKind::Other;
            break;
    }
    return true;
}

// SDL routes window messages itself; there is nothing left to translate or send.
void platformTranslateMessage(const PlatformMessage&) {}
void platformDispatchMessage(const PlatformMessage&) {}

bool platformInterrupted() { return platformInterruptsReceived() != 0; }

std::string platformStopRequestName(unsigned long processId) {
    return "Local\\lumivarre-stop-" + std::to_string(processId);
}
