// A modal box as Windows draws it: MessageBoxW with the style as given, owned
// by the show's window when there is one.
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <windows.h>

#include <string>

#include "platform/platform_state.h"

namespace {

std::wstring wide(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), length);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace

void platformShowBox(void* owner, const char* text, const char* caption, unsigned style) {
    HWND window = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (owner && SDL_GetWindowWMInfo(static_cast<SDL_Window*>(owner), &info)) window = info.info.win.window;
    MessageBoxW(window, wide(text).c_str(), wide(caption).c_str(), style);
}
