// The wParam of the last window message SDL took from this thread's queue, seen
// through SDL's Windows message hook, which runs on the pumping thread before
// each message is dispatched.
#include <SDL2/SDL.h>
#include <windows.h>

#include "platform/platform_state.h"

namespace {

intptr_t g_lastWord = 0;  // written and read on the thread that pumps

void SDLCALL onWindowMessage(void*, void*, unsigned int, Uint64 wParam, Sint64) {
    g_lastWord = static_cast<intptr_t>(wParam);
}

}  // namespace

intptr_t platformMessageWord() {
    static const bool hooked = [] {
        SDL_SetWindowsMessageHook(onWindowMessage, nullptr);
        return true;
    }();
    (void)hooked;
    return g_lastWord;
}
