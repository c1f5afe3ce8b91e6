// A modal box through SDL's own message box (GTK-less: SDL draws it with X11
// or asks the Wayland desktop).
#include <SDL2/SDL.h>

#include "platform/platform_state.h"

void platformShowBox(void* owner, const char* text, const char* caption, unsigned style) {
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((style & 0xF0) == kBoxIconError) flags = SDL_MESSAGEBOX_ERROR;
    else if ((style & 0xF0) == kBoxIconWarning) flags = SDL_MESSAGEBOX_WARNING;
    SDL_ShowSimpleMessageBox(flags, caption, text, static_cast<SDL_Window*>(owner));
}
