// A modal box as Windows draws it: MessageBoxW with the style as given, owned
// by the show's window when there is one.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <windows.h>

#include <string>

#include "platform/platform_state.h"
#include "platform/platform_wide_text.h"

void platformShowBox(void* owner, const char* text, const char* caption, unsigned style) {
    HWND window = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (owner && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(owner), &info)) window = info.info.win.window;
    MessageBoxW(window, widen(text).c_str(), widen(caption).c_str(), style);
}
